// The document record and its line store.
#include "document/editor.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/files/file_names.h"
#include "platform/files/files.h"
#include "platform/kit/palette.h"

namespace bt {

// Answers for the document's lines and bytes from one of two backings: the byte vector in memory
// or, when text.whole is set, a Block_file read on demand. No line text is stored; line_text
// builds it on each call and applies the recorded trims. create_edit comes first, since it takes
// the memory. doc_need and doc_shrink renew lines whenever they change the size, because
// doc_loaded compares that count with the one the bytes give.
Editor_rec Editor;
std::string Path;
std::string Filename;
std::string Fullname;

namespace {

// The lines the bytes make: 13 a line, the last one padded; the empty document has one line.
int64_t store_lines(const Line_store& s) {
  // Rounds up: 26 bytes give (26 + 12) / 13 = 2 lines, 27 give 3.
  const auto n = static_cast<int64_t>(s.whole ? s.whole->size() : s.bytes.size());
  return n == 0 ? 1 : (n + Bytes_per_line - 1) / Bytes_per_line;
}

}  // namespace

int16_t create_edit(Editor_rec* editor, const Window* win) {
  *editor = Editor_rec{};
  try {
    editor->text.bytes.reserve(Max_bytes);
  } catch (const std::bad_alloc&) {
    *editor = Editor_rec{};
    return 0;
  }
  const int b = (win->flags & WN_BORDER) ? 1 : 0;
  editor->min_row = 0;
  editor->max_row = static_cast<int16_t>((win->y2 - win->y1) - 2 * b);
  editor->min_col = 0;
  // With a border, x1 = 0 and x2 = 79, this is 79 - 2 - 1 = 76, and width becomes 77.
  editor->max_col = static_cast<int16_t>((win->x2 - win->x1) - 2 * b - 1);
  editor->left_col = 0;
  editor->top_line = 0;
  editor->width = static_cast<int16_t>(editor->max_col - editor->min_col + 1);
  editor->status_att = Att_message;
  editor->redraw = Redraw_rows;
  editor->tab_size = 2;
  return 1;
}

void destroy_edit(Editor_rec* editor) {
  editor->text.whole.reset();
  // The swap hands the room to a temporary that frees it; clear() would keep the capacity, as
  // doc_make_empty does on purpose for the next load.
  Byte_store().swap(editor->text.bytes);
  editor->text.trimmed.clear();
  editor->text.cut = false;
}

void doc_make_empty(Editor_rec* editor) {
  editor->text.whole.reset();
  editor->text.bytes.clear();
  editor->text.cut = false;
  editor->text.trimmed.clear();
  editor->lines = 1;
  editor->bytes = 0;
}

Line_text line_text(const Editor_rec* editor, int64_t i) {
  const Line_store& s = editor->text;
  const uint64_t first = static_cast<uint64_t>(i) * Bytes_per_line;
  if (s.whole) {
    if (i < 0) return Line_text{};
    uint8_t b[Bytes_per_line];
    // Bytes that are gone (the file shrank while shown) leave the line short or empty.
    const size_t n = s.whole->read(first, b, Bytes_per_line);
    if (n == 0) return Line_text{};
    const bool more =
        n == Bytes_per_line && (first + Bytes_per_line < s.whole->size() || !s.whole->complete());
    Line_text t = make_hex_line(b, n, more);
    if (s.trimmed.contains(i)) strip_str(t.chars.data());
    return t;
  }
  if (i < 0 || first >= s.bytes.size()) return Line_text{};
  const size_t n = std::min<size_t>(Bytes_per_line, s.bytes.size() - first);
  const bool more = first + Bytes_per_line < s.bytes.size() || s.cut;
  Line_text t = make_hex_line(s.bytes.data() + first, n, more);
  // This also takes blanks that are file bytes: a line whose last byte is 0x20 loses that
  // character too, while its hex digits stay.
  if (s.trimmed.contains(i)) strip_str(t.chars.data());
  return t;
}

void strip_str(char* text) {
  size_t n = std::strlen(text);
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t')) text[--n] = '\0';
}

// A trim that finds no memory to be remembered is lost: the screen shows the line the same, and
// the export and the printout keep its blanks.
void trim_line(Editor_rec* editor, int64_t i) { editor->text.trimmed.insert(i); }

uint64_t doc_size(const Editor_rec* editor) {
  return editor->text.whole ? editor->text.whole->size() : editor->text.bytes.size();
}

size_t doc_read(const Editor_rec* editor, uint64_t off, uint8_t* out, size_t n) {
  if (editor->text.whole) return editor->text.whole->read(off, out, n);
  const Byte_store& b = editor->text.bytes;
  if (off >= b.size()) return 0;
  const size_t k = static_cast<size_t>(std::min<uint64_t>(n, b.size() - off));
  std::memcpy(out, b.data() + off, k);
  return k;
}

int doc_reopen(const Editor_rec* editor) {
  return editor->text.whole ? editor->text.whole->reopen() : -1;  // else the bytes are in memory
}

void editor_reset() {
  destroy_edit(&Editor);
  Editor = Editor_rec{};
  Path.clear();
  Filename.clear();
  Fullname.clear();
}

void doc_need(Editor_rec* editor, uint64_t end) {
  Block_file* w = editor->text.whole.get();
  if (w == nullptr || w->complete()) return;
  w->need(end);
  // The input may end before the requested end, so both counts come from the size reached.
  editor->lines = store_lines(editor->text);
  editor->bytes = static_cast<int64_t>(w->size());
}

bool doc_shrink(Editor_rec* editor, uint64_t now) {
  Block_file* w = editor->text.whole.get();
  if (w == nullptr || now >= w->size()) return false;
  w->shrink_to(now);
  if (w->size() != now) return false;  // kept input does not shrink
  editor->lines = store_lines(editor->text);
  editor->bytes = static_cast<int64_t>(now);
  editor->line = std::min(editor->line, editor->lines - 1);
  editor->top_line = std::min(editor->top_line, editor->line);
  editor->redraw = Redraw_rows;
  return true;
}

std::string doc_kept_note(const Editor_rec* editor) {
  const Block_file* w = editor->text.whole.get();
  if (w == nullptr) return {};
  if (w->keep_error() != 0)
    return with_name("", w->name(),
                     ": only the first " + std::to_string(w->size()) +
                         " bytes are kept: " + open_failure_reason(w->keep_error()));
  if (w->hit_limit()) return with_name("", w->name(), ": only the first 1 GiB is kept");
  return {};
}

bool doc_loaded(const Editor_rec* editor) {
  return editor->lines >= 1 && editor->lines == store_lines(editor->text);
}

}  // namespace bt
