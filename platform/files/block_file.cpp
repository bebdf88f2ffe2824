// Cached block reads of a file in place, and the keeping of input that cannot seek.
#include "platform/files/block_file.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/files/read_wait.h"

namespace bt {

namespace {

// A directory for the kept input: TMPDIR when it is set, else /tmp.
std::string temp_dir() {
  const char* t = std::getenv("TMPDIR");
  return t != nullptr && t[0] == '/' ? t : "/tmp";
}

// An unnamed file: it vanishes with the program, however the program ends.
int unnamed_temp_file() {
  const std::string dir = temp_dir();
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string tmpl = dir + "/bytaram-XXXXXX";
  fd = mkostemp(tmpl.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(tmpl.c_str());
  return fd;
}

// A regular file whose size says 0 but that yields bytes when read (/proc, /sys and the like):
// its bytes are made as they are read, so it is read as a stream.
bool reports_no_size_yet_yields(int fd, const struct stat& st) {
  if (!S_ISREG(st.st_mode) || st.st_size != 0) return false;
  uint8_t probe = 0;
  ssize_t r;
  while ((r = ::pread(fd, &probe, 1, 0)) < 0 && errno == EINTR) {
  }
  return r > 0;
}

}  // namespace

bool known_size(const std::string& path, uint64_t& size) {
  const bool std_in = path == "-";
  const int fd = std_in ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool known = false;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !reports_no_size_yet_yields(fd, st)) {
    size = static_cast<uint64_t>(st.st_size);
    known = true;
  } else if (S_ISBLK(st.st_mode)) {
    known = ioctl(fd, BLKGETSIZE64, &size) == 0;
  }
  if (!std_in) ::close(fd);
  return known;
}

Block_file::Block_file(size_t block_size, uint64_t keep_limit)
    : block_size_(block_size ? block_size : 1), keep_limit_(keep_limit) {}

bool Block_file::open(const std::string& path) {
  // Non-blocking: neither the open of a FIFO without a writer nor a read of a silent one hangs.
  if (!f_.open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY)) return false;
  return setup(path);
}

bool Block_file::open_fd(int fd, const std::string& name) {
  const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return false;
  // Reads that would block wait where ESC and signals are seen, as for a named FIFO.
  fcntl(own, F_SETFL, fcntl(own, F_GETFL) | O_NONBLOCK);
  f_.adopt(own, name);
  return setup(name);
}

bool Block_file::setup(const std::string& name) {
  name_ = name;
  for (Block& b : blocks_) b = Block{};
  struct stat st {};
  int refused = 0;
  if (isatty(f_.fd()))
    refused = ENOTTY;
  else if (fstat(f_.fd(), &st) != 0)
    refused = errno;
  else if (S_ISDIR(st.st_mode))
    refused = EISDIR;
  if (refused) {
    f_.close();
    errno = refused;
    return false;
  }
  short_seen_ = hit_limit_ = stopped_ = false;
  keep_error_ = 0;
  if (S_ISREG(st.st_mode) && !reports_no_size_yet_yields(f_.fd(), st)) {
    in_place_ = true;
    size_ = static_cast<uint64_t>(st.st_size);
  } else if (S_ISBLK(st.st_mode)) {
    in_place_ = true;
    uint64_t bytes = 0;
    size_ = ioctl(f_.fd(), BLKGETSIZE64, &bytes) == 0 ? bytes : 0;
  } else {
    // A pipe, a FIFO, a socket, a character device: kept as far as it is read.
    in_place_ = false;
    size_ = 0;
    complete_ = false;
    const int fd = unnamed_temp_file();
    if (fd < 0) {
      const int err = errno;
      f_.close();
      errno = err;
      return false;
    }
    kept_.adopt(fd, temp_dir());
    return true;
  }
  complete_ = true;
  return true;
}

size_t Block_file::pread_all(uint64_t off, uint8_t* out, size_t n) {
  const int fd = in_place_ ? f_.fd() : kept_.fd();
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd, out + got, n - got, static_cast<off_t>(off + got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A device that is not ready yet: wait where ESC ends the wait.
      if (wait_to_read(fd, name_)) continue;
      break;
    }
    if (r < 0) {
      report_failure(errno, Fop::read, in_place_ ? f_.kind() : Fkind::file);
      break;
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

bool Block_file::keep_more(uint64_t end) {
  std::vector<uint8_t> buf(std::min<size_t>(block_size_ < 65536 ? 65536 : block_size_, 1 << 20));
  while (!complete_ && size_ < end) {
    const uint64_t room = keep_limit_ - size_;
    if (room == 0) {
      // Whether more was to come decides the message; a byte read here is not kept.
      uint8_t probe = 0;
      ssize_t r;
      while ((r = f_.read(&probe, 1)) < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        if (!wait_to_read(f_.fd(), name_)) {
          stopped_ = true;
          break;
        }
      hit_limit_ = r > 0;
      complete_ = true;
      break;
    }
    const ssize_t r = f_.read(buf.data(), static_cast<size_t>(std::min<uint64_t>(buf.size(), room)));
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!wait_to_read(f_.fd(), name_)) {
        stopped_ = true;
        complete_ = true;
      }
      continue;
    }
    if (r <= 0) {
      complete_ = true;
      break;
    }
    size_t done = 0;
    while (done < static_cast<size_t>(r)) {
      const ssize_t w = ::pwrite(kept_.fd(), buf.data() + done, static_cast<size_t>(r) - done,
                                 static_cast<off_t>(size_ + done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        // No room to keep more (a full disk): the input ends at what was kept, and says why.
        keep_error_ = w < 0 ? errno : ENOSPC;
        report_failure(keep_error_, Fop::write, Fkind::file);
        size_ += done;
        complete_ = true;
        return false;
      }
      done += static_cast<size_t>(w);
    }
    size_ += static_cast<uint64_t>(r);
  }
  return true;
}

void Block_file::need(uint64_t end) {
  if (!in_place_ && !complete_ && end > size_) keep_more(end);
}

size_t Block_file::read(uint64_t off, uint8_t* out, size_t n) {
  if (!f_.is_open() && !kept_.is_open()) return 0;
  if (off >= size_) return 0;
  n = static_cast<size_t>(std::min<uint64_t>(n, size_ - off));
  size_t got = 0;
  if (n >= block_size_) {
    got = pread_all(off, out, n);
  } else {
    while (got < n) {
      const uint64_t index = (off + got) / block_size_;
      Block* b = nullptr;
      for (Block& c : blocks_)
        if (c.index == index) b = &c;
      const uint64_t start = index * block_size_;
      const size_t want = static_cast<size_t>(std::min<uint64_t>(block_size_, size_ - start));
      // A block cut short where the kept input ended then has more now.
      if (b != nullptr && b->len < want) b = nullptr;
      if (b == nullptr) {
        b = &*std::min_element(std::begin(blocks_), std::end(blocks_),
                               [](const Block& x, const Block& y) { return x.used < y.used; });
        b->data.resize(block_size_);
        b->index = index;
        b->len = pread_all(start, b->data.data(), want);
      }
      b->used = ++clock_;
      const size_t at = static_cast<size_t>(off + got - start);
      if (at >= b->len) break;
      const size_t k = std::min(n - got, b->len - at);
      std::memcpy(out + got, b->data.data() + at, k);
      got += k;
      if (b->len < want) break;
    }
  }
  if (got < n && in_place_ && !short_seen_) {
    short_seen_ = true;
    short_at_ = off + got;
  }
  return got;
}

bool Block_file::changed_size(uint64_t& now) {
  if (!in_place_ || !f_.is_open()) return false;
  struct stat st {};
  if (fstat(f_.fd(), &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) != size_) {
    now = static_cast<uint64_t>(st.st_size);
    // What the blocks hold may be gone or rewritten: the screen is to show what is there now.
    for (Block& b : blocks_) b = Block{};
    return true;
  }
  if (short_seen_) {
    now = short_at_;
    return true;
  }
  return false;
}

void Block_file::shrink_to(uint64_t now) {
  if (!in_place_ || now >= size_) return;
  size_ = now;
  short_seen_ = false;
  for (Block& b : blocks_) b = Block{};
}

int Block_file::reopen() const {
  const File& from = in_place_ ? f_ : kept_;
  if (from.fd() < 0) {
    errno = EBADF;
    return -1;
  }
  return fcntl(from.fd(), F_DUPFD_CLOEXEC, 0);
}

}  // namespace bt
