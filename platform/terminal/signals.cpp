// Signal handlers: they only set flags and write one byte to a self-pipe.
#include "platform/terminal/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace bt {

namespace {
volatile sig_atomic_t Term_sig = 0;  // written by the handler, post_terminate_signal, signals_reset
volatile sig_atomic_t Resized = 0;   // written by the handler and take_resize
int Wake[2] = {-1, -1};              // the self-pipe, made once by install_signal_handlers

void wake() {
  if (Wake[1] >= 0) {
    const char b = 1;
    [[maybe_unused]] ssize_t r = write(Wake[1], &b, 1);
  }
}

void on_signal(int sig) {
  const int saved = errno;
  if (sig == SIGWINCH) {
    Resized = 1;
    wake();
  } else {
    post_terminate_signal(sig);
  }
  errno = saved;
}
}  // namespace

void post_terminate_signal(int sig) {
  Term_sig = sig;
  wake();
}

void install_signal_handlers() {
  if (Wake[0] < 0 && pipe(Wake) == 0) {
    for (int fd : Wake) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGWINCH}) sigaction(sig, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

int pending_terminate_signal() { return Term_sig; }

bool take_resize() {
  if (!Resized) return false;
  Resized = 0;
  return true;
}

int signal_wake_fd() { return Wake[0]; }

void signals_reset() {
  Term_sig = 0;
  Resized = 0;
  drain_signal_wake_fd();
}

void drain_signal_wake_fd() {
  char buf[64];
  while (Wake[0] >= 0 && read(Wake[0], buf, sizeof buf) > 0) {
  }
}

}  // namespace bt
