// Video mode and the terminal slot.
#include "platform/terminal/video.h"

#include "platform/terminal/palette.h"
#include "platform/terminal/screen.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/window.h"

namespace bt {

namespace {
// Keeps the one current terminal and switches video around it: clear_screen resets Screen at any
// time but presents it only between a successful init_video and end_video.
std::unique_ptr<Terminal>& terminal_slot() {
  static std::unique_ptr<Terminal> t;
  return t;
}
bool Video_on = false;
}  // namespace

Terminal& term() {
  auto& t = terminal_slot();
  // Made on first use, and again if set_terminal stored null.
  if (!t) t = make_tty_terminal();
  return *t;
}

void set_terminal(std::unique_ptr<Terminal> t) { terminal_slot() = std::move(t); }

int init_video(int cols, int rows) {
  // Zero, negative or too large a width becomes the full Scr_cols: -5 does not give 1.
  V_cols = static_cast<int16_t>(cols > 0 && cols <= Scr_cols ? cols : Scr_cols);
  V_rows = static_cast<int16_t>(rows > 0 && rows <= Scr_rows ? rows : Scr_rows);
  Screen.fill(' ', Att_blank);
  Screen.set_cursor(0, 0, false);
  if (!term().open()) return 0;
  Video_on = true;
  return 1;
}

void end_video() {
  if (!Video_on) return;
  // A second call then returns early instead of closing the terminal again.
  Video_on = false;
  term().close();
}

void clear_screen() {
  Screen.fill(' ', Att_blank);
  Screen.set_cursor(0, 0, true);
  if (Video_on) term().present(Screen);
}

}  // namespace bt
