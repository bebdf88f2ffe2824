// Failing devices for tests.
#include "tests/support/devices.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace bt::test {

namespace {
// Sets up real failure conditions for tests: a tmpfs seen by this process alone, and a spell of
// running under an unprivileged effective user and group. Tmpfs_mount first needs the process's
// private mount namespace, which is tried once and whose outcome all later mounts share; then it
// picks or creates a directory and mounts there. What the destructors undo depends on how far the
// constructors came, as kept in path, ok, made_dir_ and switched.
constexpr uid_t Nobody = 65534;

// Once per process: a mount namespace of its own whose mounts do not propagate outside.
bool private_namespace(std::string& why) {
  static int done = 0;  // 0 not tried, 1 ok, -1 failed
  static std::string reason;
  if (done == 0) {
    if (::geteuid() != 0) {
      reason = "needs root to mount a file system";
      done = -1;
    } else if (::unshare(CLONE_NEWNS) != 0) {
      reason = std::string("no private mount namespace: ") + std::strerror(errno);
      // The new namespace starts as a copy that may still share mount events with the old one, so
      // this has to succeed before anything is mounted.
      done = -1;
    } else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
      reason = std::string("cannot make mounts private: ") + std::strerror(errno);
      done = -1;
    } else {
      done = 1;
    }
  }
  why = reason;
  return done == 1;
}
}  // namespace

Tmpfs_mount::Tmpfs_mount(const std::string& options, const std::string& on) {
  if (!private_namespace(why)) return;
  if (on.empty()) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "bytaram-mnt-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) {
      why = std::string("mkdtemp: ") + std::strerror(errno);
      return;
    }
    path = tmpl;
    made_dir_ = true;
  } else {
    path = on;
  }
  if (::mount("none", path.c_str(), "tmpfs", 0, options.c_str()) != 0) {
    why = std::string("mount tmpfs: ") + std::strerror(errno);
    if (made_dir_) ::rmdir(path.c_str());
    // An empty path tells the destructor that there is nothing to unmount or remove.
    path.clear();
    return;
  }
  ok = true;
}

bool Tmpfs_mount::remount_ro() {
  if (!ok) return false;
  if (::mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
    why = std::string("remount read-only: ") + std::strerror(errno);
    return false;
  }
  return true;
}

Tmpfs_mount::~Tmpfs_mount() {
  if (path.empty()) return;
  // Detaching works even while files on it are open, and it comes before rmdir because a mount
  // point cannot be removed.
  if (ok) ::umount2(path.c_str(), MNT_DETACH);
  if (made_dir_) ::rmdir(path.c_str());
}

As_ordinary_user::As_ordinary_user() {
  if (::geteuid() != 0) return;
  // The group first: once the uid is no longer root, the gid cannot be changed.
  if (::setegid(Nobody) != 0) return;
  if (::seteuid(Nobody) != 0) {
    [[maybe_unused]] int r = ::setegid(0);
    return;
  }
  switched = true;
}

As_ordinary_user::~As_ordinary_user() {
  if (!switched) return;
  // The reverse of the constructor's order: root's uid first, then the group with root's rights
  // back.
  [[maybe_unused]] int r = ::seteuid(0);
  r = ::setegid(0);
}

}  // namespace bt::test
