// The message line.
#include "platform/terminal/message_line.h"

namespace bt {

namespace {
// Written by set_message_window (the application at start-up) and message_line_reset.
Window* Msg_win = nullptr;
int Msg_row = 0;
uint8_t Msg_att = 0;

bool place() {
  if (!Msg_win || !Msg_win->shown) return false;  // never draw into a window that is not there
  Msg_win->att = Msg_att;
  Msg_win->csr_x = 0;
  Msg_win->csr_y = static_cast<int16_t>(Msg_row);
  wn_cleol(Msg_win);
  return true;
}
}  // namespace

void set_message_window(Window* win, int row, uint8_t att) {
  Msg_win = win;
  Msg_row = row;
  Msg_att = att;
}

void message_line_reset() { set_message_window(nullptr, 0, 0); }

void msg_clear() { place(); }

void msg_line(const std::string& text) {
  if (place()) wn_plst(-1, Msg_row, text.c_str(), Msg_win);
}

}  // namespace bt
