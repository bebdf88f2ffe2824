// The file dialog's drawing: the directory, the name field, the list of directories and files,
// a notice, the count and the Ok and Cancel buttons.
#include "platform/widgets/dialog_draw.h"

#include <algorithm>
#include <string_view>

#include "platform/files/file_names.h"
#include "platform/kit/screen.h"
#include "platform/kit/text_cells.h"

namespace bt {

namespace {

// Rows and columns inside the window.
constexpr int Row_dir = 0, Row_name = 1, List_row0 = 3, Row_notice = 15, Row_buttons = 16;
constexpr int Label_col = 1, Field_col = 7;
constexpr int List_col = 1, List_w = 50, Name_w = 42;
constexpr int Notice_col = 1, Notice_w = 50, Count_col = 39, Count_w = 12;
constexpr int Ok_col = 16, Cancel_col = 26;

constexpr uint8_t Att_body = Dialog_att;
constexpr uint8_t Att_field = Att_viewer;      // yellow on blue, as the viewer
constexpr uint8_t Att_focus = Att_background;  // bright white on red, as the background
constexpr uint8_t Att_notice = Att_highlight;  // red on cyan, as the highlight
constexpr const char* More_right = "\u00BB";   // the text goes on to the right
constexpr const char* More_left = "\u00AB";    // the text began further left

constexpr const char* Dir_label = "Dir:";
constexpr const char* Name_label = "Name:";
constexpr const char* Dir_tag = "<DIR>";
constexpr const char* Ok_text = "[ Ok ]";
constexpr const char* Cancel_text = "[ Cancel ]";

// Text cut or padded to exactly width cells; a cut is marked in the last cell.
std::string fit(std::string_view s, int width) {
  const auto w = static_cast<size_t>(width);
  std::string out;
  if (text_cells(s) > w) {
    out = text_head(s, w - 1);
    out.append(w - 1 - text_cells(out), ' ');
    out += More_right;
    return out;
  }
  out = s;
  out.append(w - text_cells(out), ' ');
  return out;
}

// Like fit, but a long text keeps its end (where a path names the directory itself).
std::string fit_tail(std::string_view s, int width) {
  const auto w = static_cast<size_t>(width);
  if (text_cells(s) <= w) return fit(s, width);
  return fit(More_left + std::string(text_tail(s, w - 1)), width);
}

// The text with its first cell (two, for a wide character) shown as a mark.
std::string mark_start(const std::string& s, const char* mark) {
  if (s.empty()) return s;
  const std::string_view first = text_head(s, 1);
  if (first.empty()) return mark + std::string(" ") + std::string(text_tail(s, text_cells(s) - 2));
  return mark + s.substr(first.size());
}

void put(Window& w, int col, int row, const std::string& text, uint8_t att) {
  w.att = att;
  wn_text(col, row, text, &w);
}

}  // namespace

void draw_dialog(Dialog& d, Window& w) {
  w.att = Att_body;
  wn_clear(&w);
  put(w, Label_col, Row_dir, Dir_label, Att_body);
  put(w, Field_col, Row_dir, fit_tail(display_name(d.dir), Field_w), Att_body);
  put(w, Label_col, Row_name, Name_label, Att_body);
  d.scroll_field();
  std::string shown = display_name(d.field.substr(d.fscroll));
  if (d.fscroll > 0) shown = mark_start(shown, More_left);
  put(w, Field_col, Row_name, fit(shown, Field_w), d.focus == Focus::field ? Att_focus : Att_field);

  for (int r = 0; r < List_rows; ++r) {
    const int i = d.top + r;
    if (i >= static_cast<int>(d.entries.size())) break;
    const Dir_entry& e = d.entries[static_cast<size_t>(i)];
    std::string row = " " + fit(display_name(e.name), Name_w) + "  " + (e.is_dir ? Dir_tag : "     ");
    const uint8_t att = i != d.sel ? Att_body : d.focus == Focus::list ? Att_focus : Att_field;
    put(w, List_col, List_row0 + r, fit(row, List_w), att);
  }

  if (!d.notice.empty()) put(w, Notice_col, Row_notice, fit(d.notice, Notice_w), Att_notice);
  if (!d.entries.empty()) {
    const std::string count = std::to_string(d.sel + 1) + "/" + std::to_string(d.entries.size());
    put(w, Count_col, Row_buttons,
        std::string(Count_w - std::min<size_t>(Count_w, count.size()), ' ') + count, Att_body);
  }
  put(w, Ok_col, Row_buttons, Ok_text, d.focus == Focus::ok ? Att_focus : Att_body);
  put(w, Cancel_col, Row_buttons, Cancel_text, d.focus == Focus::cancel ? Att_focus : Att_body);

  if (d.focus == Focus::field) {
    // As many cells as the name shows before the edit position, in whatever locale.
    w.csr_x = static_cast<int16_t>(Field_col + name_cells(d.field.substr(d.fscroll, d.fpos - d.fscroll)));
    w.csr_y = Row_name;
    pl_csr(&w);
  } else {
    Screen.set_cursor(Screen.cur_x, Screen.cur_y, false);
  }
}

int list_row_at(const Window& w, int x, int y) {
  const int border = (w.flags & WN_BORDER) ? 1 : 0;
  const int col = x - w.x1 - border, row = y - w.y1 - border - List_row0;
  return col >= List_col && col < List_col + List_w && row >= 0 && row < List_rows ? row : -1;
}

}  // namespace bt
