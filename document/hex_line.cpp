// The hex line: positions 3k and 3k+1 the digits of entry k with a comma after all but the last,
// two blanks at 38 and 39, the 13 characters at 40 to 52, two blanks at 53 and 54 when the
// conversion went on.
#include "document/hex_line.h"

namespace bt {

namespace {

// Every byte value's entry, built once: its two digits and a comma, and its character.
struct Entry_tables {
  std::array<std::array<char, 4>, 256> hex{};
  std::array<char, 256> chr{};
};
constexpr Entry_tables make_tables() {
  constexpr char Digits[] = "0123456789ABCDEF";
  Entry_tables t;
  for (size_t v = 0; v < 256; ++v) {
    t.hex[v] = {Digits[v / 16], Digits[v % 16], ',', '\0'};
    t.chr[v] = v < 32 ? '.' : static_cast<char>(v);
  }
  return t;
}
constexpr Entry_tables Tables = make_tables();

constexpr int Chars_at = 40;
constexpr int Text_end = 53;  // the terminator of a line without its trailing blanks

}  // namespace

const char* hex_pair(uint8_t v) { return Tables.hex[v].data(); }

size_t put_hex_line(const uint8_t* bytes, size_t n, bool more, char* t) {
  if (n == 0) return 0;
  for (size_t k = 0; k < Bytes_per_line; ++k) {
    const uint8_t v = k < n ? bytes[k] : 0;
    // Four bytes at a time: the fourth is overwritten by the next entry or by the blanks.
    std::memcpy(t + 3 * k, Tables.hex[v].data(), 4);
    t[Chars_at + k] = Tables.chr[v];
  }
  t[38] = t[39] = ' ';
  if (!more) return Text_end;
  t[Text_end] = t[Text_end + 1] = ' ';
  return Text_end + 2;
}

Line_text make_hex_line(const uint8_t* bytes, size_t n, bool more) {
  Line_text line;
  put_hex_line(bytes, n, more, line.chars.data());
  return line;
}

}  // namespace bt
