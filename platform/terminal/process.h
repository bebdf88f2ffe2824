// Program exit: the seam through which the program ends itself from inside an operation.
#pragma once

namespace bt {

// What an in-process test sees instead of the end of the process.
struct Exit_called {
  int status;
};

// Ends the process with the status; in tests (set_exit_throws(true)) throws Exit_called instead.
[[noreturn]] void sys_exit(int status);
void set_exit_throws(bool on);
// Ends the process as the signal's default action would (in tests: throws Exit_called with
// 128 + sig), so that the parent sees how the program ended.
[[noreturn]] void sys_exit_signal(int sig);

}  // namespace bt
