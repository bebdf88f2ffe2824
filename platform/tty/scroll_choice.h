// Whether scrolling part of the terminal brings it closer to the next frame: a choice made from
// what the terminal shows and what the frame wants, with no terminal output of its own.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/kit/screen.h"

namespace bt {

// What the renderer knows when it looks for a scroll. Looks are the renderer's cell looks
// (glyph and visible colours), Scr_cols of them a row, row by row, for the rows of the terminal
// that show the screen (Scr_rows, or one fewer on a terminal of 24 rows).
struct Scroll_view {
  const uint32_t* shown = nullptr;  // what the terminal shows
  const uint32_t* want = nullptr;   // what the frame wants
  uint32_t fill = 0;                // what a row scrolled in holds (a look no cell has: unknown)
  int top = -1, bot = -1;           // the terminal's scroll region, -1 when unknown
  size_t csr_bytes = 0;             // what setting the scroll region over the whole screen takes
  bool up_ok = false;               // the terminal can scroll up (rows move towards the top)
  bool down_ok = false;
  int rows = Scr_rows;
};

// The scroll found worth most: rows top..bot shifted by shift rows (up when positive), and the
// cells it spares drawing less the bytes it costs. shift 0: no scroll is worth its sequences.
struct Scroll_choice {
  int shift = 0;
  int top = 0, bot = 0;
  int gain = 0;
};

Scroll_choice choose_scroll(const Scroll_view& v);

}  // namespace bt
