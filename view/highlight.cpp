// The mark on the character of the byte under the cursor, written straight to the screen.
#include "view/highlight.h"

#include "document/line_layout.h"
#include "platform/kit/screen.h"
#include "platform/kit/window.h"
#include "view/display.h"

namespace bt {

int16_t Hl_x = 0;
int16_t Hl_y = 0;
uint8_t Hl_ch = 0;
int16_t Hl_first = 1;

void highlight_reset() {
  Hl_x = Hl_y = 0;
  Hl_ch = 0;
  Hl_first = 1;
}

void highlight(Editor_rec* editor, Window* w) {
  if (Hl_first == 0) {
    // Put back what the cell shows now: after a redraw of the rows the remembered character may
    // belong to a line that is no longer in that row.
    w->csr_x = Hl_x;
    w->csr_y = Hl_y;
    pl_csr(w);
    write_color_char(Screen.at(Screen.cur_x, Screen.cur_y).ch, Hl_restore);
  }
  Hl_first = 0;
  const int c = editor_xpos(editor) - editor->left_col;
  Hl_y = static_cast<int16_t>(editor->line - editor->top_line + 1);
  Hl_x = static_cast<int16_t>(Char_col + byte_at_col(c));
  Hl_ch = Hl_x >= 0 && Hl_x < Line_size
              ? static_cast<uint8_t>(line_text(editor, editor->line)[static_cast<size_t>(Hl_x)])
              : 0;
  w->csr_x = Hl_x;
  w->csr_y = Hl_y;
  pl_csr(w);
  write_color_char(Hl_ch, Hl_att);
  w->csr_x = static_cast<int16_t>(c);
  w->csr_y = Hl_y;
  pl_csr(w);
}

}  // namespace bt
