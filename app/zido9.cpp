// Start-up, the main loop with its function keys, and the shutdown.
#include "app/zido9.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "app/batch.h"
#include "app/critical.h"
#include "app/event_keys.h"
#include "app/find.h"
#include "app/go_to.h"
#include "app/open.h"
#include "app/options.h"
#include "app/print_keys.h"
#include "app/shell.h"
#include "app/version.h"
#include "document/convert.h"
#include "document/editor.h"
#include "output/export.h"
#include "output/print.h"
#include "platform/files/block_file.h"
#include "platform/files/file_names.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/kit/clock.h"
#include "platform/kit/event.h"
#include "platform/kit/key_input.h"
#include "platform/kit/keys.h"
#include "platform/kit/mouse.h"
#include "platform/kit/terminal.h"
#include "platform/kit/video.h"
#include "platform/kit/window.h"
#include "platform/printing/spooler.h"
#include "platform/process/process.h"
#include "platform/process/signals.h"
#include "platform/tty/tty_terminal.h"
#include "view/display.h"
#include "view/inspector.h"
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
constexpr int Exit_bad_option = 2;
constexpr const char* Stdin_is_terminal =
    "bytaram: standard input is a terminal; pipe data into 'bytaram -' or name a file\n";
constexpr const char* Stdin_file = "stdin";  // the name F2 saves standard input under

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

void open_key() {
  msg_line(Open_wait_msg);
  if (!open_file(&Editor_win))
    msg_line(Open_error_msg);
  else if (!load_reported())  // why the file could not be read stays on the line
    msg_line(Fkey_line);
}

void save_key() {
  msg_line(Save_wait_msg);
  term().present(Screen);  // a slow disk keeps the user waiting: say so first
  std::string saved;
  msg_line(write_file(&Editor, saved) ? saved : Not_saved_msg);
}

void print_key() {
  say_kept_note(&Editor);
  print_command();
}

// The function keys of the main loop and what each does; ESC, which ends it, is not among them.
struct Function_key {
  int key;
  void (*run)();
};
constexpr Function_key Function_keys[] = {
    {KEY_F1, open_key},
    {KEY_F2, save_key},
    {KEY_F3, print_key},
    {KEY_F5, [] { go_to_command(&Editor, &Editor_win); }},
    {KEY_F7, [] { find_command(&Editor, &Editor_win); }},
    {KEY_F10, show_version},
};

// What the command line asks before the screen: the exit status where the program ends here.
std::optional<int> handle_options(const Options& opts) {
  switch (opts.action) {
    case Options::Action::help: std::fputs(usage_text(), stdout); return 0;
    case Options::Action::version: std::printf("bytaram %s\n", BYTARAM_VERSION); return 0;
    case Options::Action::bad: std::fputs(opts.error.c_str(), stderr); return Exit_bad_option;
    case Options::Action::view:
    case Options::Action::dump:
    case Options::Action::print: break;
  }
  set_colour_choice(opts.colour);
  set_mouse_wanted(opts.mouse);
  Whole = opts.whole;
  const bool from_stdin = opts.has_file && opts.file == Stdin_name;
  if (from_stdin && stdin_is_terminal()) {
    std::fputs(Stdin_is_terminal, stderr);
    return Exit_bad_option;
  }
  if (opts.action == Options::Action::dump) return batch_dump(opts);
  if (opts.action == Options::Action::print) return batch_print(opts);
  // An offset past the end of a file whose size is known now is refused before the screen.
  uint64_t known = 0;
  if (opts.has_goto && opts.has_file && known_size(opts.file, known) && opts.goto_offset >= known) {
    std::fprintf(stderr, "bytaram: offset %s is past the end of %s (%llu bytes)\n", opts.goto_text.c_str(),
                 from_stdin ? Stdin_title : opts.file.c_str(), static_cast<unsigned long long>(known));
    return Exit_bad_option;
  }
  return std::nullopt;
}

// The file named on the command line: where its keys come from, and the names it is saved,
// printed and offered in the file dialog under.
void name_the_file(const Options& opts) {
  if (!opts.has_file) return;
  if (opts.file == Stdin_name) {
    // The data comes on standard input, so the keys come from the terminal itself.
    set_key_input(Key_input::controlling_terminal);
    Fullname = Stdin_title;
    Filename = Stdin_file;
    return;
  }
  // As if it had been chosen in the dialog.
  Fullname = opts.file;
  Filename = base_name(Fullname);
  // The first F1 starts in the file's own directory.
  std::string base = Fullname;
  while (base.size() > 1 && base.back() == '/') base.pop_back();
  const size_t slash = base.find_last_of('/');
  if (slash != std::string::npos) Path = slash == 0 ? "/" : base.substr(0, slash);
}

// Signals, the terminal, the clock, the device-error prompt and the windows: the exit status
// where the program cannot start.
std::optional<int> start_up() {
  install_signal_handlers();
  set_terminate_func(on_terminate);
  install_own_terminal(make_tty_terminal());
  if (!init_video(80, 25)) return 1;  // the terminal backend has said why on standard error
  init_clock(Clock_divisor);
  set_crit_handler(handler);
  if (!create_windows()) {
    take_down();
    std::fputs("bytaram: not enough memory for the screen windows\n", stderr);
    return 0;
  }
  return std::nullopt;
}

// The first screen: the file named on the command line (or none, under the welcome title), with
// the cursor where -g puts it.
void show_first(const Options& opts) {
  const bool from_stdin = opts.has_file && opts.file == Stdin_name;
  const std::string name = from_stdin ? Stdin_title : opts.has_file ? opts.file : Welcome;
  // The welcome title is no file name: without one, nothing is opened.
  load_file(&Editor, opts.has_file ? opts.file : std::string());
  set_title(&Editor_win, name);
  wn_set(&Editor_win);
  display_editor(&Editor, &Editor_win);
  if (opts.has_goto) {
    // Where the size is known only now (input that cannot seek, a document cut by the line
    // limit or a byte 26) an offset past it is F5's answer, and the cursor stays on byte 0.
    doc_need(&Editor, opts.goto_offset == UINT64_MAX ? opts.goto_offset : opts.goto_offset + 1);
    if (opts.goto_offset < doc_size(&Editor))
      goto_byte(&Editor, &Editor_win, opts.goto_offset);
    else
      msg_line(past_end_message(opts.goto_text, doc_size(&Editor)));
  }
}

// Keys until ESC: the viewer's own first, then the function keys.
void main_loop() {
  report_whole_changes(&Editor);
  for (;;) {
    wait_event();
    event_as_key();
    editor_event(&Editor, &Editor_win);
    if (inspector_event(&Editor, &Editor_win)) continue;
    if (Event.type != 0) continue;
    const bool quit = Event.key == KEY_ESC;
    for (const Function_key& f : Function_keys)
      if (f.key == Event.key) f.run();
    report_whole_changes(&Editor);
    if (quit) return;
  }
}

}  // namespace

int zido9_main(int argc, char** argv) {
  const Options opts = parse_options(argc, argv, std::getenv("NO_COLOR"), std::getenv("BYTARAM_MOUSE"));
  if (const std::optional<int> status = handle_options(opts)) return *status;
  name_the_file(opts);
  if (const std::optional<int> status = start_up()) return *status;
  if (create_edit(&Editor, &Editor_win)) {
    show_first(opts);
    main_loop();
    destroy_edit(&Editor);
  }
  take_down();
  return 0;
}

}  // namespace bt
