// The scroll search on its own: the shift, the region and the gain it finds from what the
// terminal shows and what the frame wants.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "platform/kit/screen.h"
#include "platform/tty/scroll_choice.h"

namespace bt {
namespace {

using Looks = std::array<uint32_t, Scr_cols * Scr_rows>;
constexpr uint32_t Fill = 7;  // what a row scrolled in shows; no row below holds it

// Row y of text `text`: no two texts share a cell value.
void put_row(Looks& l, int y, uint32_t text) {
  for (int x = 0; x < Scr_cols; ++x)
    l[static_cast<size_t>(y * Scr_cols + x)] = text * 1000 + static_cast<uint32_t>(x) + 100;
}

Looks distinct_rows() {
  Looks l{};
  for (int y = 0; y < Scr_rows; ++y) put_row(l, y, static_cast<uint32_t>(y) + 1);
  return l;
}

// Rows top..bot moved up by k (down where k is negative), fresh text coming in.
Looks scrolled(const Looks& from, int top, int bot, int k) {
  Looks l = from;
  for (int y = top; y <= bot; ++y) {
    const int src = y + k;
    if (src >= top && src <= bot)
      for (int x = 0; x < Scr_cols; ++x)
        l[static_cast<size_t>(y * Scr_cols + x)] = from[static_cast<size_t>(src * Scr_cols + x)];
    else
      put_row(l, y, 500 + static_cast<uint32_t>(y));
  }
  return l;
}

Scroll_choice choose(const Looks& shown, const Looks& want, bool up_ok = true, bool down_ok = true) {
  Scroll_view v;
  v.shown = shown.data();
  v.want = want.data();
  v.fill = Fill;
  v.top = 0;
  v.bot = Scr_rows - 1;
  v.csr_bytes = 8;
  v.up_ok = up_ok;
  v.down_ok = down_ok;
  return choose_scroll(v);
}

TEST(Scroll_choice, FindsTheRowsThatMovedAndHowFar) {
  const struct { int top, bot, k; } table[] = {{3, 20, 1}, {3, 20, -1}, {0, 24, 3}, {5, 15, -2}, {1, 21, 12}};
  const Looks shown = distinct_rows();
  for (const auto& c : table) {
    SCOPED_TRACE(testing::Message() << c.top << ".." << c.bot << " by " << c.k);
    const Scroll_choice got = choose(shown, scrolled(shown, c.top, c.bot, c.k));
    EXPECT_EQ(got.shift, c.k);
    EXPECT_EQ(got.top, c.top);
    EXPECT_EQ(got.bot, c.bot);
    // Every row of the region but those that come in is spared; a region other than the
    // terminal's costs its sequence.
    const int a = c.k < 0 ? -c.k : c.k;
    const int region = c.top == 0 && c.bot == Scr_rows - 1 ? 0 : 8;
    EXPECT_EQ(got.gain, (c.bot - c.top + 1 - a) * Scr_cols - region - 8);
  }
}

TEST(Scroll_choice, NoScrollWhereNoneIsWorthIt) {
  const Looks shown = distinct_rows();
  Looks rewritten = shown;
  for (int y = 4; y < 12; ++y) put_row(rewritten, y, 700 + static_cast<uint32_t>(y));
  EXPECT_EQ(choose(shown, shown).shift, 0) << "nothing changed";
  EXPECT_EQ(choose(shown, rewritten).shift, 0) << "rows rewritten in place";
  EXPECT_EQ(choose(shown, scrolled(shown, 0, 2, 1)).shift, 0) << "three rows, as a cursor moved by a line";
  EXPECT_EQ(choose(shown, scrolled(shown, 3, 20, -1), true, false).shift, 0)
      << "the terminal cannot scroll down";
  EXPECT_EQ(choose(shown, scrolled(shown, 3, 20, 1), false, false).shift, 0) << "nor at all";
}

}  // namespace
}  // namespace bt
