// Test helpers for failing devices made for real: a tmpfs of our own (full or read-only) in a
// private mount namespace, and running as an ordinary user where root would override a
// permission. Each reports why it cannot be had, for the test to skip with that reason.
#pragma once
#include <string>

namespace bt::test {

// A tmpfs mounted on a fresh directory (or over the directory on, such as /dev), seen by this
// process only. options as for mount(8), e.g. "size=8k". Needs root (CI runs as root); ok is
// false with the reason in why otherwise.
struct Tmpfs_mount {
  explicit Tmpfs_mount(const std::string& options, const std::string& on = "");
  ~Tmpfs_mount();
  Tmpfs_mount(const Tmpfs_mount&) = delete;
  Tmpfs_mount& operator=(const Tmpfs_mount&) = delete;
  // Makes the file system read-only from now on; false with why set when it cannot.
  bool remount_ro();

  bool ok = false;
  std::string why;
  std::string path;

 private:
  bool made_dir_ = false;
};

// While it lives, the process acts as the user "nobody" (its effective uid and gid), so that a
// directory without write permission refuses as it would for any user. Needs root to switch and
// does nothing for an ordinary user, who is refused anyway.
struct As_ordinary_user {
  As_ordinary_user();
  ~As_ordinary_user();
  As_ordinary_user(const As_ordinary_user&) = delete;
  As_ordinary_user& operator=(const As_ordinary_user&) = delete;
  bool switched = false;
};

}  // namespace bt::test
