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
// Tests: read keys from in and write to out instead of the terminal and standard error;
// -1 for either puts back the default.
void set_console_fds(int in, int out);

}  // namespace bt
