// Screen memory: the 80 x 25 text cells (character byte, attribute byte) and the hardware cursor.
// Every kit operation writes here and nowhere else; the terminal layer only presents it. A cell
// that shows text from a name may hold any character instead of its byte (see text_cells.h).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/kit/palette.h"

namespace bt {

constexpr int Scr_cols = 80;
constexpr int Scr_rows = 25;
// A side area of cells beside the screen, shown at columns 80 to 113 of a terminal that wide.
constexpr int Side_cols = 34;

// The first row of screen memory that a terminal of this many rows shows: on exactly 24 rows the
// screen goes without its top row (the background above the window, which holds nothing).
constexpr int first_shown_row(int term_rows) { return term_rows == Scr_rows - 1 ? 1 : 0; }
// Whether a terminal of this size shows the screen.
constexpr bool screen_fits(int cols, int rows) { return cols >= Scr_cols && rows >= Scr_rows - 1; }

// Text of a cell that shows a character of its own (Cell::text): the character with the marks
// joined to it, as UTF-8, and the cells it takes (2 for a wide one, whose second cell holds
// Text_tail). Numbers are kept for the life of the process, so that a terminal backend may
// remember what it showed by them; they run from 1 to Text_last.
constexpr uint16_t Text_tail = 0xFFFF;
constexpr uint16_t Text_last = 0xFEFE;
struct Cell_text {
  std::string bytes;
  int cells = 1;
};
// The number of the text, made on its first use; 0 once Text_last texts are in use.
uint16_t cell_text_id(std::string_view bytes, int cells);
const Cell_text& cell_text(uint16_t id);

struct Cell {
  uint8_t ch = ' ';
  uint8_t att = Att_blank;
  uint16_t text = 0;  // 0: the cell shows ch; else the number of its text, or Text_tail
  bool operator==(const Cell&) const = default;
  bool wide() const { return text != 0 && text != Text_tail && cell_text(text).cells == 2; }
};

struct Screen_mem {
  std::array<Cell, Scr_cols * Scr_rows> cells{};
  int cur_x = 0;
  int cur_y = 0;
  bool cur_visible = false;
  // Bumped on every change, so the terminal layer can skip presenting an unchanged frame.
  uint64_t generation = 0;

  Cell& at(int x, int y) { return cells[static_cast<size_t>(y * Scr_cols + x)]; }
  const Cell& at(int x, int y) const { return cells[static_cast<size_t>(y * Scr_cols + x)]; }
  [[gnu::always_inline]] static bool inside(int x, int y) { return x >= 0 && x < Scr_cols && y >= 0 && y < Scr_rows; }
  // Writes one cell; positions off the screen are ignored. Every window operation writes through
  // here, cell by cell, so it stays inline, also where the code is built for size.
  [[gnu::always_inline]] void put(int x, int y, uint8_t ch, uint8_t att) {
    if (!inside(x, y)) return;
    Cell& c = at(x, y);
    if (c.text) split(x, y);
    if (c.ch != ch || c.att != att || c.text) {
      c = Cell{ch, att, 0};
      ++generation;
    }
  }
  // Writes any cell, one of a text included; a wide one takes its second cell too (there must
  // be room for it), and a second cell stays only behind its first.
  void put(int x, int y, const Cell& cell);
  // What put(x, y, ch, att) does for every cell of a rectangle, or of n bytes of s along a row
  // from (x, y) on: the parts off the screen are left out. Windows are blanked and written a row
  // at a time through these.
  void fill_area(int x, int y, int w, int h, uint8_t ch, uint8_t att);
  void put_bytes(int x, int y, const char* s, int n, uint8_t att);
  // The side area: what it holds is shown only while side_shown is set.
  std::array<Cell, Side_cols * Scr_rows> side{};
  bool side_shown = false;
  void put_side(int x, int y, uint8_t ch, uint8_t att) {
    if (x < 0 || x >= Side_cols || y < 0 || y >= Scr_rows) return;
    Cell& c = side[static_cast<size_t>(y * Side_cols + x)];
    if (c.ch != ch || c.att != att) {
      c = Cell{ch, att};
      ++generation;
    }
  }
  void show_side(bool shown) {
    if (side_shown != shown) ++generation;
    side_shown = shown;
  }
  void set_cursor(int x, int y, bool visible);
  void fill(uint8_t ch, uint8_t att);

 private:
  // A wide character whose one cell is written over is gone: its other cell becomes a blank.
  void split(int x, int y);
  // Writes ch in att over cell (x, y) as put does; says whether the cell changed (a split bumps
  // the generation itself).
  [[gnu::always_inline]] bool write_plain(int x, int y, uint8_t ch, uint8_t att) {
    Cell& c = at(x, y);
    if (c.text) split(x, y);
    if (c.ch == ch && c.att == att && !c.text) return false;
    c = Cell{ch, att, 0};
    return true;
  }
};

// Written by the kit operations (window.cpp, video), read by the terminal backends and tests.
extern Screen_mem Screen;
// Blanks screen memory as it is at start-up (cells of 0x07 blanks, the cursor hidden at 0,0).
void screen_reset();

}  // namespace bt
