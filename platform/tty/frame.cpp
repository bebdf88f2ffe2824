// The renderer's frame: the looks screen memory asks for, the changed cells in groups, and the
// bytes that draw them cell by cell. Every frame runs this over every changed cell, so it is
// built for speed where the rest of the renderer is built for size (platform/tty/CMakeLists.txt).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/tty/renderer.h"

namespace bt {

bool Renderer::row_done(int y) const {
  const size_t at = static_cast<size_t>(y * Scr_cols);
  return std::memcmp(&shown_[at], &want_[at], Scr_cols * sizeof(Look)) == 0;
}

void Renderer::put_cell(int x, int y, const Cell& c) {
  move_to(x, y);
  set_style(style_of_[c.att]);
  const size_t at = static_cast<size_t>(y * Scr_cols + x);
  int cells = 1;
  if (c.text == 0) {
    const Glyph_bytes& g = (*glyph_)[c.ch];
    if (g.n == 1)
      out_.push_back(g.b[0]);  // most cells: one byte, without the general append's work
    else
      out_ += g.view();
  } else if (!utf8_) {
    out_ += c.text == Text_tail ? ' ' : '?';
  } else if (c.text == Text_tail) {
    out_ += ' ';  // a second cell whose first was not drawn with it: none is left to show
  } else {
    const Cell_text& t = cell_text(c.text);
    out_ += t.bytes;
    cells = t.cells;
    if (cells == 2 && x + 1 < Scr_cols) shown_[at + 1] = want_[at + 1];
  }
  shown_[at] = want_[at];
  cx_ += cells;
  if (cx_ >= cols_) cx_ = cy_ = -1;  // the terminal may wrap now or with the next character
}

void Renderer::draw_range(const Screen_mem& scr, int y, int x, int last) {
  Look* row = &shown_[static_cast<size_t>(y * Scr_cols)];
  const Look* wrow = &want_[static_cast<size_t>(y * Scr_cols)];
  while (x <= last) {
    const Cell& c = scr.at(x, y);
    const Look want = wrow[x];
    if (row[x] == want) {
      ++x;
      continue;
    }
    const uint16_t st = style_of_[c.att];
    if (c.text == Text_tail && utf8_ && x > 0 && scr.at(x - 1, y).wide()) {
      put_cell(x - 1, y, scr.at(x - 1, y));  // a wide character is drawn whole, from its first cell
      ++x;
      continue;
    }
    if (!c.text && blank_[c.ch] && can_erase(st)) {
      int n = 0, changed = 0;
      while (x + n < Scr_cols && wrow[x + n] == want) changed += row[x + n++] != want;
      // An erase is one byte at least, and worth it only where it saves more than two: the
      // sequence is looked up only for runs that long.
      std::string erase;
      if (changed > 3) {
        if (x + n == Scr_cols && cols_ == Scr_cols && !caps_.el.empty())
          erase = caps_.el;
        else if (!caps_.ech.empty())
          erase = cached(caps_.ech, n);
      }
      if (!erase.empty() && static_cast<size_t>(changed) > erase.size() + 2) {
        move_to(x, y);
        set_style(st);
        out_ += erase;
        std::fill(row + x, row + x + n, want);
        x += n;
        continue;
      }
    }
    // Unchanged cells just before this one that are cheaper to write again than to skip.
    if (cy_ == y && cx_ >= 0 && cx_ < x && x - cx_ <= Max_overwrite) {
      size_t bytes = 0;
      bool same = true;
      for (int i = cx_; i < x && same; ++i) {
        const Cell& u = scr.at(i, y);
        same = row[i] == wrow[i] && !u.text && style_of_[u.att] == style_ && style_ != No_style;
        bytes += (*glyph_)[u.ch].n;
      }
      if (same && bytes < plan_motion(x, y).bytes) {
        for (int i = cx_; i < x; ++i) out_ += (*glyph_)[scr.at(i, y).ch].view();
        cx_ = x;
      }
    }
    put_cell(x, y, c);
    ++x;
  }
}

const std::string& Renderer::frame(const Screen_mem& whole) {
  out_.clear();
  if (first_ && !shifted_) shifted_ = std::make_unique<Screen_mem>();
  const Screen_mem& scr = first_ ? *shifted_ : whole;
  if (first_) {
    std::copy(whole.cells.begin() + first_ * Scr_cols, whole.cells.end(), shifted_->cells.begin());
    shifted_->set_cursor(whole.cur_x, whole.cur_y - first_, whole.cur_visible);
  }
  // A cell's look depends on the cell alone: it is made again only for the rows that changed.
  static_assert(sizeof(Cell) == 4);
  for (int y = 0; y < n_rows_; ++y) {
    const size_t at = static_cast<size_t>(y * Scr_cols);
    if (want_made_ && std::memcmp(&scr.cells[at], &made_from_[at], Scr_cols * sizeof(Cell)) == 0) continue;
    for (size_t i = at; i < at + Scr_cols; ++i) want_[i] = look(scr.cells[i]);
    std::memcpy(&made_from_[at], &scr.cells[at], Scr_cols * sizeof(Cell));
  }
  want_made_ = true;
  if (!cleared_)
    clear_all();
  else
    scroll(scr);
  // The changed cells in groups close enough to draw as one, in the order that costs least in
  // motions and colour changes (when there are few; a repaint goes row by row).
  std::vector<Group>& groups = groups_;
  groups.clear();
  for (int y = 0; y < n_rows_; ++y) {
    if (row_done(y)) continue;
    const Look* row = &shown_[static_cast<size_t>(y * Scr_cols)];
    const Look* wrow = &want_[static_cast<size_t>(y * Scr_cols)];
    for (int x = 0; x < Scr_cols; ++x) {
      if (row[x] == wrow[x]) continue;
      if (!groups.empty() && groups.back().y == y && x - groups.back().x1 <= Max_overwrite)
        groups.back().x1 = x;
      else
        groups.push_back({y, x, x});
    }
  }
  constexpr size_t Max_ordered = 12;
  if (groups.size() > Max_ordered) {
    for (const Group& g : groups) draw_range(scr, g.y, g.x0, g.x1);
  } else {
    while (!groups.empty()) {
      size_t best = 0, best_cost = SIZE_MAX;
      for (size_t i = 0; i < groups.size(); ++i) {
        const Cell& c = scr.at(groups[i].x0, groups[i].y);
        const uint16_t st = style_of_[c.att];
        const size_t cost = plan_motion(groups[i].x0, groups[i].y).bytes +
                            (st == style_ ? 0 : style_change(style_, st).size());
        if (cost < best_cost) {
          best_cost = cost;
          best = i;
        }
      }
      draw_range(scr, groups[best].y, groups[best].x0, groups[best].x1);
      groups.erase(groups.begin() + static_cast<ptrdiff_t>(best));
    }
  }
  draw_side(whole);
  const int want_cursor =
      scr.cur_visible && Screen_mem::inside(scr.cur_x, scr.cur_y) && scr.cur_y < n_rows_ ? 1 : 0;
  if (want_cursor) move_to(scr.cur_x, scr.cur_y);
  if (want_cursor != cursor_on_) {
    out_ += want_cursor ? caps_.cnorm : caps_.civis;
    cursor_on_ = want_cursor;
  }
  return out_;
}

}  // namespace bt
