// The system's own file calls, and the kind of a path.
#include "platform/files/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace bt {

namespace {
// Sends file operations through one replaceable object, which is the system's own until another is
// installed. The Posix methods pass their arguments straight on and leave errno as the call set
// it; only list_dir does more, joining several calls into one result. path_kind asks the system
// directly, whichever object is installed.
Posix_file_system Posix;
File_system* In_use = &Posix;  // written by install_file_system
}  // namespace

File_system& file_system() { return *In_use; }
// Falling back to Posix on null keeps In_use valid for the dereference in file_system.
void install_file_system(File_system* f) { In_use = f ? f : &Posix; }

int Posix_file_system::open(const std::string& path, int flags, mode_t mode) {
  return ::open(path.c_str(), flags, mode);
}
ssize_t Posix_file_system::read(int fd, void* buf, size_t n, const std::string&) {
  return ::read(fd, buf, n);
}
ssize_t Posix_file_system::write(int fd, const void* buf, size_t n, const std::string&) {
  return ::write(fd, buf, n);
}
int Posix_file_system::fsync(int fd, const std::string&) { return ::fsync(fd); }
int Posix_file_system::close(int fd, const std::string&) { return ::close(fd); }
int Posix_file_system::unlink(const std::string& path) { return ::unlink(path.c_str()); }
int Posix_file_system::rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str());
}
int Posix_file_system::stat(const std::string& path, struct stat& st) { return ::stat(path.c_str(), &st); }

int Posix_file_system::list_dir(const std::string& path, std::vector<Dir_entry>& out) {
  const std::string dir = path.empty() ? "." : path;
  // Closed on every path, also when memory runs out while the entries are added.
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
  if (!d) return -1;
  // readdir returns null both at the end and on failure, and only errno tells them apart, so it
  // must be 0 before each call.
  errno = 0;
  while (dirent* e = ::readdir(d.get())) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    Dir_entry de{name, false};
    if (e->d_type == DT_DIR) {
      de.is_dir = true;
    } else if (e->d_type == DT_UNKNOWN || e->d_type == DT_LNK) {
      struct stat st {};
      // Links are followed, so a link to a directory counts as one; a dangling link stays a
      // non-directory.
      de.is_dir = ::stat((dir + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    out.push_back(std::move(de));
    // A failed stat above would otherwise make the normal end look like an error.
    errno = 0;
  }
  const int err = errno;
  // Closing can change errno, so the directory is closed here and the saved value put back.
  d.reset();
  errno = err;
  return err != 0 ? -1 : 0;
}

Path_kind path_kind(const std::string& path) {
  struct stat st {};
  // Any stat failure gives none, also a path that exists but cannot be reached for lack of
  // permission.
  if (::stat(path.c_str(), &st) != 0) return Path_kind::none;
  if (S_ISCHR(st.st_mode)) return Path_kind::char_device;
  if (S_ISBLK(st.st_mode)) return Path_kind::block_device;
  if (S_ISFIFO(st.st_mode)) return Path_kind::fifo;
  return Path_kind::other;
}

}  // namespace bt
