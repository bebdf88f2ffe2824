// File-to-hex conversion: 13 bytes a line, at most 5999 lines.
#include "document/convert.h"

#include <array>
#include <cerrno>
#include <cstring>

namespace bt {

int16_t Trunc = 0;

namespace {

constexpr int Ctrl_z = 26;

// Every byte value's entry, built once: its two digits and a comma, and its character.
struct Entry_tables {
  std::array<std::array<char, 4>, 256> hex{};
  std::array<char, 256> chr{};
};
constexpr Entry_tables make_tables() {
  constexpr char Digits[] = "0123456789ABCDEF";
  Entry_tables t;
  for (int v = 0; v < 256; ++v) {
    t.hex[v] = {Digits[v / 16], Digits[v % 16], ',', '\0'};
    t.chr[v] = v < 32 ? '.' : static_cast<char>(v);
  }
  return t;
}
constexpr Entry_tables Tables = make_tables();

}  // namespace

Read_outcome Last_read;

void itoh(int16_t value, char* out) {
  const unsigned v = value < 0 ? 0u : static_cast<unsigned>(value) & 0xFFu;
  out[0] = Tables.hex[v][0];
  out[1] = Tables.hex[v][1];
  out[2] = '\0';
}

void convert_reset() {
  Trunc = 0;
  Last_read = Read_outcome{};
}

int16_t read_file(Editor_rec* editor, size_t read_size) {
  int16_t result = 1;
  Trunc = 0;
  editor->lines = editor->line = editor->col = 0;
  editor->bytes = 0;
  editor->data.clear();
  int stored = 0;
  if (editor->text.size() < static_cast<size_t>(Text_entries)) return result;  // no line store

  Last_read = Read_outcome{};
  Byte_reader in(read_size);
  const bool named = !editor->name.empty();
  const bool opened = named && in.open(editor->name);
  if (named && !opened) Last_read.open_error = errno != 0 ? errno : EIO;
  if (opened) {
    int c = in.getc();
    // The test looks at the byte that would begin a line: the conversion ends at a line start
    // where the file has ended or holds a byte 26.
    while (c != -1 && c != Ctrl_z) {
      if (stored >= Max_lines) {
        result = 0;
        Trunc = 1;
        break;
      }
      std::unique_ptr<Hex_line> block = alloc_line();
      if (!block) {
        result = 0;
        Trunc = 1;
        break;
      }
      char* t = block->data();
      // Past the end of the file an entry reads as the byte 0 would: 00 and '.'.
      for (int k = 0; k < Bytes_per_line; ++k) {
        const auto v = static_cast<size_t>(c < 0 ? 0 : c);
        if (c >= 0) editor->data.push_back(static_cast<uint8_t>(c));
        // Four bytes at a time: the fourth is overwritten by the next entry or by the blanks.
        std::memcpy(t + Entry_cols * k, Tables.hex[v].data(), 4);
        t[Char_col + k] = Tables.chr[v];
        c = in.getc();
      }
      t[Gap_col] = t[Gap_col + 1] = ' ';
      editor->bytes += Bytes_per_line;
      if (c != -1 && c != Ctrl_z) t[Tail_col] = t[Tail_col + 1] = ' ';
      editor->text[static_cast<size_t>(stored++)] = std::move(block);
    }
    in.close();
    Last_read.stopped = in.stopped();
    Last_read.bytes_read = in.bytes_read();
  }
  // The empty document holds one empty line; when even that block cannot be had, the document
  // holds none and counts as not loaded, so nothing reads a line that is not there.
  if (stored == 0) {
    if (auto block = alloc_line()) {
      editor->text[0] = std::move(block);
      stored = 1;
    }
  }
  editor->lines = static_cast<int16_t>(stored);
  return result;
}

}  // namespace bt
