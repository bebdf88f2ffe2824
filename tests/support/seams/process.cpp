// The recorded exit and the console on test descriptors.
#include "tests/support/seams/process.h"

#include "platform/kit/console.h"
#include "platform/process/process.h"

namespace bt {

namespace {
class Throwing_end : public Process_end {
 public:
  [[noreturn]] void exit(int status) override { throw Exit_called{status}; }
  [[noreturn]] void exit_signal(int sig) override { throw Exit_called{128 + sig}; }
};
Throwing_end Thrower;

class Fd_console : public Console_io {
 public:
  int key_fd() override { return in; }
  int text_fd() override { return out; }
  int in = -1, out = -1;
};
Fd_console Fds;
}  // namespace

void set_exit_throws(bool on) { install_process_end(on ? &Thrower : nullptr); }

void set_console_fds(int in, int out) {
  Fds.in = in;
  Fds.out = out;
  // One descriptor of 0 or more is enough to install the console; the other is then handed out as
  // -1.
  install_console_io(in < 0 && out < 0 ? nullptr : &Fds);
}

}  // namespace bt
