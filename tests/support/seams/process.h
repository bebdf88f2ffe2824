// The process's ends for in-process tests: an exit that is recorded instead of taken, and a bare
// console on descriptors of the test's own.
#pragma once

namespace bt {

// What an in-process test sees instead of the end of the process: the exit status, 128 + the
// signal's number for an end by a signal.
struct Exit_called {
  int status;
};

// On: sys_exit and sys_exit_signal throw Exit_called. Off: the process ends.
void set_exit_throws(bool on);

// The console reads keys from in and writes to out; -1 for both puts back the terminal and
// standard error.
void set_console_fds(int in, int out);

}  // namespace bt
