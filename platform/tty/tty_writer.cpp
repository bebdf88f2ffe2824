// The terminal writer.
#include "platform/tty/tty_writer.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "platform/process/signals.h"

namespace bt {

namespace {
int64_t now_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// The terminal's name, or "" when fd is none: ttyname would keep a 4 KiB buffer for the rest of
// the run.
std::string terminal_name(int fd) {
  std::string name(64, '\0');
  for (;;) {
    const int e = ttyname_r(fd, name.data(), name.size());
    if (e == 0) {
      name.resize(std::strlen(name.c_str()));
      return name;
    }
    if (e != ERANGE || name.size() >= 4096) return {};
    name.resize(name.size() * 2);
  }
}
}  // namespace

void Tty_writer::open_for(int fd) {
  close();
  gave_up_ = false;
  give_up_at_ = -1;
  if (const std::string name = terminal_name(fd); !name.empty()) {
    const int own = ::open(name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (own >= 0) {
      fd_ = own;
      own_ = true;
      return;
    }
  }
  fd_ = fd;
  own_ = false;
}

void Tty_writer::close() {
  if (own_ && fd_ >= 0) ::close(fd_);
  fd_ = -1;
  own_ = false;
}

bool Tty_writer::write_all(std::string_view bytes) {
  const char* p = bytes.data();
  size_t n = bytes.size();
  while (n > 0) {
    if (gave_up_ || fd_ < 0) return false;
    const ssize_t w = ::write(fd_, p, n);
    if (w > 0) {
      p += w;
      n -= static_cast<size_t>(w);
      continue;
    }
    if (w < 0 && errno == EINTR) continue;
    if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;  // the terminal is gone
    // The terminal takes no more for now: wait until it does, or until a signal comes.
    int wait = -1;
    if (pending_terminate_signal()) {
      const int64_t now = now_ms();
      if (give_up_at_ < 0) give_up_at_ = now + Give_up_ms;
      if (now >= give_up_at_) {
        gave_up_ = true;
        return false;
      }
      wait = static_cast<int>(give_up_at_ - now);
    }
    pollfd fds[2] = {{fd_, POLLOUT, 0}, {signal_wake_fd(), POLLIN, 0}};
    const int r = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, wait);
    if (r > 0 && (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL))) return false;
    if (r > 0 && fds[1].fd >= 0 && fds[1].revents) drain_signal_wake_fd();
  }
  return true;
}

}  // namespace bt
