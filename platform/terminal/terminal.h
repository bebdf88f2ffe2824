// The terminal seam: the only interface through which the program reaches a terminal.
// Backends: the terminal itself (terminal_tty.cpp) for the program, headless for tests.
#pragma once
#include <memory>

#include "platform/terminal/screen.h"

namespace bt {

// read_key() results besides PC key codes.
constexpr int Key_none = -1;       // nothing arrived within the timeout
constexpr int Key_terminate = -2;  // SIGTERM, SIGHUP or SIGINT arrived from outside

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Takes the terminal (raw keys, no echo, hidden cursor). False when there is no usable terminal.
  virtual bool open() = 0;
  // Gives the terminal back as it was. Safe to call twice or without open().
  virtual void close() = 0;
  // Brings the terminal up to date with screen memory.
  virtual void present(const Screen_mem& scr) = 0;
  // Waits up to timeout_ms (-1: without limit) for one key and returns its PC key code
  // (character code, or 256 + BIOS scan code), Key_none or Key_terminate.
  virtual int read_key(int timeout_ms) = 0;
  virtual void bell() = 0;
};

// While held (at the device-error prompt, whose answer a suspended request waits for), Ctrl-Z
// and SIGTSTP do not suspend the program: Ctrl-Z arrives as key 26, and a SIGTSTP waits.
void hold_suspend(bool held);
bool suspend_held();

// The terminal in use. The program installs the terminal backend; tests install a headless one.
Terminal& term();
void set_terminal(std::unique_ptr<Terminal> t);
std::unique_ptr<Terminal> make_tty_terminal();

}  // namespace bt
