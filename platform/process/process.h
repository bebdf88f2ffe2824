// Program exit: the seam through which the program ends itself from inside an operation.
#pragma once

namespace bt {

// How the process ends. The program's own ends it; a replacement must not return either.
class Process_end {
 public:
  virtual ~Process_end() = default;
  [[noreturn]] virtual void exit(int status) = 0;
  // As the signal's default action would, so that the parent sees how the program ended.
  [[noreturn]] virtual void exit_signal(int sig) = 0;
};
// The seam: makes e the way the process ends; null puts the program's own back. The caller keeps
// e alive while it is installed.
void install_process_end(Process_end* e);

// Ends the process with the status.
[[noreturn]] void sys_exit(int status);
// Ends the process as the signal's default action would (exit status 128 + sig for the parent).
[[noreturn]] void sys_exit_signal(int sig);

}  // namespace bt
