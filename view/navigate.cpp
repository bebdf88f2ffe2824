// Cursor movement over the hex part of the dump, vertical scrolling, and the trimming of the
// line the cursor leaves vertically.
#include "view/navigate.h"

#include <algorithm>
#include <cstring>

#include "document/line_layout.h"
#include "platform/kit/event.h"
#include "platform/kit/keys.h"
#include "view/display.h"
#include "view/inspector.h"
#include "view/pointer.h"

namespace bt {

namespace {

// The row count that paging uses. It is a plain difference, while the width in check_cstart adds 1
// because max_col is itself a usable column.
int16_t rows_of(const Editor_rec* e) { return static_cast<int16_t>(e->max_row - e->min_row); }

// A tab reaches to the next tab stop: at column 5 with tab_size 4 it is 4 - 5 % 4 = 3 wide and
// ends at column 8. A tab_size of 0 or less counts as 1, which keeps the remainder defined.
int char_width(char ch, int v, int tab_size) {
  if (ch != '\t') return 1;
  const int t = tab_size > 0 ? tab_size : 1;
  return t - v % t;
}

// Steps shared by move_up and move_down: the column to keep, and the trim of the line left.
int16_t begin_vertical(Editor_rec* e, const Window* win) {
  trim_line(e, e->line);
  // Relative to the window's left edge, so end_vertical must add left_col again; vis_to_phys does
  // that.
  return static_cast<int16_t>(win->csr_x - e->min_col);
}

// Call it only after editor->line is final, because the column is worked out on the text of the
// new line. The clamp keeps a column beyond the hex part from getting into col.
void end_vertical(Editor_rec* e, int16_t vcol) {
  e->col = std::clamp<int16_t>(vis_to_phys(vcol, e), 0, Last_hex_col);
}
}  // namespace

// Counts characters until their widths reach target. With tab_size 4, a leading tab gives 1 for
// targets 1 to 4. Where the text or View_cols ends first, each column still missing counts as one
// character: "ab" with target 5 gives 2 + 3 = 5.
int16_t text_vis_to_phys(const char* text, int target, int16_t tab_size) {
  int v = 0, count = 0;
  for (const char* p = text; *p != '\0' && v < View_cols; ++p) {
    v += char_width(*p, v, tab_size);
    ++count;
    if (v >= target) return static_cast<int16_t>(count);
  }
  return static_cast<int16_t>(count + (target - v));
}

int16_t vis_to_phys(int16_t vcol, Editor_rec* editor) {
  // The walk tests the target only after counting a character, so it would turn target 0 into 1 on
  // a line that has text.
  if (vcol == 0) return editor->left_col;
  return text_vis_to_phys(line_text(editor, editor->line).c_str(), editor->left_col + vcol, editor->tab_size);
}

// Returns the redraw flags for the caller to merge and draws nothing itself.
int16_t move_up(Editor_rec* editor, Window* win, int16_t key) {
  const int16_t rows = rows_of(editor);
  const int16_t vcol = begin_vertical(editor, win);
  int16_t result = 0;
  switch (key) {
    case KEY_UP:
      if (editor->line > 0) {
        --editor->line;
        if (editor->top_line > editor->line) {
          --editor->top_line;
          result = Redraw_rows;
        }
      }
      break;
    case KEY_PGUP:
      if (editor->top_line - rows > 0) {
        editor->top_line -= rows;
        editor->line -= rows;
      } else {
        editor->line = editor->top_line = 0;
      }
      result = Redraw_rows;
      break;
    case KEY_CTRL_PGUP:
      editor->line = editor->top_line = 0;
      result = Redraw_rows;
      break;
    default: break;
  }
  end_vertical(editor, vcol);
  return result;
}

int16_t move_down(Editor_rec* editor, Window* win, int16_t key) {
  const int16_t rows = rows_of(editor);
  const int16_t vcol = begin_vertical(editor, win);
  const int64_t n = editor->lines;
  int16_t result = 0;
  auto to_end = [&] {
    editor->top_line = n >= rows ? n - rows : 0;
    editor->line = n - 1;
    result = Redraw_rows;
  };
  switch (key) {
    case KEY_DOWN:
      // Inside the window only the cursor moves; on the bottom row the window scrolls with it, as
      // long as a line remains below.
      if (editor->line < n - 1 && editor->line < editor->top_line + rows - 1) {
        ++editor->line;
      } else if (editor->top_line + rows < n) {
        ++editor->line;
        ++editor->top_line;
        result = Redraw_rows;
      }
      break;
    case KEY_PGDN:
      // Pages only if a line remains beyond the next page. With 100 lines and 20 rows, top 59 goes
      // to 79, but top 60 goes to the end, with the cursor on the last line.
      if (editor->top_line + 2 * rows < n) {
        editor->top_line += rows;
        editor->line += rows;
        result = Redraw_rows;
      } else {
        to_end();
      }
      break;
    case KEY_CTRL_PGDN: to_end(); break;
    default: break;
  }
  end_vertical(editor, vcol);
  return result;
}

void move_left(Editor_rec* editor) {
  if (editor->col > 0) --editor->col;
}

void move_right(Editor_rec* editor) {
  if (editor->col < Last_hex_col) ++editor->col;
}

// Scrolls sideways by the least amount that brings the cursor back into view, so it has to run
// after the cursor has moved and before the drawing.
void check_cstart(Editor_rec* editor) {
  const int w = editor->max_col - editor->min_col + 1;
  const int x = editor_xpos(editor);
  if (x - editor->left_col > w) {
    editor->left_col = static_cast<int16_t>(x - w);
    editor->redraw = Redraw_rows;
  } else if (editor->left_col > x) {
    editor->left_col = static_cast<int16_t>(x);
    editor->redraw = Redraw_rows;
  }
}

namespace {

// The request for input comes before the move because move_down compares against editor->lines.
// With top_line 0 and 20 rows it asks for 41 lines and a byte, enough for the page-down test 40 <
// lines.
void apply_key(Editor_rec* editor, Window* win, int16_t key) {
  const int16_t rows = rows_of(editor);
  // Input read only as far as it is needed: enough lines for the move, all for the last line.
  if (key == KEY_CTRL_PGDN)
    doc_need(editor, UINT64_MAX);
  else if (key == KEY_DOWN || key == KEY_PGDN)
    doc_need(editor, static_cast<uint64_t>(editor->top_line + 2 * rows + 1) * Bytes_per_line + 1);
  switch (key) {
    case KEY_HOME: editor->col = 0; break;
    case KEY_UP:
    case KEY_PGUP:
    case KEY_CTRL_PGUP: editor->redraw |= move_up(editor, win, key); break;
    case KEY_LEFT: move_left(editor); break;
    case KEY_RIGHT: move_right(editor); break;
    case KEY_END: editor->col = Last_hex_col; break;
    case KEY_DOWN:
    case KEY_PGDN:
    case KEY_CTRL_PGDN: editor->redraw |= move_down(editor, win, key); break;
    case KEY_CTRL_END: editor->line = std::min<int64_t>(editor->top_line + rows, editor->lines) - 1; break;
    case KEY_CTRL_HOME:
      editor->line = editor->top_line;
      editor->col = 0;
      break;
    default: break;
  }
}

}  // namespace

// A full redraw still pending (a new document not drawn yet, as after a cancelled open) is kept
// when a vertical key asks for none: the rows would otherwise go on showing the old document.
void editor_event(Editor_rec* editor, Window* win) {
  if (!doc_loaded(editor)) return;  // no document after a failed re-creation: nothing to move or draw
  if (Event.type == 0) apply_key(editor, win, Event.key);
  if (Event.type == 1) {
    const Mouse_report& m = Event.mouse;
    if (const int step = wheel_step(m); step != 0) {
      // Each step acts as an arrow key. The window's csr_x does not change within the loop, so the
      // steps all aim for the same column.
      for (int i = 0; i < Wheel_lines; ++i) apply_key(editor, win, step < 0 ? KEY_UP : KEY_DOWN);
    } else if (left_click(m) && !inspector_covers(m.x, m.y)) {
      if (const int64_t at = byte_at_cell(editor, win, m.x, m.y); at >= 0) {
        goto_byte(editor, win, static_cast<uint64_t>(at));  // trims the line left, as Up and Down do
        // goto_byte does its own sideways check and drawing.
        return;
      }
    }
  }
  check_cstart(editor);
  display_editor(editor, win);
}

// An offset whose line is not among editor->lines leaves the cursor and the screen as they are.
void goto_byte(Editor_rec* editor, Window* win, uint64_t offset) {
  if (!doc_loaded(editor) || offset / Bytes_per_line >= static_cast<uint64_t>(editor->lines)) return;
  const auto target = static_cast<int64_t>(offset / Bytes_per_line);
  const int16_t rows = rows_of(editor);
  // Must precede the change of editor->line, since it is the old line that gets trimmed; a move
  // within one line trims nothing.
  if (target != editor->line) trim_line(editor, editor->line);
  if (target < editor->top_line || target >= editor->top_line + rows) {
    // The target becomes the top row unless that would leave rows empty at the end: with 100 lines
    // and 20 rows, target 95 gives top 80. The outer max covers documents shorter than the window.
    editor->top_line = std::max<int64_t>(0, std::min<int64_t>(target, editor->lines - rows));
    editor->redraw = 8;
  }
  editor->line = target;
  // The remainder is taken first: byte 3 of its line lands on column 3 * Entry_cols, the start of
  // its entry.
  editor->col = static_cast<int16_t>(offset % Bytes_per_line * Entry_cols);
  check_cstart(editor);
  display_editor(editor, win);
}

}  // namespace bt
