// The program's screen on the headless terminal.
#include "tests/support/seams/screen.h"

#include "app/shell.h"
#include "tests/support/seams/headless.h"

namespace bt {

void headless_screen(const char* title) {
  static bool done = false;
  if (done) return;
  done = true;
  install_headless();
  create_windows();
  Editor_win.title = title;
  wn_set(&Editor_win);
}

}  // namespace bt
