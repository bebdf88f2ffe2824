// The message line.
#include "platform/kit/message_line.h"

#include <algorithm>

#include "platform/kit/event.h"
#include "platform/kit/keys.h"
#include "platform/kit/text_cells.h"

namespace bt {

namespace {
// Written by set_message_window (the application at start-up) and message_line_reset.
Window* Msg_win = nullptr;
// Counted from the first row inside the border, not from the window's top edge.
int Msg_row = 0;
uint8_t Msg_att = 0;
// Follows msg_line and msg_clear only; what msg_put draws is not recorded here.
std::string Shown;

// The screen cell of the line's first column.
int left_x() { return Msg_win->x1 + ((Msg_win->flags & WN_BORDER) ? 1 : 0); }
int line_y() { return Msg_win->y1 + ((Msg_win->flags & WN_BORDER) ? 1 : 0) + Msg_row; }

// Readies the line for new text; false means nothing was touched. Attribute and cursor are set
// first because wn_cleol is given only the window.
bool place() {
  if (!Msg_win || !Msg_win->shown) return false;  // never draw into a window that is not there
  Msg_win->att = Msg_att;
  Msg_win->csr_x = 0;
  Msg_win->csr_y = static_cast<int16_t>(Msg_row);
  wn_cleol(Msg_win);
  return true;
}
}  // namespace

// Neither draws nor changes Shown.
void set_message_window(Window* win, int row, uint8_t att) {
  Msg_win = win;
  Msg_row = row;
  Msg_att = att;
}

void message_line_reset() {
  set_message_window(nullptr, 0, 0);
  Shown.clear();
}

// While the window is hidden, the remembered text stays.
void msg_clear() {
  if (place()) Shown.clear();
}

void msg_line(const std::string& text) {
  if (!place()) return;
  wn_text(-1, Msg_row, text, Msg_win);
  Shown = text;
}

void msg_notice(const std::string& text) {
  msg_line(text);
  // msg_line returns silently when hidden; without this second test the user would wait on a
  // notice nobody can see.
  if (!Msg_win || !Msg_win->shown) return;
  const int k = wait_key(Notice_ms);
  if (k >= 0 && k != KEY_ESC) keep_key(k);
}

const std::string& msg_text() { return Shown; }

std::string cut_start(const std::string& text, size_t width) {
  if (text_cells(text) <= width) return text;
  // No room for text beside the dots: width 2 gives "..".
  if (width <= 3) return std::string(width, '.');
  return "..." + std::string(text_tail(text, width - 3));
}

std::string cut_end(const std::string& text, size_t width) {
  if (text_cells(text) <= width) return text;
  if (width <= 3) return std::string(width, '.');
  return std::string(text_head(text, width - 3)) + "...";
}

std::string msg_fit(const std::string& before, const std::string& text, const std::string& after) {
  // The comparison below keeps the unsigned subtraction from wrapping. Fixed words of 22 cells
  // leave 58 for text; at 80 or more, text vanishes.
  const size_t fixed = text_cells(before) + text_cells(after);
  return before + cut_start(text, fixed < Msg_cols ? Msg_cols - fixed : 0) + after;
}

int msg_width() { return Msg_win && Msg_win->shown ? wn_inner_width(Msg_win) : 0; }

uint8_t msg_att() { return Msg_att; }

void msg_put(int col, const std::string& cells, uint8_t att) {
  // A hidden or null window has width 0, so the test below also guards the uses of Msg_win.
  const int room = msg_width() - col;
  if (room <= 0 || col < 0) return;
  Msg_win->att = att;
  Msg_win->csr_x = static_cast<int16_t>(col);
  Msg_win->csr_y = static_cast<int16_t>(Msg_row);
  wn_text(col, Msg_row, cells, Msg_win);
  // Puts back the line's own attribute after a prompt drawn in another.
  Msg_win->att = Msg_att;
}

void msg_cursor(int col) {
  if (msg_width() == 0) return;
  Msg_win->csr_x = static_cast<int16_t>(col);
  Msg_win->csr_y = static_cast<int16_t>(Msg_row);
  pl_csr(Msg_win);
}

// In a bordered window with x1 at 0, screen column 5 is line column 4.
int msg_column_at(int x, int y) {
  const int w = msg_width();
  if (w == 0 || y != line_y() || x < left_x() || x >= left_x() + w) return -1;
  return x - left_x();
}

// Reads the screen cells rather than Shown, so text from msg_put is included; empty while the
// window is hidden.
std::string msg_cells() {
  std::string cells;
  const int w = msg_width();
  for (int col = 0; col < w; ++col)
    cells.push_back(static_cast<char>(Screen.at(left_x() + col, line_y()).ch));
  return cells;
}

}  // namespace bt
