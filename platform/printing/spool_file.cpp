// The spool file: where it is made, and its removal.
#include "platform/printing/spool_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace bt {

namespace {

// The spool file made last: its path, device and inode. Written by spool_create and
// del_print_buff.
struct Made {
  std::string path;
  dev_t dev = 0;
  ino_t ino = 0;
} Made_file;

// A directory that is the user's own and no one else's: not a link, owned by the user, 0700.
bool private_dir(const std::string& dir) {
  struct stat st {};
  return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 077) == 0;
}

std::string env_dir(const char* var) {
  const char* v = std::getenv(var);
  return v && *v == '/' ? std::string(v) : std::string();
}

// The directories of the user's own that may hold the spool file, in the order they are tried.
std::vector<std::string> fallback_dirs() {
  std::vector<std::string> dirs;
  const std::string run = env_dir("XDG_RUNTIME_DIR");
  if (!run.empty() && private_dir(run)) dirs.push_back(run);
  std::string tmp = env_dir("TMPDIR");
  if (tmp.empty()) tmp = "/tmp";
  const std::string own = tmp + "/bytaram-" + std::to_string(::geteuid());
  if (::mkdir(own.c_str(), 0700) == 0 || errno == EEXIST)
    if (private_dir(own)) dirs.push_back(own);
  return dirs;
}

// O_EXCL with O_NOFOLLOW: a file or link planted under the name is never written through. Done
// without the file services, whose device errors would prompt the user for a file that has a
// place elsewhere.
bool create_at(const std::string& path, File& out, File& in) {
  const int w = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
  if (w < 0) return false;
  struct stat sw {
  }, sr{};
  const int r = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (r < 0 || ::fstat(w, &sw) != 0 || ::fstat(r, &sr) != 0 || sw.st_dev != sr.st_dev ||
      sw.st_ino != sr.st_ino) {
    const int err = r < 0 ? errno : EEXIST;
    if (r >= 0) ::close(r);
    ::close(w);
    ::unlink(path.c_str());
    errno = err;
    return false;
  }
  out.adopt(w, path);
  in.adopt(r, path);
  Made_file = {path, sw.st_dev, sw.st_ino};
  return true;
}

std::string current_dir() {
  std::string buf(4096, '\0');
  if (!::getcwd(buf.data(), buf.size())) return ".";
  buf.resize(std::strlen(buf.c_str()));
  return buf;
}

}  // namespace

bool spool_create(const std::string& name, File& out, File& in, std::string* cause) {
  del_print_buff();
  if (create_at(name, out, in)) return true;
  const int err = errno;
  // Elsewhere under a name of this process's own, so that two viewers of the user never meet.
  const std::string own = "p-" + std::to_string(::getpid()) + ".buf";
  for (const auto& dir : fallback_dirs())
    if (create_at(dir + "/" + own, out, in)) return true;
  if (cause) *cause = "Cannot create " + name + " in " + current_dir() + ": " + std::strerror(err);
  return false;
}

const std::string& spool_path() { return Made_file.path; }

void del_print_buff() {
  if (Made_file.path.empty()) return;
  struct stat st {};
  if (::lstat(Made_file.path.c_str(), &st) == 0 && st.st_dev == Made_file.dev && st.st_ino == Made_file.ino)
    fs_remove(Made_file.path);
  Made_file = {};
}

}  // namespace bt
