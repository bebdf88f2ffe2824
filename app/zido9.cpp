// Start-up, the main loop with its function keys, and the shutdown.
#include "app/zido9.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/shell.h"
#include "doc/convert.h"
#include "doc/editor.h"
#include "platform/clock.h"
#include "platform/event.h"
#include "platform/keys.h"
#include "platform/process.h"
#include "platform/signals.h"
#include "platform/spooler.h"
#include "platform/video.h"
#include "platform/window.h"
#include "view/display.h"
#include "view/navigate.h"

namespace bt {

namespace {

constexpr const char* Welcome = "  Welcome to the Bytaram  ";
constexpr const char* Version_msg = "Bytaram version " BYTARAM_VERSION;
constexpr int Version_wait_ms = 20000;
constexpr int Clock_divisor = 13107;

constexpr const char* Usage =
    "Usage: bytaram [FILE]\n"
    "Show FILE as a hex dump, 13 bytes a line, in an 80 x 25 terminal.\n"
    "\n"
    "Keys: arrows, Home, End, PgUp, PgDn and their Ctrl forms move the cursor;\n"
    "F1 opens a file, F2 saves the dump as NAME.HEX in the current directory,\n"
    "F3 prints it in the background, F10 shows the version, ESC quits.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "See bytaram(1) for the whole manual.\n";

// The name buffer: the viewer's title until F1 chooses a file, so it lives as long as the window.
std::string Name;

// Shutdown from its step 2: the windows, clock and video, printer, spool file, screen.
void take_down() {
  wn_destroy(&Editor_win);
  wn_destroy(&Back_win);
  end_clock();
  end_video();
  end_printer(&Print);
  del_print_buff();
  // The terminal is already given back; on a terminal with an alternate screen the user's own
  // screen is back, so the clearing is of screen memory.
  clear_screen();
}

// Ends the program from outside (SIGTERM, SIGHUP, SIGINT): the same take-down as ESC, then the
// signal's default action, so that the parent sees how the program ended.
void on_terminate(int sig) {
  take_down();
  sys_exit_signal(sig);
}

void show_version() {
  msg_line(Version_msg);
  delay(Version_wait_ms);
  msg_line(Fkey_line);
}

}  // namespace

int zido9_main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
    std::fputs(Usage, stdout);
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("bytaram %s\n", BYTARAM_VERSION);
    return 0;
  }

  Name = argc == 2 ? argv[1] : Welcome;

  install_signal_handlers();
  set_terminate_func(on_terminate);
  if (!init_video(80, 25)) {
    std::fputs("bytaram: needs a terminal: standard input and output must be a terminal\n", stderr);
    return 1;
  }
  init_clock(Clock_divisor);

  bool started = false;
  if (wn_create(0, 0, V_cols - 1, V_rows - 1, 0, 1, &Back_win) == 0) {
    Back_win.att = Back_win.bdr_att = 0x4F;
    Back_win.flags &= static_cast<uint16_t>(~WN_SCROLL);
    wn_set(&Back_win);
    Back_win.att = Msg_att;
    Back_win.csr_x = 0;
    Back_win.csr_y = Msg_row;
    wn_cleol(&Back_win);
    msg_line(Fkey_line);
    if (wn_create(10, 2, V_cols - 10, V_rows - 3, 1, 1, &Editor_win) == 0) {
      Editor_win.att = Editor_win.bdr_att = 0x1E;
      started = true;
    }
  }
  if (!started) {
    take_down();
    std::fputs("bytaram: not enough memory for the screen windows\n", stderr);
    return 0;
  }

  if (create_edit(&Editor, &Editor_win)) {
    Editor.name = Name;
    read_file(&Editor);
    Editor_win.title = Name.c_str();
    wn_set(&Editor_win);
    display_editor(&Editor, &Editor_win);

    bool quit = false;
    while (!quit) {
      wait_event();
      editor_event(&Editor, &Editor_win);
      if (Event.type != 0) continue;
      switch (Event.key) {
        case KEY_ESC:
          quit = true;
          break;
        case KEY_F10:
          show_version();
          break;
        default:
          break;
      }
    }
    destroy_edit(&Editor);
  }

  take_down();
  return 0;
}

}  // namespace bt
