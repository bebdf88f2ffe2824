// The terminal seam: the only interface through which the program reaches a terminal.
// The program's backend is terminal_curses.cpp; tests install a headless one of their own.
#pragma once
#include <memory>

#include "platform/terminal/screen.h"

namespace bt {

// read_key() results besides PC key codes.
constexpr int Key_none = -1;       // nothing arrived within the timeout
constexpr int Key_terminate = -2;  // SIGTERM, SIGHUP or SIGINT arrived from outside
constexpr int Key_fd_ready = -3;   // wait_fd_or_key: the descriptor is ready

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
  // Waits up to timeout_ms (-1: without limit) until fd is ready for events (as poll(2) takes
  // them; a hang-up or error counts as ready) or a key arrives: Key_fd_ready, the key's code,
  // Key_none or Key_terminate. The default looks at fd between short read_key waits; a backend
  // that polls its own descriptors can poll fd with them instead.
  virtual int wait_fd_or_key(int fd, short events, int timeout_ms);
};

// The terminal in use: the one installed, else the program's own backend (made at the first use).
Terminal& term();
// The seam: makes t the terminal in use; null puts the program's own back. The caller keeps t
// alive while it is installed.
void install_terminal(Terminal* t);
std::unique_ptr<Terminal> make_curses_terminal();

}  // namespace bt
