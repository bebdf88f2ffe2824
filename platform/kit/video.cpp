// Video mode and the terminal slot.
#include "platform/kit/video.h"

#include <utility>

#include "platform/kit/palette.h"
#include "platform/kit/screen.h"
#include "platform/kit/terminal.h"
#include "platform/kit/window.h"

namespace bt {

namespace {
// Where start-up gave the kit no backend: nothing to take, no keys.
class No_terminal : public Terminal {
 public:
  bool open() override { return false; }
  void close() override {}
  void present(const Screen_mem&) override {}
  int read_key(int, std::span<pollfd>) override { return Key_no_terminal; }
  void bell() override {}
};

std::unique_ptr<Terminal> Own;  // the program's backend: written by install_own_terminal
Terminal* In_use = nullptr;     // written by install_terminal and video_reset
bool Video_on = false;          // written by init_video and end_video
}  // namespace

Terminal& term() {
  static No_terminal none;
  if (In_use) return *In_use;
  return Own ? *Own : none;
}

void install_terminal(Terminal* t) { In_use = t; }

void install_own_terminal(std::unique_ptr<Terminal> t) { Own = std::move(t); }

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
