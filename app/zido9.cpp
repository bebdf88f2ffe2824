// Start-up, the main loop with its function keys, and the shutdown.
#include "app/zido9.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "app/critical.h"
#include "app/shell.h"
#include "document/convert.h"
#include "document/editor.h"
#include "app/open.h"
#include "output/export.h"
#include "output/print.h"
#include "platform/terminal/clock.h"
#include "platform/terminal/event.h"
#include "platform/files/file_names.h"
#include "platform/files/files.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/process.h"
#include "platform/terminal/signals.h"
#include "platform/printing/spooler.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/video.h"
#include "platform/terminal/window.h"
#include "view/display.h"
#include "view/navigate.h"

namespace bt {

namespace {

constexpr const char* Welcome = "  Welcome to the Bytaram  ";
constexpr const char* Version_msg = "Bytaram version " BYTARAM_VERSION;
constexpr int Version_wait_ms = 20000;
constexpr const char* Open_wait_msg = "ONE MOMENT!  Attempting to read and convert file...";
constexpr const char* Open_error_msg = "Error Opening file";
constexpr const char* Save_wait_msg = "ONE MOMENT! Attempting to save display as a hex file...";
constexpr const char* Not_saved_msg =
    "Warning Hex File was not saved!  F1 Opens. F2 Saves. F3 Prints. Esc Exits.";
constexpr int Clock_divisor = 13107;

constexpr const char* Usage =
    "Usage: bytaram [FILE]\n"
    "       bytaram --help | --version\n"
    "Show FILE as a hex dump, 13 bytes a line, in a terminal of at least 80 x 25.\n"
    "\n"
    "Keys:\n"
    "  Left, Right, Home, End     move over the hex pairs of the line\n"
    "  Up, Down, PgUp, PgDn       one line, or one window of 18 lines\n"
    "  Ctrl-Home, Ctrl-End        first or last line in the window\n"
    "  Ctrl-PgUp, Ctrl-PgDn       first or last line of the file\n"
    "  F1   open a file in the file dialog\n"
    "  F2   save the dump as NAME.HEX in the current directory\n"
    "  F3   print the dump in the background\n"
    "  F10  show the version\n"
    "  ESC  quit\n"
    "\n"
    "Printing goes to the first of LPT1 to LPT3: BYTARAM_LPT1 to BYTARAM_LPT3 name a\n"
    "printer device, a FIFO, a file or cups:QUEUE; ports without a setting take the\n"
    "print service's queues, else /dev/lp0 to /dev/lp2. The spool file is p.buf in\n"
    "the current directory.\n"
    "\n"
    "A device error (a read-only disk, a device gone, a printer out of paper) is a\n"
    "prompt on the message line: T gives the operation and a printout up, so that\n"
    "the command can be repeated; A ends the program.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "The whole manual: man bytaram\n";

// The name given on the command line, or the welcome title.
std::string Name;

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
  // A file named on the command line is saved, printed and offered in the file dialog under its
  // own name, as if it had been chosen in the dialog.
  if (argc == 2) {
    Fullname = argv[1];
    std::string base = Fullname;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    Filename = base.substr(base.find_last_of('/') + 1);
  }

  install_signal_handlers();
  set_terminate_func(on_terminate);
  if (!init_video(80, 25)) return 1;  // the terminal backend has said why on standard error
  init_clock(Clock_divisor);
  set_crit_handler(handler);

  const bool started = create_windows();
  if (!started) {
    take_down();
    std::fputs("bytaram: not enough memory for the screen windows\n", stderr);
    return 0;
  }

  if (create_edit(&Editor, &Editor_win)) {
    load_file(&Editor, Name);
    set_title(&Editor_win, Name);
    wn_set(&Editor_win);
    display_editor(&Editor, &Editor_win);

    bool quit = false;
    while (!quit) {
      wait_event();
      editor_event(&Editor, &Editor_win);
      if (Event.type != 0) continue;
      switch (Event.key) {
        case KEY_ESC: quit = true; break;
        case KEY_F1:
          msg_line(Open_wait_msg);
          msg_line(open_file(&Editor_win) ? Fkey_line : Open_error_msg);
          break;
        case KEY_F2: {
          msg_line(Save_wait_msg);
          term().present(Screen);  // a slow disk keeps the user waiting: say so first
          std::string saved;
          msg_line(write_file(&Editor, saved) ? saved : Not_saved_msg);
          break;
        }
        case KEY_F3: print_command(); break;
        case KEY_F10: show_version(); break;
        default: break;
      }
    }
    destroy_edit(&Editor);
  }

  take_down();
  return 0;
}

}  // namespace bt
