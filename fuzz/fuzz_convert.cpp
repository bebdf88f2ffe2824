// The conversion of arbitrary file contents: every line has the hex-line layout, its hex part
// read back gives the file's bytes, and the conversion stops where a line would begin at the end
// of the file or at a byte 26.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "app/shell.h"
#include "document/convert.h"
#include "document/editor.h"
#include "fuzz/fuzz_support.h"
#include "platform/kit/window.h"

using namespace bt;

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void check_line(const Line_text& t, const uint8_t* data, size_t size, size_t first, bool last, int i) {
  const std::string where = "line " + std::to_string(i) + ": ";
  const size_t len = t.size();
  if (len != (last ? 53u : 55u)) fuzz::fail(where + "length " + std::to_string(len));
  for (int k = 0; k < Bytes_per_line; ++k) {
    const size_t off = first + static_cast<size_t>(k);
    const int want = off < size ? data[off] : 0;  // past the end: 00 and '.'
    const int hi = hex_value(t[3 * k]), lo = hex_value(t[3 * k + 1]);
    if (hi < 0 || lo < 0 || hi * 16 + lo != want) fuzz::fail(where + "hex entry " + std::to_string(k));
    if (k < Bytes_per_line - 1 && t[3 * k + 2] != ',')
      fuzz::fail(where + "no comma after entry " + std::to_string(k));
    const char ch = want < 32 ? '.' : static_cast<char>(want);
    if (t[40 + k] != ch) fuzz::fail(where + "character of entry " + std::to_string(k));
  }
  if (t[38] != ' ' || t[39] != ' ') fuzz::fail(where + "no blanks before the characters");
  if (!last && (t[53] != ' ' || t[54] != ' ')) fuzz::fail(where + "no trailing blanks");
  for (size_t p = len; p < static_cast<size_t>(Line_size); ++p)
    if (t[p] != '\0') fuzz::fail(where + "byte after the text is not zero");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::setup_screen();
  static const std::string path = fuzz::scratch_dir() + "/input.bin";
  fuzz::write_file(path, data, size);

  destroy_edit(&Editor);
  if (!create_edit(&Editor, &Editor_win)) fuzz::fail("no document");
  // A cursor left elsewhere, so that the check below sees the conversion put it at the start.
  Editor.line = 3;
  Editor.col = 7;
  Editor.name = path;
  const int16_t result = read_file(&Editor);

  // Where the conversion must stop: the first line start at the end of the file or at a byte 26.
  size_t want_lines = 0;
  while (want_lines * Bytes_per_line < size && data[want_lines * Bytes_per_line] != 26) ++want_lines;
  const bool cut = want_lines > static_cast<size_t>(Max_lines);
  if (cut) want_lines = Max_lines;
  if (result != (cut ? 0 : 1) || Trunc != (cut ? 1 : 0)) fuzz::fail("result or Trunc");

  if (want_lines == 0) {
    if (Editor.lines != 1 || Editor.bytes != 0) fuzz::fail("empty document");
    for (const char c : line_text(&Editor, 0).chars)
      if (c != '\0') fuzz::fail("empty line not zero-filled");
  } else {
    if (Editor.lines != static_cast<int>(want_lines))
      fuzz::fail("line count " + std::to_string(Editor.lines));
    if (Editor.bytes != static_cast<int32_t>(want_lines * Bytes_per_line)) fuzz::fail("byte count");
    for (int i = 0; i < Editor.lines; ++i) {
      // The last line has no trailing blanks unless the conversion was cut after it.
      const bool last = i == Editor.lines - 1 && !cut;
      check_line(line_text(&Editor, i), data, size, static_cast<size_t>(i) * Bytes_per_line, last, i);
    }
  }
  // The document holds the file's bytes up to where the conversion stopped, and no padding.
  const size_t held = std::min(size, want_lines * Bytes_per_line);
  std::vector<uint8_t> got(held + 1);
  if (doc_size(&Editor) != held || doc_read(&Editor, 0, got.data(), got.size()) != held ||
      (held > 0 && std::memcmp(got.data(), data, held) != 0))
    fuzz::fail("bytes held");
  if (Editor.line != 0 || Editor.col != 0) fuzz::fail("cursor not at the start");
  return 0;
}
