// The choice of the key descriptor.
#include "platform/kit/key_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace bt {

namespace {
Key_input Chosen = Key_input::standard_input;  // written by set_key_input (the start-up)
constexpr const char* Tty = "/dev/tty";
}  // namespace

void set_key_input(Key_input k) { Chosen = k; }
Key_input key_input() { return Chosen; }

int open_key_fd() {
  if (Chosen == Key_input::standard_input) return STDIN_FILENO;
  int fd;
  do {
    fd = ::open(Tty, O_RDWR | O_CLOEXEC | O_NOCTTY);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

void close_key_fd(int fd) {
  if (fd > STDERR_FILENO) ::close(fd);
}

bool stdin_is_terminal() { return isatty(STDIN_FILENO) == 1; }

}  // namespace bt
