// Shared set-up of the fuzz targets.
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "tests/support/seams/process.h"
#include "tests/support/seams/screen.h"

namespace bt::fuzz {

void setup_screen() {
  headless_screen("fuzz");
  set_exit_throws(true);
}

const std::string& scratch_dir() {
  // Initialised on the first call only, so later calls return the same directory.
  static const std::string dir = [] {
    std::string t = (std::filesystem::temp_directory_path() / "bytaram-fuzz-XXXXXX").string();
    // mkdtemp overwrites the six X's in t's own buffer, so t then names the new directory.
    if (!mkdtemp(t.data())) fail("no scratch directory");
    return t;
  }();
  return dir;
}

void write_file(const std::string& path, const unsigned char* data, size_t size) {
  // O_TRUNC drops the previous input's bytes, so a shorter document keeps no old tail.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) fail("cannot write " + path);
  size_t done = 0;
  while (done < size) {
    // A write may take less than asked: after 4 of 10 bytes, the next starts at data + 4 with 6
    // left.
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) fail("short write to " + path);
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

void fail(const std::string& what) {
  std::fprintf(stderr, "invariant broken: %s\n", what.c_str());
  std::abort();
}

}  // namespace bt::fuzz
