// Screen memory operations.
#include "platform/kit/screen.h"

namespace bt {

Screen_mem Screen;

void screen_reset() { Screen = Screen_mem{}; }

void Screen_mem::set_cursor(int x, int y, bool visible) {
  if (cur_x != x || cur_y != y || cur_visible != visible) {
    cur_x = x;
    cur_y = y;
    cur_visible = visible;
    ++generation;
  }
}

void Screen_mem::fill(uint8_t ch, uint8_t att) {
  for (Cell& c : cells) c = Cell{ch, att};
  ++generation;
}

}  // namespace bt
