// The byte under a screen cell: the window's inside, the line shown in that row, the column of
// the line's text (which holds no tabs: control bytes show as '.').
#include "view/pointer.h"

#include "document/line_layout.h"

namespace bt {

int64_t byte_at_cell(const Editor_rec* editor, const Window* win, int x, int y) {
  const int border = (win->flags & WN_BORDER) ? 1 : 0;
  const int row = y - win->y1 - border;  // row 0 is the status row
  const int cx = x - win->x1 - border;
  const int rows = editor->max_row - editor->min_row;
  if (row < 1 || row > rows || cx < 0 || cx >= editor->width) return -1;
  const int64_t line = editor->top_line + row - 1;
  if (line >= editor->lines) return -1;
  const int col = cx + editor->left_col;
  int byte = -1;
  if (col < Gap_col)
    byte = byte_at_col(col);
  else if (col >= Char_col && col < Char_col + Bytes_per_line)
    byte = col - Char_col;
  return byte < 0 ? -1 : line * Bytes_per_line + byte;
}

}  // namespace bt
