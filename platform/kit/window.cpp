// Window operations of the kit, drawn into screen memory.
#include "platform/kit/window.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "platform/kit/palette.h"
#include "platform/kit/text_cells.h"

namespace bt {

// The size that wn_create clamps corners to, set by init_video. A window that already exists keeps
// its corners when these change.
int16_t V_cols = Scr_cols;
int16_t V_rows = Scr_rows;
std::array<uint16_t, 64> Stack{};
int Stack_ptr = 0;

// Resets only these globals: screen memory is left to screen_reset, and existing windows stay as
// they are.
void window_reset() {
  V_cols = Scr_cols;
  V_rows = Scr_rows;
  Stack.fill(0);
  Stack_ptr = 0;
}

namespace {

constexpr uint8_t Box_tl = 0xDA, Box_tr = 0xBF, Box_bl = 0xC0, Box_br = 0xD9, Box_h = 0xC4, Box_v = 0xB3;

int border_of(const Window* w) { return (w->flags & WN_BORDER) ? 1 : 0; }
int inner_x0(const Window* w) { return w->x1 + border_of(w); }
int inner_y0(const Window* w) { return w->y1 + border_of(w); }

void blank_inside(Window* w) {
  const int width = wn_inner_width(w), height = wn_inner_height(w);
  Screen.fill_area(inner_x0(w), inner_y0(w), width, height, ' ', w->att);
}

// Rows move from the top down, so each is read before it is overwritten. Within a row the cells go
// left to right: putting a wide character writes its second cell too, and put then leaves that
// cell alone when its own turn comes.
void scroll_up(Window* w) {
  const int width = wn_inner_width(w), height = wn_inner_height(w);
  for (int y = 1; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const Cell c = Screen.at(inner_x0(w) + x, inner_y0(w) + y);
      Screen.put(inner_x0(w) + x, inner_y0(w) + y - 1, c);
    }
  Screen.fill_area(inner_x0(w), inner_y0(w) + height - 1, width, 1, ' ', w->att);
}

}  // namespace

// With a border, columns 0 to 79 leave 78 inside. A bordered window one column wide would give -1,
// hence the floor of 0.
int wn_inner_width(const Window* w) { return std::max(0, w->x2 - w->x1 + 1 - 2 * border_of(w)); }
int wn_inner_height(const Window* w) { return std::max(0, w->y2 - w->y1 + 1 - 2 * border_of(w)); }

int wn_create(int x1, int y1, int x2, int y2, int border, int save, Window* w) {
  *w = Window{};
  // The first corner is clamped first because it is the lower bound for the second: with V_cols
  // 80, x1 = 90 and x2 = 100 both become 79, a window one column wide.
  x1 = std::clamp(x1, 0, V_cols - 1);
  x2 = std::clamp(x2, x1, V_cols - 1);
  y1 = std::clamp(y1, 0, V_rows - 1);
  y2 = std::clamp(y2, y1, V_rows - 1);
  try {
    // Taking the room here lets a lack of memory be reported as -1, before anything is drawn;
    // wn_set then fills it without growing it.
    if (save) w->under.reserve(static_cast<size_t>((x2 - x1 + 1) * (y2 - y1 + 1)));
  } catch (const std::bad_alloc&) {
    *w = Window{};
    return -1;
  }
  w->x1 = static_cast<int16_t>(x1);
  w->y1 = static_cast<int16_t>(y1);
  w->x2 = static_cast<int16_t>(x2);
  w->y2 = static_cast<int16_t>(y2);
  w->att = w->bdr_att = Att_blank;
  w->flags = WN_SCROLL | (border ? WN_BORDER : 0) | (save ? WN_SAVE : 0);
  w->created = true;
  return 0;
}

void wn_set(Window* w) {
  if (!w->created) return;
  // Only when the window is not yet shown: a second wn_set would otherwise save the window's own
  // cells as what lies under it.
  if ((w->flags & WN_SAVE) && !w->shown) {
    w->under.clear();
    for (int y = w->y1; y <= w->y2; ++y) {
      const Cell* row = &Screen.at(w->x1, y);
      w->under.insert(w->under.end(), row, row + (w->x2 - w->x1 + 1));
    }
  }
  // Must precede wn_border, which draws nothing for a window that is not shown.
  w->shown = true;
  blank_inside(w);
  w->csr_x = w->csr_y = 0;
  wn_border(w);
}

void wn_destroy(Window* w) {
  // Puts the cells back in the order wn_set saved them, whatever was drawn there since, so
  // overlapping windows must be destroyed in reverse order of showing.
  if (w->shown && (w->flags & WN_SAVE) && !w->under.empty()) {
    size_t i = 0;
    for (int y = w->y1; y <= w->y2; ++y)
      for (int x = w->x1; x <= w->x2; ++x, ++i) Screen.put(x, y, w->under[i]);
  }
  *w = Window{};
}

void wn_clear(Window* w) {
  if (!w->shown) return;
  blank_inside(w);
  w->csr_x = w->csr_y = 0;
}

void wn_border(Window* w) {
  if (!w->shown || !(w->flags & WN_BORDER)) return;
  const uint8_t a = w->bdr_att;
  for (int x = w->x1 + 1; x < w->x2; ++x) {
    Screen.put(x, w->y1, Box_h, a);
    Screen.put(x, w->y2, Box_h, a);
  }
  for (int y = w->y1 + 1; y < w->y2; ++y) {
    Screen.put(w->x1, y, Box_v, a);
    Screen.put(w->x2, y, Box_v, a);
  }
  Screen.put(w->x1, w->y1, Box_tl, a);
  Screen.put(w->x2, w->y1, Box_tr, a);
  Screen.put(w->x1, w->y2, Box_bl, a);
  Screen.put(w->x2, w->y2, Box_br, a);
  if (w->title == nullptr) return;
  const size_t len = text_cells(w->title);
  const int inside = wn_inner_width(w);
  // A title wider than the inside is left out whole, not cut. One of 10 cells in an inside of 78
  // starts 34 cells after the left corner.
  if (len == 0 || len > static_cast<size_t>(inside)) return;
  const int x0 = w->x1 + 1 + (inside - static_cast<int>(len)) / 2;
  put_text(x0, w->y1, w->title, a, static_cast<int>(len));
}

void wn_cleol(Window* w) {
  if (!w->shown || w->csr_y < 0 || w->csr_y >= wn_inner_height(w)) return;
  for (int x = std::max<int>(0, w->csr_x); x < wn_inner_width(w); ++x)
    Screen.put(inner_x0(w) + x, inner_y0(w) + w->csr_y, ' ', w->att);
}

// Returns how many of the n bytes were not written; a NUL ends the text early. Each byte takes one
// cell, so UTF-8 text belongs in wn_text.
int wn_st_qty(const char* s, int n, Window* w) {
  if (!w->shown) return n;
  const int width = wn_inner_width(w), height = wn_inner_height(w);
  int written = 0;
  while (written < n && s[written] != '\0') {
    // The wrap waits for the next byte, so a text that exactly fills the last row does not scroll.
    // With width 78 and the cursor at column 70, 20 bytes go out as 8 and then 12.
    if (w->csr_x >= width) {
      w->csr_x = 0;
      ++w->csr_y;
    }
    if (w->csr_y >= height) {
      if (!(w->flags & WN_SCROLL)) break;  // output on the last row is cut, never scrolled
      scroll_up(w);
      w->csr_y = static_cast<int16_t>(height - 1);
    }
    if (w->csr_x < 0 || w->csr_y < 0) break;
    // The rest of the row at once (one byte where the window has no inside).
    const int room = std::max(1, std::min(n - written, width - w->csr_x));
    // Ends as at least 1, since the outer loop has seen a byte other than NUL here, so every pass
    // moves on.
    int run = 0;
    while (run < room && s[written + run] != '\0') ++run;
    Screen.put_bytes(inner_x0(w) + w->csr_x, inner_y0(w) + w->csr_y, s + written, run, w->att);
    w->csr_x = static_cast<int16_t>(w->csr_x + run);
    written += run;
  }
  return n - written;
}

int wn_printf(Window* w, const char* fmt, ...) {
  // Most texts (the status row) fit the buffer on the stack; a longer one is formatted again
  // into a string of its own length, so nothing is ever cut.
  char fits[128];
  va_list ap, again;
  va_start(ap, fmt);
  // The first vsnprintf uses up ap, so a second formatting needs its own copy.
  va_copy(again, ap);
  const int n = std::vsnprintf(fits, sizeof fits, fmt, ap);
  va_end(ap);
  if (n < 0) {
    va_end(again);
    return 0;
  }
  // n leaves out the closing NUL: 127 bytes still fit, 128 do not.
  if (static_cast<size_t>(n) < sizeof fits) {
    va_end(again);
    return wn_st_qty(fits, n, w);
  }
  std::string text(static_cast<size_t>(n), '\0');
  std::vsnprintf(text.data(), text.size() + 1, fmt, again);
  va_end(again);
  return wn_st_qty(text.c_str(), n, w);
}

void wn_plst(int col, int row, const char* s, Window* w) {
  const int len = static_cast<int>(std::strlen(s));
  if (col == -1) col = std::max(0, (wn_inner_width(w) - len) / 2);
  w->csr_x = static_cast<int16_t>(col);
  w->csr_y = static_cast<int16_t>(row);
  // A text longer than the row is cut at the window's right edge.
  const int room = std::max(0, wn_inner_width(w) - col);
  // A scrolling window gets the whole text, which wraps onto the next rows.
  const bool scrolls = w->flags & WN_SCROLL;
  wn_st_qty(s, scrolls ? len : std::min(len, room), w);
}

// Counts cells, not bytes, and never wraps or scrolls. The cursor ends behind the last cell
// written, which is column width, just outside, when the row is full.
void wn_text(int col, int row, const std::string& text, Window* w) {
  if (!w->shown || row < 0 || row >= wn_inner_height(w)) return;
  const int width = wn_inner_width(w);
  if (col == -1) col = std::max(0, (width - static_cast<int>(text_cells(text))) / 2);
  if (col < 0 || col >= width) return;
  const int n = put_text(inner_x0(w) + col, inner_y0(w) + row, text, w->att, width - col);
  w->csr_x = static_cast<int16_t>(col + n);
  w->csr_y = static_cast<int16_t>(row);
}

void pl_csr(Window* w) { Screen.set_cursor(inner_x0(w) + w->csr_x, inner_y0(w) + w->csr_y, true); }

// Writes at the screen cursor, as pl_csr places it, without moving it; window bounds play no part.
void write_color_char(int ch, int att) {
  Screen.put(Screen.cur_x, Screen.cur_y, static_cast<uint8_t>(ch & 0xFF), static_cast<uint8_t>(att & 0xFF));
}

}  // namespace bt
