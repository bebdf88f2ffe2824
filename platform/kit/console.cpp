// The bare console for messages and keys after the screen has been given back.
#include "platform/kit/console.h"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/kit/event.h"
#include "platform/kit/key_input.h"
#include "platform/process/signals.h"

namespace bt {

namespace {
// The bytes that follow the first one of a key sequence arrive within this time.
constexpr int Sequence_ms = 30;

class Standard_console : public Console_io {
 public:
  int key_fd() override {
    if (key_input() == Key_input::standard_input) return ::isatty(STDIN_FILENO) ? STDIN_FILENO : -1;
    // Standard input carries the data shown: the keys come from the terminal itself, opened at
    // the first use and kept to the end.
    if (tty_fd_ < 0) tty_fd_ = open_key_fd();
    return tty_fd_ >= 0 && ::isatty(tty_fd_) ? tty_fd_ : -1;
  }
  int text_fd() override { return STDERR_FILENO; }

 private:
  int tty_fd_ = -1;
};
Standard_console Standard;
Console_io* In_use = &Standard;  // written by install_console_io

// One byte, or -1 at the end or when nothing came within timeout_ms (-1: without limit).
int read_byte(int fd, int timeout_ms) {
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, timeout_ms);
    if (r < 0 && errno == EINTR) {
      if (pending_terminate_signal()) return -1;  // answered below, with the terminal given back
      continue;
    }
    if (r <= 0) return -1;
    unsigned char c = 0;
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    return n == 1 ? c : -1;
  }
}
}  // namespace

void install_console_io(Console_io* io) { In_use = io ? io : &Standard; }

void console_write(const std::string& text) {
  const int fd = In_use->text_fd();
  const char* p = text.data();
  size_t n = text.size();
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;  // nowhere left to say it
    p += w;
    n -= static_cast<size_t>(w);
  }
}

int console_key() {
  const int fd = In_use->key_fd();
  if (fd < 0) return -1;
  termios saved{};
  const bool tty = ::tcgetattr(fd, &saved) == 0;
  if (tty) {
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &raw);
  }
  int c = read_byte(fd, -1);
  // A function key sends a sequence; take all of it, so that none of it reaches the shell.
  if (c == 27 && tty) {
    bool sequence = false;
    while (read_byte(fd, Sequence_ms) >= 0) sequence = true;
    if (sequence) c = 0;
  }
  if (tty) ::tcsetattr(fd, TCSANOW, &saved);
  poll_signals();  // a termination request that came during the wait ends the program now
  return c;
}

}  // namespace bt
