// Signal handlers: termination requests only set a flag and write one byte to a self-pipe;
// the crash handlers give the terminal back with async-signal-safe calls and re-raise.
#include "platform/process/signals.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <initializer_list>

namespace bt {

namespace {
volatile sig_atomic_t Term_sig = 0;     // written by the handler, post_terminate_signal, signals_reset
volatile sig_atomic_t Resized = 0;      // written by the handler and take_resize
volatile sig_atomic_t Resizes = 0;      // written by the handler only
volatile sig_atomic_t Suspend_req = 0;  // written by the handler, take_suspend_request, stop_for_suspend
int Wake[2] = {-1, -1};                 // the self-pipe, made once by install_signal_handlers

// The crash restore: written by the terminal backend while no handler can run it half-set
// (Armed is cleared first and set last), read only by restore_terminal_now.
volatile sig_atomic_t Armed = 0;
volatile sig_atomic_t Restored = 0;
char Restore_bytes[Max_restore];
size_t Restore_len = 0;
int Restore_fd = -1;
int Restore_tty = -1;
termios Restore_modes{};

// Room for the crash handler when the stack itself overflowed.
alignas(16) char Alt_stack[64 * 1024];

constexpr int Terminating[] = {SIGTERM, SIGHUP,  SIGINT,  SIGQUIT,   SIGUSR1,
                               SIGUSR2, SIGALRM, SIGXCPU, SIGVTALRM, SIGPROF};
constexpr int Crashing[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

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
    Resizes = (Resizes + 1) & 0xFFFF;  // only that it changed counts; never overflows
    wake();
  } else if (sig == SIGTSTP) {
    Suspend_req = 1;
    wake();
  } else {
    post_terminate_signal(sig);
  }
  errno = saved;
}

// SA_RESETHAND has put back the default action: the signal raised again here is delivered
// when the handler returns (a fault repeats by itself) and ends the process as it would have.
void on_crash(int sig) {
  restore_terminal_now();
  raise(sig);
}

}  // namespace

void terminate_quietly() {
  restore_terminal_now();
  static constexpr char Text[] = "bytaram: ended by an internal error\n";
  [[maybe_unused]] const ssize_t r = write(STDERR_FILENO, Text, sizeof Text - 1);
  std::abort();
}

void post_terminate_signal(int sig) {
  Term_sig = sig;
  wake();
}

void restore_terminal_now() {
  if (!Armed || Restored) return;
  Restored = 1;
  const int saved = errno;
  if (Restore_fd >= 0 && Restore_len > 0) {
    [[maybe_unused]] ssize_t r = write(Restore_fd, Restore_bytes, Restore_len);
  }
  if (Restore_tty >= 0) tcsetattr(Restore_tty, TCSANOW, &Restore_modes);
  errno = saved;
}

void set_terminal_restore(int fd, const char* bytes, size_t n, int tty_fd, const termios& modes) {
  Armed = 0;
  Restore_len = n < Max_restore ? n : 0;  // a restore cut short would leave a broken sequence
  std::memcpy(Restore_bytes, bytes, Restore_len);
  Restore_fd = fd;
  Restore_tty = tty_fd;
  Restore_modes = modes;
  Restored = 0;
  Armed = 1;
}

void clear_terminal_restore() { Armed = 0; }

void install_signal_handlers() {
  if (Wake[0] < 0 && pipe2(Wake, O_NONBLOCK | O_CLOEXEC) != 0) Wake[0] = Wake[1] = -1;
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  for (int sig : Terminating) sigaction(sig, &sa, nullptr);
  sigaction(SIGWINCH, &sa, nullptr);
  sigaction(SIGTSTP, &sa, nullptr);

  stack_t ss{};
  ss.ss_sp = Alt_stack;
  ss.ss_size = sizeof Alt_stack;
  sigaltstack(&ss, nullptr);
  struct sigaction crash {};
  crash.sa_handler = on_crash;
  crash.sa_flags = static_cast<int>(SA_RESETHAND | SA_ONSTACK);  // SA_RESETHAND is the sign bit
  sigemptyset(&crash.sa_mask);
  for (int sig : Crashing) sigaction(sig, &crash, nullptr);
  std::set_terminate(terminate_quietly);

  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

int pending_terminate_signal() { return Term_sig; }

bool take_resize() {
  if (!Resized) return false;
  Resized = 0;
  return true;
}

unsigned resize_count() { return static_cast<unsigned>(Resizes); }

bool take_suspend_request() {
  if (!Suspend_req) return false;
  Suspend_req = 0;
  return true;
}

void stop_for_suspend() {
  struct sigaction dfl {
  }, ours{};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(SIGTSTP, &dfl, &ours);
  raise(SIGTSTP);  // the process stops here until SIGCONT
  sigaction(SIGTSTP, &ours, nullptr);
  Suspend_req = 0;
}

int signal_wake_fd() { return Wake[0]; }

void signals_reset() {
  Term_sig = 0;
  Resized = 0;
  Suspend_req = 0;
  drain_signal_wake_fd();
}

void drain_signal_wake_fd() {
  char buf[64];
  while (Wake[0] >= 0 && read(Wake[0], buf, sizeof buf) > 0) {
  }
}

}  // namespace bt
