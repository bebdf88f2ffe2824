// The critical-error prompt on the message line, or on standard error once the screen is gone.
#include "app/critical.h"

#include <string>

#include "app/shell.h"
#include "platform/kit/clock.h"
#include "platform/kit/console.h"
#include "platform/kit/event.h"
#include "platform/kit/video.h"
#include "platform/kit/window.h"
#include "platform/printing/spool_file.h"
#include "platform/printing/spooler.h"
#include "platform/process/process.h"

namespace bt {

namespace {

// Bit 7 of the device word's low byte: DOS left it undefined for a device that is not a disk.
// The file services never set it (the low byte is always 0), so the branch it guards is kept
// only for a caller that does.
constexpr unsigned Dev_check_bit = 0x80;
constexpr int Check_device_failure = 2;
// Returned for a device error that arrives while the prompt's own work runs.
constexpr int Nested_failure = 1;

// True while a prompt and its answer run: the removal of the spool file that T and A ask for
// may raise a device error of its own, which must fail plainly instead of prompting again.
// Written by Prompt_scope only.
bool In_prompt = false;

struct Prompt_scope {
  Prompt_scope() : outer(In_prompt) { In_prompt = true; }
  ~Prompt_scope() { In_prompt = outer; }
  bool outer;
  Prompt_scope(const Prompt_scope&) = delete;
  Prompt_scope& operator=(const Prompt_scope&) = delete;
};

// Whether the message line is there to write on. The windows are destroyed only in the
// shutdown, after which the terminal is given back as well: then the prompt goes to standard
// error and the key is read from the terminal in its ordinary state.
bool screen_there() { return Bkwnp->shown; }

void show(const std::string& text) {
  if (screen_there())
    msg_line(text);
  else
    console_write("bytaram: " + text + "\n");
}

int read_answer(const std::string& prompt) {
  if (screen_there()) {
    msg_line(prompt);
    return get_key();  // presents the prompt, then waits; the idle function does not run
  }
  console_write("bytaram: " + prompt + " ");
  const int k = console_key();
  console_write("\n");
  return k;
}

[[noreturn]] void abort_program() {
  take_down();
  sys_exit(0);
}

}  // namespace

void critical_reset() { In_prompt = false; }

const char* error_text(unsigned code) {
  return Error_text[code < Error_text.size() ? code : General_failure];
}

int handler(unsigned devword, unsigned code) {
  if (In_prompt) return Nested_failure;
  if (devword & Dev_check_bit) {
    show(Check_device_msg);
    return Check_device_failure;
  }
  return error_route(code & 0xFFu);
}

int error_route(unsigned code) {
  Prompt_scope scope;
  const int k = read_answer(std::string(error_text(code)) + Prompt_tail);
  if (k == 'T' || k == 't') {
    if (screen_there()) msg_line(Fkey_line);
    // A printer's failure is tried again; any other one ends a printout that is running.
    if (!spooler_retry()) {
      end_printer(&Print);
      del_print_buff();
    }
    return 1;
  }
  if (k == 'A' || k == 'a') abort_program();
  return k > 0 && k < 256 ? k : 0;
}

}  // namespace bt
