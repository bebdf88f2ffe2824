// A file of any size read where it is asked for: small reads come through a few cached blocks,
// large ones straight into the caller's buffer, so memory stays the same whatever the size.
// Input that cannot seek (a pipe, a FIFO, a character device) is kept in an unnamed temporary
// file as far as it has been read, up to a limit, and read from there.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files/files.h"

namespace bt {

// The size of a regular file or block device, known before anything is read ("-": standard
// input, when it is one); false for anything else, a regular file that reports size 0 yet
// yields bytes, or a path that cannot be looked at.
bool known_size(const std::string& path, uint64_t& size);

class Block_file {
 public:
  static constexpr size_t Default_block_size = 64 * 1024;
  static constexpr int Blocks = 4;
  // At most this much of input that cannot seek is kept.
  static constexpr uint64_t Default_keep_limit = uint64_t{1} << 30;

  explicit Block_file(size_t block_size = Default_block_size, uint64_t keep_limit = Default_keep_limit);
  Block_file(const Block_file&) = delete;
  Block_file& operator=(const Block_file&) = delete;

  // Opens path ("" with fd >= 0: that descriptor, which the file then owns) for reading. A
  // regular file or block device is read in place at the size it has now (a block device's size
  // by BLKGETSIZE64); anything else is kept as it is read, and so is a regular file that reports
  // size 0 yet yields bytes (the files of /proc and the like). A terminal is refused with ENOTTY, a
  // directory with EISDIR; errno says why.
  bool open(const std::string& path);
  bool open_fd(int fd, const std::string& name);

  // The bytes known: the size at the open for a file read in place, the bytes kept so far for
  // input that cannot seek.
  uint64_t size() const { return size_; }
  // True when the whole input is known: always for a file read in place; for kept input once its
  // end (or the limit, or an ESC during a wait) was reached.
  bool complete() const { return complete_; }
  // The kept input stopped at the limit with more to come.
  bool hit_limit() const { return hit_limit_; }
  // The user ended a wait for input with ESC: the input is taken to end there.
  bool stopped() const { return stopped_; }
  // Why the kept input could not grow (no space, a quota, an I/O error where it is kept): the
  // errno that ended it there, or 0.
  int keep_error() const { return keep_error_; }

  // Reads more of input that cannot seek until end bytes are known or it ends; nothing for a
  // file read in place.
  void need(uint64_t end);

  // Up to n bytes from offset off into out: the count read, short where the known bytes end
  // (input that cannot seek is read further only by need). A read
  // of a file read in place that comes back short (the file shrank) is remembered for seen_size.
  size_t read(uint64_t off, uint8_t* out, size_t n);

  // The size the file has now when it differs from size() (it shrank or grew while shown), as
  // far as the file tells or a short read showed; false while it is as opened. A size that
  // changed empties the cache, so that later reads see the file as it is now.
  bool changed_size(uint64_t& now);
  // A file read in place that shrank to now bytes ends there from now on: nothing past its new
  // end is read or shown. Nothing for a larger now or for kept input.
  void shrink_to(uint64_t now);

  const std::string& name() const { return name_; }

  // A descriptor of its own (close-on-exec) on what the bytes are read from: the file read in
  // place, or the file that keeps input that cannot seek; -1 with errno set where there is none.
  // Read with pread, it stays valid whatever becomes of this object. The caller closes it.
  int reopen() const;

 private:
  struct Block {
    uint64_t index = UINT64_MAX;  // which block of the file it holds
    size_t len = 0;
    uint64_t used = 0;  // for the least recently used choice
    std::vector<uint8_t> data;
  };
  size_t pread_all(uint64_t off, uint8_t* out, size_t n);
  bool setup(const std::string& name);
  bool keep_more(uint64_t end);

  size_t block_size_;
  uint64_t keep_limit_;
  File f_;     // the file, or the input that cannot seek
  File kept_;  // where input that cannot seek is kept
  bool in_place_ = true;
  std::string name_;
  uint64_t size_ = 0;
  bool complete_ = true;
  bool hit_limit_ = false;
  bool stopped_ = false;
  bool short_seen_ = false;
  int keep_error_ = 0;
  uint64_t short_at_ = 0;  // the end a short read found
  Block blocks_[Blocks];
  uint64_t clock_ = 0;
};

}  // namespace bt
