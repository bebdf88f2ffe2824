// The message line: the bottom row of the window the application hands over at start-up, on
// which every report to the user is shown, and the function-key line that stands there between
// reports.
#pragma once
#include <cstddef>
#include <string>

#include "platform/kit/window.h"

namespace bt {

constexpr const char* Fkey_line = "F1 Opens. F2 Saves. F3 Prints. ESC Quits.";

// Every message fits this many columns, the width of the message line.
constexpr size_t Msg_cols = 80;
// Text (as msg_line shows it, text_cells.h) in at most width cells: a longer text keeps its end
// behind "...", as a path names the file at its end; never half a character.
std::string cut_start(const std::string& text, size_t width);
// The same, keeping the start behind which "..." stands: for a typed text, which begins with
// what the user meant.
std::string cut_end(const std::string& text, size_t width);
// before, text and after in Msg_cols cells, text cut at its start as far as needed, so that the
// message's own words always show.
std::string msg_fit(const std::string& before, const std::string& text, const std::string& after);

// Makes row of win the message line, drawn in att; null hands it back (nothing is shown then).
void set_message_window(Window* win, int row, uint8_t att);
// Shows text centred on the message line, replacing what stood there; a text longer than the
// line is cut at its right edge. The text may quote names: it is UTF-8, shown as text_cells.h
// says. Does nothing while the window is not shown.
void msg_line(const std::string& text);
// Shows text on the message line until a key is pressed or Notice_ms have passed, for a report
// that another message follows. The key ends the notice and is kept to act afterwards; ESC only
// ends it.
void msg_notice(const std::string& text);
constexpr int Notice_ms = 3000;
// The text that msg_line showed last (empty after msg_clear), so that a passing notice can put
// it back.
const std::string& msg_text();
// Clears the message line in its attribute, without a text.
void msg_clear();
// Hands the message line back, as at start-up.
void message_line_reset();

// For a prompt drawn on the message line: its width in cells (0 while the window is not shown)
// and its attribute; msg_put writes text (as msg_line takes it) from column col in att, cut at
// the line's right edge, and msg_cursor puts the screen cursor on column col of the line.
int msg_width();
uint8_t msg_att();
void msg_put(int col, const std::string& cells, uint8_t att);
void msg_cursor(int col);

// For a click: the column of the message line that screen cell (x, y) shows, or -1 for a cell
// off the line; and the characters the line shows, one a column.
int msg_column_at(int x, int y);
std::string msg_cells();

}  // namespace bt
