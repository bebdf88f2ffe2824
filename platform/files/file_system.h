// The system calls beneath the file services: the one place where the program's file and device
// operations reach the system, so that tests can put a failing file system in their place.
#pragma once
#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

namespace bt {

struct Dir_entry {
  std::string name;
  bool is_dir = false;
};

// Each operation answers as its system call does: -1 with errno set on failure. EINTR is left to
// the caller. The operations on a descriptor also get the path it was opened under, so that a
// replacement can tell the files apart; the system's own calls ignore it.
class File_system {
 public:
  virtual ~File_system() = default;
  virtual int open(const std::string& path, int flags, mode_t mode) = 0;
  virtual ssize_t read(int fd, void* buf, size_t n, const std::string& path) = 0;
  virtual ssize_t write(int fd, const void* buf, size_t n, const std::string& path) = 0;
  virtual int fsync(int fd, const std::string& path) = 0;
  virtual int close(int fd, const std::string& path) = 0;
  virtual int unlink(const std::string& path) = 0;
  virtual int rename(const std::string& from, const std::string& to) = 0;
  // stat(2), following links.
  virtual int stat(const std::string& path, struct stat& st) = 0;
  // The entries of a directory ("" is the current one) without "." and "..".
  virtual int list_dir(const std::string& path, std::vector<Dir_entry>& out) = 0;
};

// The system's own calls.
class Posix_file_system : public File_system {
 public:
  int open(const std::string& path, int flags, mode_t mode) override;
  ssize_t read(int fd, void* buf, size_t n, const std::string& path) override;
  ssize_t write(int fd, const void* buf, size_t n, const std::string& path) override;
  int fsync(int fd, const std::string& path) override;
  int close(int fd, const std::string& path) override;
  int unlink(const std::string& path) override;
  int rename(const std::string& from, const std::string& to) override;
  int stat(const std::string& path, struct stat& st) override;
  int list_dir(const std::string& path, std::vector<Dir_entry>& out) override;
};

// The file system in use: the system's own unless another is installed.
File_system& file_system();
// The seam: makes f the file system in use; null puts the system's own back. The caller keeps f
// alive while it is installed.
void install_file_system(File_system* f);

// What a path names, by stat(2), following links: nothing there, a character device, a block
// device, a FIFO, or anything else.
enum class Path_kind { none, char_device, block_device, fifo, other };
Path_kind path_kind(const std::string& path);

}  // namespace bt
