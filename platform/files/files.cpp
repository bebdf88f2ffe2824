// File services with the critical-error hook.
#include "platform/files/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/files/read_wait.h"

namespace bt {

namespace {
// Carries out file and descriptor operations, most of them through file_system(), and turns errno
// values into critical-error codes. A failing operation usually goes to fail, which has
// report_failure classify it and call Handler for a device error, then returns false with errno
// still holding the cause. File owns one descriptor and applies this to it; Byte_reader adds
// buffering, waiting and a lasting end on top of a File. Handler and the list of unfinished names
// are shared by the whole process, and files_reset clears both.
Crit_handler Handler = nullptr;  // written by set_crit_handler (the start-up)

bool is_device_path(const std::string& path) {
  const Path_kind k = path_kind(path);
  return k == Path_kind::char_device || k == Path_kind::fifo || k == Path_kind::block_device;
}

bool fail(int err, Fop op, Fkind kind) {
  report_failure(err, op, kind);
  errno = err;
  return false;
}
}  // namespace

int device_error_code(int err, Fop op, Fkind kind) {
  const bool printer = kind == Fkind::printer;
  const bool device = kind != Fkind::file;
  // Flush and close count as writing because the error of an earlier write may surface only there:
  // an EIO from close gives 10, not 12.
  const bool writing = op == Fop::write || op == Fop::flush || op == Fop::close;
  switch (err) {
    case EROFS: return 0;
    case ENOMEDIUM:
    case ENOTCONN:
    case ESHUTDOWN: return 2;
    case ENXIO:
    case ENODEV: return device ? 2 : -1;
    case EBADMSG:
    case EUCLEAN: return 4;
    case EMEDIUMTYPE: return 7;
    case ENOSPC: return printer && writing ? 9 : -1;
    case EPIPE: return writing || printer ? 10 : -1;
    case EIO:
      if (writing || printer) return 10;
      return op == Fop::read || op == Fop::list ? 11 : 12;
    case ETIMEDOUT:
    case EREMOTEIO:
    case ECOMM:
    case EPROTO:
    case ESTALE: return 12;
    default: return -1;
  }
}

void set_crit_handler(Crit_handler h) { Handler = h; }

void report_failure(int err, Fop op, Fkind kind) {
  const int code = device_error_code(err, op, kind);
  // Code 0 is a real code (EROFS), so only a negative one skips the handler. The handler's return
  // value is dropped; the operation fails either way.
  if (code >= 0 && Handler) Handler(kind == Fkind::file ? 0u : Dev_not_disk, static_cast<unsigned>(code));
  errno = err;
}

File::~File() {
  // An error of this close is lost. A caller that must know calls close() first, which leaves fd_
  // at -1 and nothing to do here.
  if (fd_ >= 0) ::close(fd_);
}

// The source is left with -1, so that only one of the two closes the descriptor.
File::File(File&& o) noexcept : fd_(o.fd_), kind_(o.kind_), path_(std::move(o.path_)) { o.fd_ = -1; }

File& File::operator=(File&& o) noexcept {
  // Without this test a self-move would close the descriptor and then lose it.
  if (this != &o) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = o.fd_;
    kind_ = o.kind_;
    path_ = std::move(o.path_);
    o.fd_ = -1;
  }
  return *this;
}

bool File::open(const std::string& path, int flags, mode_t mode, Fkind kind) {
  if (fd_ >= 0) close();
  path_ = path;
  // Set before the open, because fail classifies with kind_: ENXIO on a FIFO opened as a plain
  // file gives 2, where Fkind::file would give -1. A printer stays a printer.
  kind_ = (kind == Fkind::file && is_device_path(path)) ? Fkind::device : kind;
  const Fop op = (flags & O_CREAT) ? Fop::create : Fop::open;
  do {
    fd_ = file_system().open(path, flags | O_CLOEXEC, mode);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) return fail(errno, op, kind_);
  return true;
}

void File::adopt(int fd, const std::string& path, Fkind kind) {
  if (fd_ >= 0) close();
  fd_ = fd;
  path_ = path;
  kind_ = kind;
}

ssize_t File::read(void* buf, size_t n) {
  ssize_t r;
  do {
    r = file_system().read(fd_, buf, n, path_);
  } while (r < 0 && errno == EINTR);
  // EAGAIN passes through here too. It classifies as -1, so the handler is not called and errno is
  // still EAGAIN for the loop in Byte_reader::read_some.
  if (r < 0) fail(errno, Fop::read, kind_);
  return r;
}

bool File::write_all(const void* buf, size_t n) {
  const auto* p = static_cast<const uint8_t*>(buf);
  // A write may take fewer bytes than offered, so p and n move on by w until nothing is left. With
  // n of 0 this succeeds without a call.
  while (n > 0) {
    const ssize_t w = file_system().write(fd_, p, n, path_);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return fail(errno, Fop::write, kind_);
    // A write that takes nothing could repeat for ever, so it ends as EIO, which gives code 10
    // here.
    if (w == 0) return fail(EIO, Fop::write, kind_);
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

ssize_t File::write_some(const void* buf, size_t n) {
  ssize_t w;
  do {
    w = file_system().write(fd_, buf, n, path_);
  } while (w < 0 && errno == EINTR);
  if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) fail(errno, Fop::write, kind_);
  // This may be less than n; sending the rest is up to the caller.
  return w;
}

bool File::sync() {
  int r;
  do {
    r = file_system().fsync(fd_, path_);
  } while (r != 0 && errno == EINTR);
  // A file system or device without the means to flush has nothing held back to lose.
  if (r != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP) return fail(errno, Fop::flush, kind_);
  return true;
}

void File::start_writeback(uint64_t off, uint64_t len) {
  if (fd_ >= 0)
    ::sync_file_range(fd_, static_cast<off_t>(off), static_cast<off_t>(len), SYNC_FILE_RANGE_WRITE);
}

bool File::chmod(mode_t mode) {
  if (::fchmod(fd_, mode) != 0) return fail(errno, Fop::write, kind_);
  return true;
}

bool File::close() {
  if (fd_ < 0) return true;
  const int fd = fd_;
  // Forgotten before the call, so that a failed close is not tried again. Linux frees the
  // descriptor even on EINTR, and its number may by then belong to another file.
  fd_ = -1;
  if (file_system().close(fd, path_) != 0 && errno != EINTR) return fail(errno, Fop::close, kind_);
  return true;
}

bool Byte_reader::open(const std::string& path) {
  pos_ = len_ = 0;
  done_ = stopped_ = false;
  count_ = 0;
  // Non-blocking for good: neither the open of a FIFO without a writer nor a read of a silent
  // one may hang; a read that would block waits where ESC and signals are seen.
  if (!f_.open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY)) {
    done_ = true;
    return false;
  }
  return check_opened();
}

bool Byte_reader::open_fd(int fd, const std::string& name) {
  pos_ = len_ = 0;
  done_ = stopped_ = false;
  count_ = 0;
  // f_ owns and closes the duplicate, so the caller's fd stays open when the reader closes.
  const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) {
    done_ = true;
    return false;
  }
  fcntl(own, F_SETFL, fcntl(own, F_GETFL) | O_NONBLOCK);
  f_.adopt(own, name);
  return check_opened();
}

bool Byte_reader::check_opened() {
  struct stat st {};
  const int refused = isatty(f_.fd())                                     ? ENOTTY
                      : (fstat(f_.fd(), &st) == 0 && S_ISDIR(st.st_mode)) ? EISDIR
                                                                          : 0;
  if (refused) {
    f_.close();
    done_ = true;
    // The close above may change errno, so the reason is set after it.
    errno = refused;
    return false;
  }
  return true;
}

Shared_reader::~Shared_reader() {
  if (fd_ >= 0) ::close(fd_);
}

size_t Shared_reader::read(uint64_t off, void* out, size_t n) const {
  auto* to = static_cast<uint8_t*>(out);
  size_t got = 0;
  while (got < n) {
    const ssize_t r = ::pread(fd_, to + got, n - got, static_cast<off_t>(off + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

size_t Byte_reader::read_some(uint8_t* out, size_t n) {
  if (done_ || !f_.is_open() || n == 0) return 0;
  ssize_t r;
  while ((r = f_.read(out, std::min(n, buffer_size_))) < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    if (!wait_to_read(f_.fd(), f_.path())) {
      // r is still -1 here, so the break leads into the same branch as a failure; only stopped_
      // tells the two apart.
      stopped_ = true;
      break;
    }
  }
  if (r <= 0) {
    // The end is final: later reads return 0 without touching the file, even if a FIFO gets a new
    // writer.
    done_ = true;
    return 0;
  }
  count_ += static_cast<uint64_t>(r);
  return static_cast<size_t>(r);
}

int Byte_reader::refill() {
  if (done_ || !f_.is_open()) return -1;
  // The buffer is taken when getc first needs it: a caller that reads in blocks never does.
  if (buf_.size() != buffer_size_) buf_.resize(buffer_size_);
  // At the end len_ becomes 0 like pos_, so getc keeps coming here and gets -1 from the done_ test
  // above.
  len_ = read_some(buf_.data(), buf_.size());
  pos_ = 0;
  return len_ > 0 ? buf_[pos_++] : -1;
}

size_t Byte_reader::read(uint8_t* out, size_t n) {
  // Buffered bytes go out first and alone, which keeps the order when getc and read are mixed.
  // With 10 buffered and n of 100 this returns 10, which does not mean the end.
  if (pos_ < len_) {
    const size_t k = std::min(n, len_ - pos_);
    std::memcpy(out, buf_.data() + pos_, k);
    pos_ += k;
    return k;
  }
  return read_some(out, n);
}

std::string open_failure_reason(int err) { return err == ENOTTY ? "it is a terminal" : std::strerror(err); }

bool Byte_reader::close() {
  done_ = true;
  return f_.close();
}

bool fs_remove(const std::string& path) {
  if (file_system().unlink(path) != 0) return fail(errno, Fop::remove, Fkind::file);
  return true;
}

namespace {
// Written by fs_unfinished, fs_remove_unfinished and files_reset.
std::vector<std::string>& unfinished() {
  static std::vector<std::string> names;
  static const bool registered = [] {
    // Registered after the list exists, so it runs while the list still does.
    return std::atexit([] {
             for (const std::string& n : unfinished()) ::unlink(n.c_str());
           }) == 0;
  }();
  (void)registered;
  return names;
}
}  // namespace

void fs_remove_unfinished() {
  auto& names = unfinished();
  // Goes straight to the system and ignores the result, so no failure here reaches the
  // critical-error handler.
  for (const std::string& n : names) ::unlink(n.c_str());
  names.clear();
}

void files_reset() {
  Handler = nullptr;
  // Only the names are forgotten; the files themselves stay.
  unfinished().clear();
  install_file_system(nullptr);
}

void fs_unfinished(const std::string& path, bool on) {
  auto& names = unfinished();
  // Erased in both cases, so a path marked twice is listed once and a single unmarking is enough.
  std::erase(names, path);
  if (on) names.push_back(path);
}

bool fs_rename(const std::string& from, const std::string& to) {
  if (file_system().rename(from, to) != 0) return fail(errno, Fop::rename, Fkind::file);
  return true;
}

bool fs_mode(const std::string& path, mode_t& mode) {
  struct stat st {};
  if (file_system().stat(path, st) != 0) return false;
  // Drops the file type and keeps the set-id and sticky bits: 0100644 becomes 0644.
  mode = st.st_mode & 07777;
  return true;
}

bool fs_same_file(const std::string& path, const std::string& source, int source_fd) {
  struct stat a {
  }, b{};
  if (file_system().stat(path, a) != 0) return false;
  const int got = source_fd >= 0 ? ::fstat(source_fd, &b) : file_system().stat(source, b);
  // Inode numbers are unique only within one device, so both must match.
  return got == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

namespace {
bool in_group(gid_t gid) {
  // The list from getgroups need not contain the effective group, so that one is tested by itself.
  if (gid == getegid()) return true;
  const int n = getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(n));
  const int got = getgroups(n, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}
}  // namespace

bool fs_write_refused(const std::string& path) {
  struct stat st {};
  if (file_system().stat(path, st) != 0) {
    // With no such file there is nothing to refuse. Any other stat failure is reported and
    // answered with true, as if the file were read-only.
    if (errno == ENOENT || errno == ENOTDIR) return false;
    fail(errno, Fop::stat, Fkind::file);
    return true;
  }
  const uid_t me = geteuid();
  mode_t bit = S_IWOTH;
  if (me == 0)
    bit = S_IWUSR | S_IWGRP | S_IWOTH;
  else if (st.st_uid == me)
    bit = S_IWUSR;
  else if (in_group(st.st_gid))
    bit = S_IWGRP;
  // The first class that fits decides alone. With mode 0464 the owner is refused although the
  // group may write; for root 0464 & 0222 leaves 0020, so root is not refused.
  return (st.st_mode & bit) == 0;
}

bool fs_list_dir(const std::string& path, std::vector<Dir_entry>& out) {
  out.clear();
  if (file_system().list_dir(path, out) != 0) return fail(errno, Fop::list, Fkind::file);
  return true;
}

}  // namespace bt
