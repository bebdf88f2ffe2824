// Drawing the document into the viewer window: text rows on request, then the status row, the
// highlight and the cursor on every call.
#include "view/display.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "document/convert.h"
#include "document/line_layout.h"
#include "view/highlight.h"

namespace bt {

// One row buffer shared by all text rows: display refills it for each line, so its contents last
// only until the next row is drawn.
std::array<char, Edit_st_size> Edit_st{};

namespace {
constexpr const char* Status_fmt = "%5d lines   Line:%-5d Col:%-5d char:%-5d%7d bytes";
// The field widths match the format above, with strings in place of the two counts, so both rows
// fill 58 columns when their values fit.
constexpr const char* Status_cut_fmt = "%5s lines   Line:%-5d Col:%-5d char:%-5d%7s bytes";
constexpr const char* Unknown_count = "?  ";
// Counts beyond these do not fit the row above; a whole file's row then takes this form.
constexpr int64_t Row_max_lines = 99999;
constexpr int64_t Row_max_bytes = 9999999;
// The two counts arrive already shortened to at most six characters, while the line number is
// printed in full.
constexpr const char* Status_wide_fmt = "%6s lines Line:%-11lld Col:%-2d char:%-2d %6s bytes";
constexpr int Status_cols = 58;

// Gives the columns from v to the next tab stop: with stops every 4, column 5 needs 3 and column 4
// a full 4. A size of zero or less counts as 1, which keeps the remainder from dividing by zero.
int tab_width(int v, int tab_size) {
  const int t = tab_size > 0 ? tab_size : 1;
  return t - v % t;
}
}  // namespace

// Up to 999999 the number is written in full. Beyond that the unit grows by thousands until fewer
// than 1000 of it remain, so 12345678 becomes 12.3M and 1999999 becomes 1.99M.
std::string short_count(uint64_t n) {
  if (n <= 999999) return std::to_string(n);
  static constexpr char Units[] = "kMGTPE";
  uint64_t unit = 1000;
  int u = 0;
  while (n / unit >= 1000 && Units[u + 1] != '\0') {
    unit *= 1000;
    ++u;
  }
  // Three significant digits, cut rather than rounded: a count is never shown larger than it is.
  const uint64_t whole = n / unit;
  // Dividing the remainder by a tenth or a hundredth of the unit yields the decimals. The
  // two-digit form needs its leading zero: 1050000 must read 1.05M, not 1.5M.
  char s[32];
  if (whole >= 100)
    std::snprintf(s, sizeof s, "%llu%c", static_cast<unsigned long long>(whole), Units[u]);
  else if (whole >= 10)
    std::snprintf(s, sizeof s, "%llu.%llu%c", static_cast<unsigned long long>(whole),
                  static_cast<unsigned long long>(n % unit / (unit / 10)), Units[u]);
  else
    std::snprintf(s, sizeof s, "%llu.%02llu%c", static_cast<unsigned long long>(whole),
                  static_cast<unsigned long long>(n % unit / (unit / 100)), Units[u]);
  return s;
}

// Here v counts screen columns and o the characters written. A tab becomes blanks up to its stop,
// so "a", tab, "b" with size 4 puts b in column 4. The out buffer must hold Edit_st_size
// characters; the last place is kept for the terminator.
void make_edit_st(const char* text, char* out, int16_t tab_size) {
  int v = 0;
  size_t o = 0;
  constexpr size_t Room = Edit_st_size - 1;
  for (const char* p = text; *p != '\0' && v < View_cols; ++p) {
    if (*p == '\t') {
      const int n = tab_width(v, tab_size);
      for (int i = 0; i < n && o < Room; ++i) out[o++] = ' ';
      v += n;
    } else if (o < Room) {
      out[o++] = *p;
      ++v;
    }
  }
  out[o] = '\0';
}

// Turns the cursor's index in the text into a zero-based screen column by adding up the widths
// before it. With tab size 2, index 2 of a tab followed by "ab" is column 2 + 1 = 3.
int16_t editor_xpos(Editor_rec* editor) {
  const Line_text t = line_text(editor, editor->line);
  int v = 0;
  // Positions past the end of the text count one column each; the block is zero-filled.
  for (int i = 0; i < editor->col && i < Line_size; ++i)
    v += t[static_cast<size_t>(i)] == '\t' ? tab_width(v, editor->tab_size) : 1;
  return static_cast<int16_t>(v);
}

void display(Editor_rec* editor, int16_t mode, Window* win) {
  if (mode != Redraw_rows) return;
  const int rows = editor->max_row - editor->min_row;
  int i = 0;
  for (; i < rows && editor->top_line + i < editor->lines; ++i) {
    Edit_st.fill('\0');
    make_edit_st(line_text(editor, editor->top_line + i).c_str(), Edit_st.data(), editor->tab_size);
    win->csr_x = 0;
    // Window row 0 belongs to the status row, so text row i goes one lower.
    win->csr_y = static_cast<int16_t>(i + 1);
    const size_t len = std::strlen(Edit_st.data());
    // Clamping to the length keeps the pointer inside the string: with 53 characters and left_col
    // 60 it points at the terminator, and the row comes out empty.
    const size_t from = std::min(len, static_cast<size_t>(std::max<int16_t>(0, editor->left_col)));
    wn_st_qty(Edit_st.data() + from, editor->width, win);
    // Clears what a longer line may have left in this row.
    wn_cleol(win);
  }
  // Rows below the last line are blanked, so nothing remains of an earlier, longer view: 10 lines
  // in 18 rows leave 8 to clear.
  for (; i < rows; ++i) {
    win->csr_x = 0;
    win->csr_y = static_cast<int16_t>(i + 1);
    wn_cleol(win);
  }
}

void display_editor(Editor_rec* editor, Window* win) {
  if (!doc_loaded(editor)) return;
  display(editor, editor->redraw, win);
  // The request is used up by one call. Later calls leave the text rows alone until redraw is set
  // again; without a document the return above keeps it pending.
  editor->redraw = 0;

  // The window's attribute is saved on the shared stack if there is room. When the stack is full,
  // the local copy restores it instead, and the pointer is not moved.
  const bool pushed = Stack_ptr < static_cast<int>(Stack.size());
  if (pushed) Stack[static_cast<size_t>(Stack_ptr++)] = win->att;
  const uint8_t own_att = win->att;
  win->att = static_cast<uint8_t>(editor->status_att & 0xFF);
  win->csr_x = win->csr_y = 0;
  const int x = editor_xpos(editor);
  // The cursor's column within the window, once the columns scrolled off to the left are taken
  // away.
  const int c = x - editor->left_col;
  if (Trunc == 0 && editor->lines <= Row_max_lines && editor->bytes <= Row_max_bytes) {
    wn_printf(win, Status_fmt, static_cast<int>(editor->lines), static_cast<int>(editor->line + 1), x + 1,
              byte_at_col(x) + 1, static_cast<int>(editor->bytes));
  } else if (Trunc == 0) {
    char row[128];
    std::snprintf(row, sizeof row, Status_wide_fmt, short_count(static_cast<uint64_t>(editor->lines)).c_str(),
                  static_cast<long long>(editor->line + 1), x + 1, byte_at_col(x) + 1,
                  short_count(static_cast<uint64_t>(editor->bytes)).c_str());
    // The wide form can come out shorter than the usual row, so it is padded to the same 58
    // columns.
    wn_printf(win, "%-*s", Status_cols, row);
  } else {
    // With Trunc set the totals show as question marks, while the cursor's own position is still
    // given.
    wn_printf(win, Status_cut_fmt, Unknown_count, static_cast<int>(editor->line + 1), x + 1,
              byte_at_col(x) + 1, Unknown_count);
  }
  wn_cleol(win);
  win->att = pushed ? static_cast<uint8_t>(Stack[static_cast<size_t>(--Stack_ptr)] & 0xFF) : own_att;

  // Comes after the text rows, which would otherwise paint over the highlight.
  highlight(editor, win);
  // Printing the status row has moved the window's cursor, so its final place is set last. The
  // added 1 skips the status row.
  win->csr_x = static_cast<int16_t>(c);
  win->csr_y = static_cast<int16_t>(editor->line - editor->top_line + 1);
  pl_csr(win);
}

}  // namespace bt
