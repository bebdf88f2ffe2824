// File-to-hex conversion: 13 bytes a line, at most 5999 lines. The document keeps the bytes; the
// lines' text is made from them when the screen, the export or the printout asks for it.
#include "document/convert.h"

#include <cerrno>

#include "platform/files/files.h"

namespace bt {

int16_t Trunc = 0;
bool Whole = false;
size_t Whole_block_size = Block_file::Default_block_size;
uint64_t Whole_keep_limit = Block_file::Default_keep_limit;

namespace {
constexpr int Ctrl_z = 26;
// What a whole document of input that cannot seek reads at once before the first screen: more
// than a screen's lines.
constexpr uint64_t First_read = 4096;

// The document of the whole file: nothing is read but what the first screen needs.
int16_t read_whole(Editor_rec* editor) {
  Line_store& store = editor->text;
  auto file = std::make_shared<Block_file>(Whole_block_size, Whole_keep_limit);
  const bool opened = editor->name == Stdin_name ? file->open_fd(0, Stdin_title) : file->open(editor->name);
  if (!opened) {
    Last_read.open_error = errno != 0 ? errno : EIO;
    doc_make_empty(editor);
    return 1;
  }
  store.whole = std::move(file);
  editor->lines = 1;
  doc_need(editor, First_read);
  const uint64_t size = store.whole->size();
  editor->bytes = static_cast<int64_t>(size);
  editor->lines = size == 0 ? 1 : static_cast<int64_t>((size + Bytes_per_line - 1) / Bytes_per_line);
  Last_read.stopped = store.whole->stopped();
  Last_read.bytes_read = size;
  return 1;
}
}  // namespace

Read_outcome Last_read;

void itoh(int16_t value, char* out) {
  const char* pair = hex_pair(value < 0 ? 0 : static_cast<uint8_t>(value & 0xFF));
  out[0] = pair[0];
  out[1] = pair[1];
  out[2] = '\0';
}

void convert_reset() {
  Trunc = 0;
  Whole = false;
  Whole_block_size = Block_file::Default_block_size;
  Whole_keep_limit = Block_file::Default_keep_limit;
  Last_read = Read_outcome{};
}

namespace {

// Reads the file straight into data, in the reader's blocks, up to Max_bytes. The test looks at
// the byte that would begin a line: the conversion ends at a line start where the file has ended
// or holds a byte 26 (ended), and the bytes before it are kept.
size_t read_lines(Byte_reader& in, uint8_t* data, bool& ended) {
  size_t held = 0;
  while (held < static_cast<size_t>(Max_bytes)) {
    const size_t got = in.read(data + held, Max_bytes - held);
    if (got == 0) {
      ended = true;
      return held;
    }
    const size_t end = held + got;
    for (size_t start = (held + Bytes_per_line - 1) / Bytes_per_line * Bytes_per_line; start < end;
         start += Bytes_per_line)
      if (data[start] == Ctrl_z) {
        ended = true;
        return start;
      }
    held = end;
  }
  return held;
}

}  // namespace

int16_t read_file(Editor_rec* editor, size_t read_size) {
  int16_t result = 1;
  Trunc = 0;
  editor->lines = editor->line = editor->col = 0;
  editor->bytes = 0;
  Line_store& store = editor->text;
  store.bytes.clear();
  store.cut = false;
  store.trimmed.clear();
  store.whole.reset();
  store.kept_told = false;
  Last_read = Read_outcome{};
  if (Whole && !editor->name.empty()) return read_whole(editor);
  // The room for the bytes is taken by create_edit; without it there is no document to fill.
  if (store.bytes.capacity() < static_cast<size_t>(Max_bytes)) return result;

  int stored = 0;
  Byte_reader in(read_size);
  const bool named = !editor->name.empty();
  const bool opened =
      named && (editor->name == Stdin_name ? in.open_fd(0, Stdin_title) : in.open(editor->name));
  if (named && !opened) Last_read.open_error = errno != 0 ? errno : EIO;
  if (opened) {
    store.bytes.resize(Max_bytes);  // room taken by create_edit: nothing allocated or written
    bool ended = false;
    const size_t held = read_lines(in, store.bytes.data(), ended);
    // Every line is full: a byte more that would begin a line means the file did not fit.
    uint8_t next = 0;
    if (!ended && in.read(&next, 1) == 1 && next != Ctrl_z) {
      result = 0;
      Trunc = 1;
      store.cut = true;
    }
    store.bytes.resize(held);
    stored = static_cast<int>((held + Bytes_per_line - 1) / Bytes_per_line);
    editor->bytes = stored * Bytes_per_line;
    in.close();
    Last_read.stopped = in.stopped();
    Last_read.bytes_read = in.bytes_read();
  }
  if (stored == 0) doc_make_empty(editor);
  editor->lines = stored == 0 ? 1 : stored;
  return result;
}

}  // namespace bt
