// Video mode and the terminal slot.
#include "platform/kit/video.h"

#include "platform/kit/palette.h"
#include "platform/kit/screen.h"
#include "platform/kit/terminal.h"
#include "platform/kit/window.h"

namespace bt {

namespace {
std::unique_ptr<Terminal> Own;  // the program's backend, made by the first term() that needs it
Terminal* In_use = nullptr;     // written by term() and install_terminal
bool Video_on = false;          // written by init_video and end_video
}  // namespace

Terminal& term() {
  if (!In_use) {
    if (!Own) Own = make_tty_terminal();
    In_use = Own.get();
  }
  return *In_use;
}

void install_terminal(Terminal* t) { In_use = t; }

void video_reset() {
  Video_on = false;
  In_use = nullptr;
}

int init_video(int cols, int rows) {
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
  Video_on = false;
  term().close();
}

void clear_screen() {
  Screen.fill(' ', Att_blank);
  Screen.set_cursor(0, 0, true);
  if (Video_on) term().present(Screen);
}

}  // namespace bt
