// File services: every file and device operation of the program passes through here.
// A failure is classified by its errno and the operation; a device error is handed to the
// critical-error handler before the operation fails, as DOS did with its critical errors.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/file_system.h"

namespace bt {

enum class Fop { open, create, read, write, close, remove, rename, list, stat, flush };

// What a file is, for the classification: ENXIO on a device means "drive not ready", on a
// regular file it is an ordinary failure; ENOSPC on a printer is "printer out of paper".
enum class Fkind { file, device, printer };

// Bit 15 of the device word: the error is not a disk error.
constexpr unsigned Dev_not_disk = 0x8000;

// The critical-error code (0 to 15) for a device error, or -1 for an ordinary failure.
//   EROFS                                               0  write protect
//   ENOMEDIUM, ENOTCONN, ESHUTDOWN; ENXIO, ENODEV on a device or FIFO
//                                                       2  drive not ready
//   EBADMSG, EUCLEAN                                    4  data error (CRC)
//   EMEDIUMTYPE                                         7  unknown media type
//   ENOSPC while writing to a printer                   9  printer out of paper
//   EIO or EPIPE while writing, flushing or closing, or on a printer
//                                                      10  Check device
//   EIO while reading a file or listing a directory    11  read fault
//   ETIMEDOUT, EREMOTEIO, ECOMM, EPROTO, ESTALE; EIO on any other operation (open, create,
//   remove, rename, stat): the device failed without saying how
//                                                      12  general failure
// Everything else (ENOENT, EACCES, EISDIR, ENOSPC and EDQUOT on files, EFBIG, ...) is ordinary:
// a full disk was never a device error, only a short write.
int device_error_code(int err, Fop op, Fkind kind);

// The critical-error handler: takes the device word and the error code and returns the failure
// code with which the operation is abandoned. It may end the program instead of returning.
// The device word's low byte is always 0 (there are no drive numbers); bit 15 is set for a
// device or printer, clear for a file.
using Crit_handler = int (*)(unsigned devword, unsigned code);
void set_crit_handler(Crit_handler h);

// Classifies a failure that already happened: for a device error calls the handler. Restores
// errno to err afterwards, so that the caller's ordinary failure handling sees it.
void report_failure(int err, Fop op, Fkind kind);

// An open file descriptor with checked operations.
class File {
 public:
  File() = default;
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& o) noexcept;
  File& operator=(File&& o) noexcept;

  // open(2) with O_CLOEXEC added. kind is the file's role; a path that is a character device
  // or FIFO is classified as a device at least.
  bool open(const std::string& path, int flags, mode_t mode = 0666, Fkind kind = Fkind::file);
  // -1 on failure (classified), 0 at the end, else the bytes read.
  ssize_t read(void* buf, size_t n);
  // Writes all n bytes; false on any failure (classified).
  bool write_all(const void* buf, size_t n);
  // One write(2) for non-blocking devices: returns -1 with errno EAGAIN unclassified when the
  // device would block; other failures are classified.
  ssize_t write_some(const void* buf, size_t n);
  // Forces what was written out to the device (fsync), so that an error the file system would
  // only find later is seen now; false on failure (classified).
  bool sync();
  // Starts writing the bytes from off for len out to the device without waiting, so that a long
  // write and the final sync overlap; nothing is reported (sync reports what fails).
  void start_writeback(uint64_t off, uint64_t len);
  // Sets the file's permission bits (fchmod); false on failure (classified).
  bool chmod(mode_t mode);
  // Takes over an open descriptor, which this File then closes.
  void adopt(int fd, const std::string& path, Fkind kind = Fkind::file);
  // Closes and reports a failure of the close (classified as a write).
  bool close();
  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  Fkind kind() const { return kind_; }
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  Fkind kind_ = Fkind::file;
  std::string path_;
};

// A descriptor that any thread may read with pread; it owns the descriptor and closes it.
// Failures are not reported: a read comes back short where the file ends or a read fails, and a
// caller that must know why reads there again through the reporting services.
class Shared_reader {
 public:
  explicit Shared_reader(int fd) : fd_(fd) {}
  ~Shared_reader();
  Shared_reader(const Shared_reader&) = delete;
  Shared_reader& operator=(const Shared_reader&) = delete;
  bool is_open() const { return fd_ >= 0; }
  // Up to n bytes from offset off into out: the count read.
  size_t read(uint64_t off, void* out, size_t n) const;

 private:
  int fd_;
};

// A buffered byte reader over a File, for the conversion.
class Byte_reader {
 public:
  static constexpr size_t Default_buffer_size = 16384;
  // buffer_size bytes are read at a time (at least 1).
  explicit Byte_reader(size_t buffer_size = Default_buffer_size)
      : buffer_size_(buffer_size ? buffer_size : 1) {}
  // Opens for reading without blocking, also on a FIFO that has no writer. A terminal (the
  // user's keys are no file) is refused with ENOTTY, a directory with EISDIR; errno says why.
  bool open(const std::string& path);
  // The same for a descriptor already open (standard input), which is duplicated.
  bool open_fd(int fd, const std::string& name);
  // The next byte (0 to 255), or -1 at the end and after a failure, and every time after that.
  // The conversion calls it for every byte, so the buffered case stays inline. When the file has
  // nothing to read yet, it waits as wait_to_read does; ESC there ends the file.
  int getc() { return pos_ < len_ ? buf_[pos_++] : refill(); }
  // Up to n bytes into out: the ones getc has buffered first, else one read of at most the
  // buffer size straight into out, waiting as getc does. 0 at the end and after a failure, and
  // every time after that.
  size_t read(uint8_t* out, size_t n);
  bool close();
  // The user ended the reading with ESC while it waited.
  bool stopped() const { return stopped_; }
  // The bytes read from the file so far.
  uint64_t bytes_read() const { return count_; }

 private:
  int refill();
  bool check_opened();
  // One read of at most n bytes into out, waiting while the file has nothing yet; 0 at the end,
  // after a failure and when the user ended the wait.
  size_t read_some(uint8_t* out, size_t n);
  size_t buffer_size_;
  File f_;
  std::vector<uint8_t> buf_;
  size_t pos_ = 0, len_ = 0;
  bool done_ = false;
  bool stopped_ = false;
  uint64_t count_ = 0;
};

// Why a file could not be opened, for the user: the system's reason, and for ENOTTY (a terminal
// that Byte_reader refused) "it is a terminal".
std::string open_failure_reason(int err);

bool fs_remove(const std::string& path);
// Marks a file that is being written under a temporary name (on) or is done with (off). Files
// still marked when the process exits are removed without a word: the program may end from
// inside a failed write (the A answer of the critical-error prompt).
void fs_unfinished(const std::string& path, bool on);
// Removes the files still marked unfinished now (the program is being taken down).
void fs_remove_unfinished();
// Puts the file services as they are at start-up: no handler, nothing marked unfinished, the
// system's own file system in use.
void files_reset();
// rename(2): replaces an existing file of the new name in one step.
bool fs_rename(const std::string& from, const std::string& to);
// True when a file of that name exists and its mode gives the user no write bit (a read-only
// file), read as ls -l shows it: the owner's bit for the owner, else the group's for a member of
// the group, else the others'; for root any write bit. False when it does not exist or may be
// written. Root's power to write anyway is not used: read-only means read-only.
bool fs_write_refused(const std::string& path);
// The permission bits of an existing file; false when there is none (or it cannot be looked at).
bool fs_mode(const std::string& path, mode_t& mode);
// True when path names the same file (device and inode, links followed) as source, or, with
// source_fd >= 0, as that descriptor (standard input). False when either cannot be looked at.
bool fs_same_file(const std::string& path, const std::string& source, int source_fd = -1);

// Lists a directory (without "." and ".."); false when it cannot be read (failure classified).
bool fs_list_dir(const std::string& path, std::vector<Dir_entry>& out);

}  // namespace bt
