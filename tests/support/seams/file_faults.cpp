// The failing file system: the system's own calls, each preceded by the test's fault function.
#include "tests/support/seams/file_faults.h"

#include <fcntl.h>

#include <cerrno>

namespace bt {

namespace {

// Stands between the program and the real file system so that tests can make single operations
// fail or supply directory listings. An operation asks the fault function first; a nonzero answer
// becomes errno and a result of -1, and zero passes the call on to the Posix_file_system base. One
// shared object holds both hooks, and the two setters install it while at least one hook is set
// and take it out when neither is.
class Faulty_file_system : public Posix_file_system {
 public:
  Fault_fn fault;
  Dir_lister lister;

  int open(const std::string& path, int flags, mode_t mode) override {
    // The flag decides the kind, not whether the file exists: opening an existing file with
    // O_CREAT still counts as create.
    return failed((flags & O_CREAT) ? Fop::create : Fop::open, path)
               ? -1
               : Posix_file_system::open(path, flags, mode);
  }
  ssize_t read(int fd, void* buf, size_t n, const std::string& path) override {
    return failed(Fop::read, path) ? -1 : Posix_file_system::read(fd, buf, n, path);
  }
  ssize_t write(int fd, const void* buf, size_t n, const std::string& path) override {
    return failed(Fop::write, path) ? -1 : Posix_file_system::write(fd, buf, n, path);
  }
  int fsync(int fd, const std::string& path) override {
    return failed(Fop::flush, path) ? -1 : Posix_file_system::fsync(fd, path);
  }
  int close(int fd, const std::string& path) override {
    if (const int err = fault ? fault(Fop::close, path) : 0) {
      Posix_file_system::close(fd, path);  // the descriptor is gone all the same
      // Set after the real close, which may change errno itself.
      errno = err;
      return -1;
    }
    return Posix_file_system::close(fd, path);
  }
  int unlink(const std::string& path) override {
    return failed(Fop::remove, path) ? -1 : Posix_file_system::unlink(path);
  }
  int rename(const std::string& from, const std::string& to) override {
    // The fault function sees the destination, so a fault meant for a rename must match the new
    // name.
    return failed(Fop::rename, to) ? -1 : Posix_file_system::rename(from, to);
  }
  int stat(const std::string& path, struct stat& st) override {
    return failed(Fop::stat, path) ? -1 : Posix_file_system::stat(path, st);
  }
  int list_dir(const std::string& path, std::vector<Dir_entry>& out) override {
    if (failed(Fop::list, path)) return -1;
    if (!lister) return Posix_file_system::list_dir(path, out);
    // A lister that returns false without setting errno then leaves 0 there, not the code of some
    // earlier failure.
    errno = 0;
    return lister(path, out) ? 0 : -1;
  }

 private:
  bool failed(Fop op, const std::string& path) {
    const int err = fault ? fault(op, path) : 0;
    if (err) errno = err;
    return err != 0;
  }
};

Faulty_file_system Faulty;

// Installs the failing file system while it has something to do. One that the program's reset
// has taken out starts without the hooks it had.
void arm() { install_file_system(Faulty.fault || Faulty.lister ? &Faulty : nullptr); }

void forget_if_uninstalled() {
  // Without this a hook from before a reset would come back: a fault set by one test, then a
  // reset, then set_dir_lister in the next test would install both.
  if (&file_system() != &Faulty) {
    Faulty.fault = nullptr;
    Faulty.lister = nullptr;
  }
}

}  // namespace

void set_fault(Fault_fn f) {
  forget_if_uninstalled();
  Faulty.fault = std::move(f);
  arm();
}

void set_dir_lister(Dir_lister f) {
  forget_if_uninstalled();
  Faulty.lister = std::move(f);
  arm();
}

bool system_list_dir(const std::string& dir, std::vector<Dir_entry>& out) {
  out.clear();
  // A Posix_file_system of its own goes past the installed one, so a lister can call this without
  // ending up in itself again.
  return Posix_file_system().list_dir(dir, out) == 0;
}

}  // namespace bt
