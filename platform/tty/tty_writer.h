// The one way output reaches the terminal: through a file description of its own, opened
// non-blocking on the terminal's name (the shell's descriptor keeps its flags), so that a
// terminal that stops reading can hold the program up only until a termination signal says
// to end it.
#pragma once
#include <cstdint>
#include <string_view>

namespace bt {

class Tty_writer {
 public:
  // How long output may still wait for the terminal once a termination signal is pending.
  static constexpr int Give_up_ms = 1000;

  ~Tty_writer() { close(); }
  // Opens the terminal that fd is; falls back to fd itself (blocking) where it has no name.
  void open_for(int fd);
  void close();
  int fd() const { return fd_; }
  // Writes all of bytes, resuming after short writes, EINTR and EAGAIN. Returns false when the
  // bytes were given up: the terminal is gone, or it took nothing for Give_up_ms after a
  // termination signal (from then on nothing more is tried).
  bool write_all(std::string_view bytes);
  bool gave_up() const { return gave_up_; }

 private:
  int fd_ = -1;
  bool own_ = false;
  bool gave_up_ = false;
  int64_t give_up_at_ = -1;
};

}  // namespace bt
