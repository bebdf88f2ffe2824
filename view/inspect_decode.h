// What the bytes at one offset mean: the byte, integers and floats of both byte orders, a UTF-8
// character, a DOS date and time and Unix times, as the inspector shows them.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace bt {

// One shown value: its words run together with a blank inside a group, and groups with two
// blanks, so that a value too wide for its row breaks between groups first.
struct Inspect_group {
  std::vector<std::string> atoms;
};
struct Inspect_item {
  std::vector<Inspect_group> groups;
};

struct Inspection {
  Inspect_item offset, byte, b16, b32, b64, f32, f64, utf8, dos, time32, time64;
};

// The values of the bytes at offset; bytes holds those of the document from there on (up to 8,
// fewer near its end). A value that needs more bytes than bytes holds shows "-". Characters are
// code page 437 bytes, one a cell.
Inspection inspect_bytes(uint64_t offset, std::span<const uint8_t> bytes);

// The item on one line.
std::string item_text(const Inspect_item& item);
// The item in lines of at most width cells: on one line where it fits, else broken between
// groups and then between words, each further line indented.
std::vector<std::string> wrap_item(const Inspect_item& item, int width);

}  // namespace bt
