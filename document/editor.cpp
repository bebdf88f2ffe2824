// The document record and its line store.
#include "document/editor.h"

#include "platform/terminal/palette.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace bt {

namespace {

// The slabs behind Hex_line. Freed blocks go on a free list (the link stored in the block's own
// bytes); when the last block of the program is given back, the slabs are too. Sanitizer builds
// take every block from the heap, so that an overrun of one is still caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool Use_slabs = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool Use_slabs = false;
#else
constexpr bool Use_slabs = true;
#endif
#else
constexpr bool Use_slabs = true;
#endif
constexpr size_t Slab_blocks = 512;

struct Line_slabs {
  std::vector<std::unique_ptr<char[]>> slabs;
  char* free_list = nullptr;
  size_t carved = Slab_blocks;  // blocks handed out of the newest slab
  size_t live = 0;
};
// Defined before Editor, so that it is destroyed after it: a process that ends with a document
// still loaded (the abort answer of the device-error prompt) gives its lines back into a live pool.
Line_slabs Slabs;
Line_slabs& line_slabs() { return Slabs; }

}  // namespace

Editor_rec Editor;
std::string Path;
std::string Filename;
std::string Fullname;
int Doc_alloc_fail_after = -1;

void* Hex_line::operator new(size_t size) {
  if (!Use_slabs || size != sizeof(Hex_line)) return ::operator new(size);
  Line_slabs& s = line_slabs();
  char* p;
  if (s.free_list) {
    p = s.free_list;
    std::memcpy(&s.free_list, p, sizeof(char*));
  } else {
    if (s.carved == Slab_blocks) {
      s.slabs.push_back(std::make_unique_for_overwrite<char[]>(Slab_blocks * sizeof(Hex_line)));
      s.carved = 0;
    }
    p = s.slabs.back().get() + s.carved++ * sizeof(Hex_line);
  }
  ++s.live;
  return p;
}

void Hex_line::operator delete(void* p) noexcept {
  if (!p) return;
  if (!Use_slabs) return ::operator delete(p);
  Line_slabs& s = line_slabs();
  std::memcpy(p, &s.free_list, sizeof(char*));
  s.free_list = static_cast<char*>(p);
  if (--s.live == 0) {
    s.slabs.clear();
    s.free_list = nullptr;
    s.carved = Slab_blocks;
  }
}

namespace {
// Counts down the test seam; true when this allocation is to fail.
bool alloc_refused() {
  if (Doc_alloc_fail_after < 0) return false;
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
  editor->max_row = static_cast<int16_t>((win->y2 - win->y1) - 2 * b);
  editor->min_col = 0;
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
  for (int i = 0; i < editor->lines && i < static_cast<int>(editor->text.size()); ++i)
    editor->text[i].reset();
  std::vector<std::unique_ptr<Hex_line>>().swap(editor->text);
}

void strip_str(char* text) {
  size_t n = std::strlen(text);
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t')) text[--n] = '\0';
}

void trim_line(Editor_rec* editor, int i) { strip_str(line_text(editor, i)); }

char* line_text(Editor_rec* editor, int i) { return editor->text[static_cast<size_t>(i)]->data(); }

uint64_t doc_size(const Editor_rec* editor) { return editor->data.size(); }

size_t doc_read(const Editor_rec* editor, uint64_t off, uint8_t* out, size_t n) {
  if (off >= editor->data.size()) return 0;
  const size_t k = static_cast<size_t>(std::min<uint64_t>(n, editor->data.size() - off));
  std::memcpy(out, editor->data.data() + off, k);
  return k;
}

void editor_reset() {
  destroy_edit(&Editor);
  Editor = Editor_rec{};
  Path.clear();
  Filename.clear();
  Fullname.clear();
  Doc_alloc_fail_after = -1;
}

bool doc_loaded(const Editor_rec* editor) {
  return editor->lines >= 1 && static_cast<size_t>(editor->lines) <= editor->text.size() &&
         editor->text[0] != nullptr;
}

}  // namespace bt
