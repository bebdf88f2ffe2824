// Screen memory: the 80 x 25 text cells (character byte, attribute byte) and the hardware cursor.
// Every kit operation writes here and nowhere else; the terminal layer only presents it.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "platform/kit/palette.h"

namespace bt {

constexpr int Scr_cols = 80;
constexpr int Scr_rows = 25;
// A side area of cells beside the screen, shown at columns 80 to 113 of a terminal that wide.
constexpr int Side_cols = 34;

struct Cell {
  uint8_t ch = ' ';
  uint8_t att = Att_blank;
  bool operator==(const Cell&) const = default;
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
  static bool inside(int x, int y) { return x >= 0 && x < Scr_cols && y >= 0 && y < Scr_rows; }
  // Writes one cell; positions off the screen are ignored. Every window operation writes through
  // here, cell by cell, so it stays inline.
  void put(int x, int y, uint8_t ch, uint8_t att) {
    if (!inside(x, y)) return;
    Cell& c = at(x, y);
    if (c.ch != ch || c.att != att) {
      c = Cell{ch, att};
      ++generation;
    }
  }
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
};

// Written by the kit operations (window.cpp, video), read by the terminal backends and tests.
extern Screen_mem Screen;
// Blanks screen memory as it is at start-up (cells of 0x07 blanks, the cursor hidden at 0,0).
void screen_reset();

}  // namespace bt
