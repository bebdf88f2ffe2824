// File-to-hex conversion: every 13 bytes of a file become one hex line.
#pragma once
#include <cstddef>
#include <cstdint>

#include "document/editor.h"
#include "document/line_layout.h"
#include "platform/files/files.h"

namespace bt {

// The value itoh takes for the end of the file.
constexpr int16_t End_of_file = -1;

// 1 when the last conversion cut the file; written only by read_file.
extern int16_t Trunc;

// The name that stands for standard input, and how the screen names it.
constexpr const char* Stdin_name = "-";
constexpr const char* Stdin_title = "(standard input)";

// Documents are of the whole file (--whole): no line limit, no end at a byte 26, the bytes read
// from the file where they are needed. Written by the start-up from the options.
extern bool Whole;
// The block size and keep limit of the next whole document; tests make them small.
extern size_t Whole_block_size;
extern uint64_t Whole_keep_limit;

// How the reading of the last conversion went, for the caller's report to the user.
struct Read_outcome {
  int open_error = 0;    // errno when the file could not be opened (see open_failure_reason)
  bool stopped = false;  // the user ended the reading with ESC while it waited
  uint64_t bytes_read = 0;
};
// Written only by read_file.
extern Read_outcome Last_read;

// Converts the file named by editor->name, reading it read_size bytes at a time. 1 when it ended at its end
// or at a byte 26, 0 when it was cut because it did not fit (Trunc is then 1): the caller tells the user. An
// empty name names no file: the empty document, without an attempt to open anything. The name "-" is standard
// input. With Whole set the document is the whole file instead (always 1).
int16_t read_file(Editor_rec* editor, size_t read_size = Byte_reader::Default_buffer_size);
// Two upper-case hex digits and a NUL into out; the end-of-file value gives "00".
void itoh(int16_t value, char* out);
// Forgets the last conversion's cut, as at start-up.
void convert_reset();

}  // namespace bt
