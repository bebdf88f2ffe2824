// The hex line, the one format of the dump: the text of 13 bytes, made when it is asked for.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "document/line_layout.h"

namespace bt {

constexpr int Line_size = 58;  // bytes of the zero-filled block that holds one line's text

// One line's text, NUL-terminated in a zero-filled block of Line_size bytes: reading past the end
// of the text gives 0, which the viewer's column walk and the highlight rely on.
struct Line_text {
  std::array<char, Line_size> chars{};
  const char* c_str() const { return chars.data(); }
  size_t size() const { return strnlen(chars.data(), Line_size); }
  char operator[](size_t i) const { return chars[i]; }
};

// The text of a line that holds the first n of its 13 bytes (0 to 13; the entries past them show
// 00 and '.'), ending in two blanks when the conversion went on after it (more). n 0 gives the
// empty line of an empty document.
Line_text make_hex_line(const uint8_t* bytes, size_t n, bool more);
// The same text written at out without a terminator, for the export's stream: its length (0 to
// Line_cols). out has room for Line_cols + 1 bytes.
size_t put_hex_line(const uint8_t* bytes, size_t n, bool more, char* out);

// The two upper-case hex digits of v.
const char* hex_pair(uint8_t v);

}  // namespace bt
