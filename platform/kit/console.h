// The bare console: standard error and the user's terminal in its ordinary state, for what the
// program must still ask once it has given the screen back (a device error late in the shutdown).
#pragma once
#include <string>

namespace bt {

// Writes the text to standard error.
void console_write(const std::string& text);
// Reads one key from the terminal, raw and without echo, and gives the terminal back as it was.
// The character code, 0 for a key that sends a sequence (a function key), -1 when there is no
// terminal to read from (standard input is no terminal, or it ended).
int console_key();
// The seam: where the console reads keys and writes text. The program's own reads the keys where
// the screen read them (standard input, none when it is no terminal; the controlling terminal
// when standard input carries the data) and writes to standard error.
class Console_io {
 public:
  virtual ~Console_io() = default;
  // The descriptor keys are read from, or -1 when there is none.
  virtual int key_fd() = 0;
  virtual int text_fd() = 0;
};
// Makes io the console in use; null puts the program's own back. The caller keeps io alive while
// it is installed.
void install_console_io(Console_io* io);

}  // namespace bt
