// The terminal seam: the only interface through which the program reaches a terminal.
// The program's backend is terminal_tty.cpp; tests install a headless one of their own.
#pragma once
#include <poll.h>

#include <memory>
#include <span>

#include "platform/kit/mouse.h"
#include "platform/kit/screen.h"

namespace bt {

// read_key() results besides PC key codes.
constexpr int Key_none = -1;         // nothing arrived within the timeout
constexpr int Key_terminate = -2;    // SIGTERM, SIGHUP or SIGINT arrived from outside
constexpr int Key_no_terminal = -3;  // the terminal is not taken: nothing was waited for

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
  // (character code, or 256 + BIOS scan code), Key_mouse, Key_none or Key_terminate. The wait also ends,
  // with Key_none, when one of the descriptors in also is ready for its events: a backend polls
  // them together with its own input and fills in their revents.
  virtual int read_key(int timeout_ms, std::span<pollfd> also) = 0;
  int read_key(int timeout_ms) { return read_key(timeout_ms, {}); }
  // The mouse report that came with the last Key_mouse, in screen cells.
  virtual Mouse_report mouse() const { return {}; }
  virtual void bell() = 0;
  // The terminal's width in columns as last known (the screen's width before it is taken).
  virtual int columns() { return Scr_cols; }
};

// While held (at the device-error prompt, whose answer a suspended request waits for), Ctrl-Z
// and SIGTSTP do not suspend the program: Ctrl-Z arrives as key 26, and a SIGTSTP waits.
void hold_suspend(bool held);
bool suspend_held();

// The terminal in use: the one installed, else the program's own backend, else none (a terminal
// that cannot be opened and has no keys).
Terminal& term();
// The seam: makes t the terminal in use; null puts the program's own back. The caller keeps t
// alive while it is installed.
void install_terminal(Terminal* t);
// Gives the kit the program's own backend, which start-up chooses; the kit keeps it.
void install_own_terminal(std::unique_ptr<Terminal> t);

}  // namespace bt
