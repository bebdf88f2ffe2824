// The kit's windows: records the program owns, drawn into screen memory by the operations below.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/kit/screen.h"

namespace bt {

// Bits of Window::flags.
constexpr uint16_t WN_BORDER = 1u << 3;  // has a border; the inside is one cell in on each side
constexpr uint16_t WN_SAVE = 1u << 5;    // keep the screen under the window and give it back
constexpr uint16_t WN_SCROLL = 1u << 6;  // scroll when output passes the last row (on by default)

struct Window {
  int16_t x1 = 0, x2 = 0, y1 = 0, y2 = 0;  // screen bounds, border included
  int16_t csr_x = 0, csr_y = 0;            // output position inside
  uint8_t att = 0, bdr_att = 0;
  // Centred on the top border, as text from a name (text_cells.h); omitted when wider than the
  // inside.
  const char* title = nullptr;
  uint16_t flags = 0;
  // Kit-private: whether the record was created and is shown, and what it covers.
  bool created = false;
  bool shown = false;
  std::vector<Cell> under;
};

// Screen size, written by init_video only.
extern int16_t V_cols;
extern int16_t V_rows;

// The save stack: push stores then increments Stack_ptr, pop decrements then reads. Written by
// whoever saves an attribute around a change (the status row).
extern std::array<uint16_t, 64> Stack;
extern int Stack_ptr;

// Puts the screen size and the save stack as they are at start-up.
void window_reset();

// Returns 0, or -1 when memory is short (the record is then left cleared and not created).
int wn_create(int x1, int y1, int x2, int y2, int border, int save, Window* w);
void wn_set(Window* w);
void wn_destroy(Window* w);
void wn_clear(Window* w);
void wn_border(Window* w);
void wn_cleol(Window* w);
int wn_st_qty(const char* s, int n, Window* w);
int wn_printf(Window* w, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void wn_plst(int col, int row, const char* s, Window* w);
// Writes text from a name (UTF-8, text_cells.h) from col of row in the window's attribute, cut
// at the window's right edge by cells, never scrolled; col -1 centres it. The output position
// ends after it.
void wn_text(int col, int row, const std::string& text, Window* w);
void pl_csr(Window* w);
// Writes one character with an attribute at the hardware cursor, which does not move.
void write_color_char(int ch, int att);

// Inside width and height of a window (border excluded).
int wn_inner_width(const Window* w);
int wn_inner_height(const Window* w);

}  // namespace bt
