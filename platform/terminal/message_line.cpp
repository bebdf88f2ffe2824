// The message line.
#include "platform/terminal/message_line.h"

namespace bt {

namespace {
// Set by the application at start-up, cleared when its window goes.
Window* Msg_win = nullptr;
int Msg_row = 0;
uint8_t Msg_att = 0;
std::string Shown;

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

void msg_clear() {
  if (place()) Shown.clear();
}

void msg_line(const std::string& text) {
  if (!place()) return;
  wn_plst(-1, Msg_row, text.c_str(), Msg_win);
  Shown = text;
}

const std::string& msg_shown() { return Shown; }

}  // namespace bt
