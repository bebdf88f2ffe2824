// Program exit.
#include "platform/process/process.h"

#include <csignal>
#include <cstdlib>

namespace bt {

namespace {
class System_end : public Process_end {
 public:
  [[noreturn]] void exit(int status) override { std::exit(status); }
  [[noreturn]] void exit_signal(int sig) override {
    std::signal(sig, SIG_DFL);
    std::raise(sig);
    std::_Exit(128 + sig);
  }
};
System_end System;
Process_end* In_use = &System;  // written by install_process_end
}  // namespace

void install_process_end(Process_end* e) { In_use = e ? e : &System; }

// The compiler cannot see that an overriding function keeps the promise; should one return,
// the process ends all the same.
void sys_exit(int status) {
  In_use->exit(status);
  std::_Exit(status);
}

void sys_exit_signal(int sig) {
  In_use->exit_signal(sig);
  std::_Exit(128 + sig);
}

}  // namespace bt
