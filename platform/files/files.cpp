// File services with the critical-error hook.
#include "platform/files/files.h"

#include <dirent.h>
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
Crit_handler Handler = nullptr;
Fault_fn Fault;

int injected(Fop op, const std::string& path) { return Fault ? Fault(op, path) : 0; }

bool is_device_path(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 &&
         (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISBLK(st.st_mode));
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
void set_fault(Fault_fn f) { Fault = std::move(f); }

void report_failure(int err, Fop op, Fkind kind) {
  const int code = device_error_code(err, op, kind);
  if (code >= 0 && Handler) Handler(kind == Fkind::file ? 0u : Dev_not_disk, static_cast<unsigned>(code));
  errno = err;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

File::File(File&& o) noexcept : fd_(o.fd_), kind_(o.kind_), path_(std::move(o.path_)) { o.fd_ = -1; }

File& File::operator=(File&& o) noexcept {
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
  kind_ = (kind == Fkind::file && is_device_path(path)) ? Fkind::device : kind;
  const Fop op = (flags & O_CREAT) ? Fop::create : Fop::open;
  if (const int err = injected(op, path)) return fail(err, op, kind_);
  do {
    fd_ = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd_ < 0 && errno == EINTR);
  if (fd_ < 0) return fail(errno, op, kind_);
  return true;
}

ssize_t File::read(void* buf, size_t n) {
  if (const int err = injected(Fop::read, path_)) return fail(err, Fop::read, kind_), -1;
  ssize_t r;
  do {
    r = ::read(fd_, buf, n);
  } while (r < 0 && errno == EINTR);
  if (r < 0) fail(errno, Fop::read, kind_);
  return r;
}

bool File::write_all(const void* buf, size_t n) {
  const auto* p = static_cast<const uint8_t*>(buf);
  while (n > 0) {
    if (const int err = injected(Fop::write, path_)) return fail(err, Fop::write, kind_);
    const ssize_t w = ::write(fd_, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return fail(errno, Fop::write, kind_);
    if (w == 0) return fail(EIO, Fop::write, kind_);
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

ssize_t File::write_some(const void* buf, size_t n) {
  if (const int err = injected(Fop::write, path_)) return fail(err, Fop::write, kind_), -1;
  ssize_t w;
  do {
    w = ::write(fd_, buf, n);
  } while (w < 0 && errno == EINTR);
  if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) fail(errno, Fop::write, kind_);
  return w;
}

bool File::sync() {
  if (const int err = injected(Fop::flush, path_)) return fail(err, Fop::flush, kind_);
  int r;
  do {
    r = ::fsync(fd_);
  } while (r != 0 && errno == EINTR);
  // A file system or device without the means to flush has nothing held back to lose.
  if (r != 0 && errno != EINVAL && errno != EROFS && errno != ENOTSUP) return fail(errno, Fop::flush, kind_);
  return true;
}

bool File::chmod(mode_t mode) {
  if (const int err = injected(Fop::write, path_)) return fail(err, Fop::write, kind_);
  if (::fchmod(fd_, mode) != 0) return fail(errno, Fop::write, kind_);
  return true;
}

bool File::close() {
  if (fd_ < 0) return true;
  const int fd = fd_;
  fd_ = -1;
  if (const int err = injected(Fop::close, path_)) {
    ::close(fd);
    return fail(err, Fop::close, kind_);
  }
  if (::close(fd) != 0 && errno != EINTR) return fail(errno, Fop::close, kind_);
  return true;
}

size_t Byte_reader::Buffer_size = 16384;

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
  struct stat st {};
  const int refused = isatty(f_.fd()) ? ENOTTY : (fstat(f_.fd(), &st) == 0 && S_ISDIR(st.st_mode)) ? EISDIR : 0;
  if (refused) {
    f_.close();
    done_ = true;
    errno = refused;
    return false;
  }
  buf_.assign(Buffer_size == 0 ? 1 : Buffer_size, 0);
  return true;
}

int Byte_reader::refill() {
  if (done_ || !f_.is_open()) return -1;
  ssize_t r;
  while ((r = f_.read(buf_.data(), buf_.size())) < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    if (!wait_to_read(f_.fd(), f_.path())) {
      stopped_ = true;
      break;
    }
  }
  if (r <= 0) {
    done_ = true;
    return -1;
  }
  count_ += static_cast<uint64_t>(r);
  len_ = static_cast<size_t>(r);
  pos_ = 0;
  return buf_[pos_++];
}

std::string open_failure_reason(int err) { return err == ENOTTY ? "it is a terminal" : std::strerror(err); }

bool Byte_reader::close() {
  done_ = true;
  return f_.close();
}

bool fs_remove(const std::string& path) {
  if (const int err = injected(Fop::remove, path)) return fail(err, Fop::remove, Fkind::file);
  if (::unlink(path.c_str()) != 0) return fail(errno, Fop::remove, Fkind::file);
  return true;
}

namespace {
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
  for (const std::string& n : names) ::unlink(n.c_str());
  names.clear();
}

void fs_unfinished(const std::string& path, bool on) {
  auto& names = unfinished();
  std::erase(names, path);
  if (on) names.push_back(path);
}

bool fs_rename(const std::string& from, const std::string& to) {
  if (const int err = injected(Fop::rename, to)) return fail(err, Fop::rename, Fkind::file);
  if (::rename(from.c_str(), to.c_str()) != 0) return fail(errno, Fop::rename, Fkind::file);
  return true;
}

bool fs_mode(const std::string& path, mode_t& mode) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return false;
  mode = st.st_mode & 07777;
  return true;
}

namespace {
bool in_group(gid_t gid) {
  if (gid == getegid()) return true;
  const int n = getgroups(0, nullptr);
  if (n <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(n));
  const int got = getgroups(n, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
}
}  // namespace

bool fs_write_refused(const std::string& path) {
  if (const int err = injected(Fop::stat, path)) return fail(err, Fop::stat, Fkind::file), true;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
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
  return (st.st_mode & bit) == 0;
}

bool fs_list_dir(const std::string& path, std::vector<Dir_entry>& out) {
  out.clear();
  if (const int err = injected(Fop::list, path)) return fail(err, Fop::list, Fkind::file);
  // Closed on every path, also when memory runs out while the entries are added.
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(path.empty() ? "." : path.c_str()), ::closedir);
  if (!d) return fail(errno, Fop::list, Fkind::file);
  errno = 0;
  while (dirent* e = ::readdir(d.get())) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    Dir_entry de{name, false};
    if (e->d_type == DT_DIR) {
      de.is_dir = true;
    } else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      struct stat st {};
      const std::string full = (path.empty() ? "." : path) + "/" + name;
      de.is_dir = ::stat(full.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    out.push_back(std::move(de));
    errno = 0;
  }
  const int err = errno;
  d.reset();
  if (err != 0) return fail(err, Fop::list, Fkind::file);
  return true;
}

}  // namespace bt
