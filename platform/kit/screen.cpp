// Screen memory operations, and the texts of cells that show a character of their own.
#include "platform/kit/screen.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace bt {

Screen_mem Screen;

namespace {
// Written by cell_text_id only. Never emptied: a terminal backend may still show a text by its
// number, and the names of one session bring few distinct characters.
std::vector<Cell_text> Texts(1);
std::unordered_map<std::string, uint16_t> Text_ids;
}  // namespace

uint16_t cell_text_id(std::string_view bytes, int cells) {
  std::string key(bytes);
  key += static_cast<char>(cells);
  if (const auto it = Text_ids.find(key); it != Text_ids.end()) return it->second;
  if (Texts.size() > Text_last) return 0;
  const auto id = static_cast<uint16_t>(Texts.size());
  Texts.push_back(Cell_text{std::string(bytes), cells});
  Text_ids.emplace(std::move(key), id);
  return id;
}

const Cell_text& cell_text(uint16_t id) {
  static const Cell_text none{"?", 1};
  return id > 0 && id < Texts.size() ? Texts[id] : none;
}

void screen_reset() { Screen = Screen_mem{}; }

void Screen_mem::split(int x, int y) {
  const Cell& c = at(x, y);
  if (c.text == Text_tail) {
    if (x > 0 && at(x - 1, y).wide()) at(x - 1, y) = Cell{' ', at(x - 1, y).att, 0};
  } else if (c.wide() && x + 1 < Scr_cols && at(x + 1, y).text == Text_tail) {
    at(x + 1, y) = Cell{' ', at(x + 1, y).att, 0};
  }
  ++generation;
}

void Screen_mem::put(int x, int y, const Cell& cell) {
  if (cell.text == 0) return put(x, y, cell.ch, cell.att);
  if (!inside(x, y)) return;
  Cell& c = at(x, y);
  if (cell.text == Text_tail) {
    // Already behind its first cell, as a copy of a row writes it.
    if (c.text == Text_tail && x > 0 && at(x - 1, y).wide()) return;
    return put(x, y, ' ', cell.att);
  }
  if (c == cell && (!cell.wide() || (x + 1 < Scr_cols && at(x + 1, y).text == Text_tail))) return;
  if (cell.wide() && x + 1 >= Scr_cols) return put(x, y, ' ', cell.att);
  if (c.text) split(x, y);
  c = cell;
  if (cell.wide()) {
    Cell& next = at(x + 1, y);
    if (next.text && next.text != Text_tail) split(x + 1, y);
    next = Cell{' ', cell.att, Text_tail};
  }
  ++generation;
}

void Screen_mem::fill_area(int x, int y, int w, int h, uint8_t ch, uint8_t att) {
  const int x0 = std::max(x, 0), x1 = std::min(x + w, Scr_cols);
  const int y0 = std::max(y, 0), y1 = std::min(y + h, Scr_rows);
  bool changed = false;
  for (int r = y0; r < y1; ++r)
    for (int c = x0; c < x1; ++c) changed |= write_plain(c, r, ch, att);
  if (changed) ++generation;
}

void Screen_mem::put_bytes(int x, int y, const char* s, int n, uint8_t att) {
  if (y < 0 || y >= Scr_rows) return;
  bool changed = false;
  for (int i = std::max(0, -x); i < n && x + i < Scr_cols; ++i)
    changed |= write_plain(x + i, y, static_cast<uint8_t>(s[i]), att);
  if (changed) ++generation;
}

void Screen_mem::set_cursor(int x, int y, bool visible) {
  if (cur_x != x || cur_y != y || cur_visible != visible) {
    cur_x = x;
    cur_y = y;
    cur_visible = visible;
    ++generation;
  }
}

void Screen_mem::fill(uint8_t ch, uint8_t att) {
  for (Cell& c : cells) c = Cell{ch, att, 0};
  ++generation;
}

}  // namespace bt
