// Program exit.
#include "platform/terminal/process.h"

#include <csignal>
#include <cstdlib>

namespace bt {

namespace {
bool Throws = false;
}

void set_exit_throws(bool on) { Throws = on; }

void sys_exit(int status) {
  if (Throws) throw Exit_called{status};
  std::exit(status);
}

}  // namespace bt

namespace bt {

void sys_exit_signal(int sig) {
  if (Throws) throw Exit_called{128 + sig};
  // Without this, raise would run an installed handler and return.
  std::signal(sig, SIG_DFL);
  std::raise(sig);
  // Reached if raise returns, as with a blocked signal; SIGTERM (15) gives 143.
  std::_Exit(128 + sig);
}

}  // namespace bt
