// What the fuzz targets share: the program's screen as the start-up draws it, on the headless
// terminal with virtual time, and a scratch directory of their own.
#pragma once
#include <string>

namespace bt::fuzz {

// Installs the headless terminal and virtual clock and draws the two windows, once per process.
void setup_screen();
// A directory of the process's own under the system's temporary directory.
const std::string& scratch_dir();
void write_file(const std::string& path, const unsigned char* data, size_t size);
// Stops the process with a message when an invariant does not hold; libFuzzer keeps the input.
[[noreturn]] void fail(const std::string& what);

}  // namespace bt::fuzz
