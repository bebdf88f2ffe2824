// The message line: the bottom row of the window the application hands over at start-up, on
// which every report to the user is shown, and the function-key line that stands there between
// reports.
#pragma once
#include <string>

#include "platform/terminal/window.h"

namespace bt {

constexpr const char* Fkey_line = "F1 Opens. F2 Saves. F3 Prints. ESC Quits.";

// Makes row of win the message line, drawn in att; null hands it back (nothing is shown then).
void set_message_window(Window* win, int row, uint8_t att);
// Shows text centred on the message line, replacing what stood there; a text longer than the
// line is cut at its right edge. Does nothing while the window is not shown.
void msg_line(const std::string& text);
// Clears the message line in its attribute, without a text.
void msg_clear();
// The text the message line shows now, as it was given; empty after msg_clear.
const std::string& msg_shown();

}  // namespace bt
