// The search for the scroll that spares the most drawing: every shift up to Max_shift rows, over
// every region, priced from prefix sums of the cells that differ.
#include "platform/tty/scroll_choice.h"

#include <array>
#include <cstdlib>
#include <cstring>

#include "platform/kit/screen.h"

namespace bt {

namespace {

// Furthest shift tried when looking for rows that scrolled.
constexpr int Max_shift = 12;
// The bytes of a scroll besides setting the region: the motion and the scroll itself.
constexpr int Scroll_overhead = 8;

using Prefix = std::array<int, Scr_rows + 1>;  // per-row counts as prefix sums: rows a..b = p[b+1]-p[a]

const uint32_t* row_of(const uint32_t* looks, int y) { return looks + static_cast<size_t>(y) * Scr_cols; }

int row_diff(const uint32_t* a, const uint32_t* b) {
  int d = 0;
  for (int x = 0; x < Scr_cols; ++x) d += a[x] != b[x];
  return d;
}

uint64_t row_hash(const uint32_t* row) {
  uint64_t h = 14695981039346656037u;
  for (int x = 0; x < Scr_cols; ++x) h = (h ^ row[x]) * 1099511628211u;
  return h;
}

// Cells of each wanted row y that differ from the shown row y + k; every cell where that row is
// off the screen.
Prefix shifted_diffs(const Scroll_view& v, int k) {
  Prefix p{};
  for (int y = 0; y < v.rows; ++y) {
    const int src = y + k;
    int d = Scr_cols;
    if (src >= 0 && src < v.rows) {
      const uint32_t* from = row_of(v.shown, src);
      const uint32_t* to = row_of(v.want, y);
      d = std::memcmp(from, to, Scr_cols * sizeof(uint32_t)) == 0 ? 0 : row_diff(from, to);
    }
    p[static_cast<size_t>(y) + 1] = p[static_cast<size_t>(y)] + d;
  }
  return p;
}

// Cells of each wanted row that a row scrolled in would not already show.
Prefix fill_diffs(const Scroll_view& v) {
  Prefix p{};
  for (int y = 0; y < v.rows; ++y) {
    int d = 0;
    const uint32_t* row = row_of(v.want, y);
    for (int x = 0; x < Scr_cols; ++x) d += row[x] != v.fill;
    p[static_cast<size_t>(y) + 1] = p[static_cast<size_t>(y)] + d;
  }
  return p;
}

int span(const Prefix& p, int from, int to) {
  return p[static_cast<size_t>(to) + 1] - p[static_cast<size_t>(from)];
}

struct Rows {
  std::array<uint64_t, Scr_rows> want{}, shown{};
};

// Worth a closer look only where at least two changed rows are found again k rows away.
bool shift_likely(const Rows& h, int rows, int k) {
  int found = 0;
  for (int y = 0; y < rows; ++y) {
    const int src = y + k;
    const size_t i = static_cast<size_t>(y);
    found +=
        src >= 0 && src < rows && h.want[i] != h.shown[i] && h.want[i] == h.shown[static_cast<size_t>(src)];
  }
  return found >= 2;
}

// The best region for the shift k, kept in best where it gains more than best already does.
void best_region(const Scroll_view& v, int k, const Prefix& in_place, const Prefix& fills,
                 Scroll_choice& best) {
  const Prefix moved = shifted_diffs(v, k);
  const int a = std::abs(k);
  for (int top = 0; top < v.rows; ++top)
    for (int bot = top + a; bot < v.rows; ++bot) {
      // Up: rows top..bot-a receive the shown rows a below, bot-a+1..bot come in blank.
      // Down: rows top+a..bot receive the shown rows a above, top..top+a-1 come in blank.
      const int moved_from = k > 0 ? top : top + a;
      const int moved_to = k > 0 ? bot - a : bot;
      const int fill_from = k > 0 ? bot - a + 1 : top;
      const int fill_to = k > 0 ? bot : top + a - 1;
      const int after = span(moved, moved_from, moved_to) + span(fills, fill_from, fill_to);
      const int before = span(in_place, top, bot);
      const int region = top == v.top && bot == v.bot ? 0 : static_cast<int>(v.csr_bytes);
      const int gain = before - after - region - Scroll_overhead;
      if (gain > best.gain) best = {k, top, bot, gain};
    }
}

}  // namespace

Scroll_choice choose_scroll(const Scroll_view& v) {
  Scroll_choice best;
  if (!v.up_ok && !v.down_ok) return best;
  const Prefix in_place = shifted_diffs(v, 0);
  int rows_changed = 0;
  for (int y = 0; y < v.rows; ++y) rows_changed += span(in_place, y, y) > 0;
  // A cursor moved by a line changes three rows (the status row and the two it leaves and
  // enters); only more can be a scroll worth its sequences.
  if (rows_changed < 4) return best;
  Rows h;
  for (int y = 0; y < v.rows; ++y) {
    h.want[static_cast<size_t>(y)] = row_hash(row_of(v.want, y));
    h.shown[static_cast<size_t>(y)] = row_hash(row_of(v.shown, y));
  }
  const Prefix fills = fill_diffs(v);
  for (int k = -Max_shift; k <= Max_shift; ++k) {
    if (k == 0 || (k > 0 && !v.up_ok) || (k < 0 && !v.down_ok)) continue;
    if (shift_likely(h, v.rows, k)) best_region(v, k, in_place, fills, best);
  }
  return best;
}

}  // namespace bt
