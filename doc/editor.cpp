// The document record and its line store.
#include "doc/editor.h"

#include <new>

namespace bt {

Editor_rec Editor;
std::string Path;
std::string Filename;
std::string Fullname;
int16_t Trunc = 0;
int Doc_alloc_fail_after = -1;

namespace {
// Counts down the test seam; true when this allocation is to fail.
bool alloc_refused() {
  if (Doc_alloc_fail_after < 0) return false;
  // Zero is not counted down, so 2 lets two allocations through and refuses each one after.
  if (Doc_alloc_fail_after == 0) return true;
  --Doc_alloc_fail_after;
  return false;
}
}  // namespace

std::unique_ptr<Hex_line> alloc_line() {
  if (alloc_refused()) return nullptr;
  try {
    return std::make_unique<Hex_line>();  // value-initialised: zero-filled
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

int16_t create_edit(Editor_rec* editor, const Window* win) {
  *editor = Editor_rec{};
  if (alloc_refused()) return 0;
  try {
    editor->text.resize(Text_entries);
  } catch (const std::bad_alloc&) {
    *editor = Editor_rec{};
    return 0;
  }
  const int b = (win->flags & WN_BORDER) ? 1 : 0;
  editor->min_row = 0;
  // Highest row counted from 0 inside the border: y1 = 2 and y2 = 22 with a border give 18.
  editor->max_row = static_cast<int16_t>((win->y2 - win->y1) - 2 * b);
  editor->min_col = 0;
  editor->max_col = static_cast<int16_t>((win->x2 - win->x1) - 2 * b - 1);
  editor->left_col = 0;
  editor->top_line = 0;
  editor->width = static_cast<int16_t>(editor->max_col - editor->min_col + 1);
  editor->status_att = 112;
  editor->redraw = 8;
  editor->tab_size = 2;
  return 1;
}

void destroy_edit(Editor_rec* editor) {
  for (int i = 0; i < editor->lines && i < static_cast<int>(editor->text.size()); ++i) editor->text[i].reset();
  // The swap releases the table's memory too, which clear() would keep. The line count stays, so
  // doc_loaded must compare it with the table's size.
  std::vector<std::unique_ptr<Hex_line>>().swap(editor->text);
}

char* line_text(Editor_rec* editor, int i) { return editor->text[static_cast<size_t>(i)]->data(); }

bool doc_loaded(const Editor_rec* editor) {
  return editor->lines >= 1 && static_cast<size_t>(editor->lines) <= editor->text.size() && editor->text[0] != nullptr;
}

}  // namespace bt
