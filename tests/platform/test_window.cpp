// The kit's window operations on screen memory.
#include <gtest/gtest.h>

#include <random>

#include "platform/kit/screen.h"
#include "platform/kit/text_cells.h"
#include "platform/kit/window.h"
#include "tests/support/golden.h"

namespace bt::test {
namespace {

// Checks window creation, drawing and removal by reading back the cells of the shared Screen. Each
// test starts from reset program state and a screen full of dots. A window takes its place and
// flags from wn_create and is shown by wn_set; only then do the write calls reach the screen,
// starting at its csr_x and csr_y and using its att.
class Windows : public testing::Test {
 protected:
  void SetUp() override {
    reset_program_state();
    // Dots differ from the blanks a window writes, so a cell that was cleared can be told from one
    // left alone.
    Screen.fill('.', 0x07);
  }
  void TearDown() override { reset_program_state(); }
};

TEST_F(Windows, CreateClampsToTheScreenAndSetsTheDefaultFlags) {
  Window w;
  ASSERT_EQ(wn_create(-5, 20, 200, 30, 1, 1, &w), 0);
  EXPECT_EQ(w.x1, 0);
  EXPECT_EQ(w.x2, 79);
  EXPECT_EQ(w.y1, 20);
  EXPECT_EQ(w.y2, 24);
  EXPECT_EQ(w.flags, WN_BORDER | WN_SAVE | WN_SCROLL);
  // With both the border and save arguments 0, only the scroll bit remains.
  wn_create(3, 3, 6, 6, 0, 0, &w);
  EXPECT_EQ(w.flags, WN_SCROLL);
}

TEST_F(Windows, DestroyGivesBackExactlyWhatTheWindowCovered) {
  Screen.put(5, 5, 'X', 0x4F);
  const Screen_mem before = Screen;
  Window w;
  wn_create(2, 2, 20, 10, 1, 1, &w);
  w.att = w.bdr_att = 0x1E;
  w.title = "T";
  wn_set(&w);
  wn_plst(0, 0, "hello", &w);
  EXPECT_EQ(Screen.at(3, 3).ch, 'h');
  // The row is 19 wide with 17 inside the corners, so the one-letter title has (17 - 1) / 2 = 8
  // dashes before it.
  EXPECT_EQ(screen_chars(Screen, 2, 2, 20, 2), "+--------T--------+\n");
  wn_destroy(&w);
  EXPECT_EQ(Screen.cells, before.cells);
  EXPECT_FALSE(w.created);
}

TEST_F(Windows, TitleWiderThanTheInsideIsOmitted) {
  Window w;
  wn_create(0, 0, 6, 3, 1, 1, &w);
  w.title = "123456";  // the inside is 5 wide
  wn_set(&w);
  EXPECT_EQ(screen_chars(Screen, 0, 0, 6, 0), "+-----+\n");
  w.title = "12345";
  wn_border(&w);
  EXPECT_EQ(screen_chars(Screen, 0, 0, 6, 0), "+12345+\n");
}

TEST_F(Windows, OutputWrapsScrollsOrIsCutAsTheScrollBitSays) {
  Window w;
  wn_create(0, 0, 3, 1, 0, 1, &w);  // 4 x 2
  wn_set(&w);
  EXPECT_EQ(wn_st_qty("abcdefghij", 10, &w), 0);
  EXPECT_EQ(screen_chars(Screen, 0, 0, 3, 1), "efgh\nij  \n");  // the first row scrolled away
  w.flags &= static_cast<uint16_t>(~WN_SCROLL);
  wn_clear(&w);
  EXPECT_EQ(wn_st_qty("abcdefghij", 10, &w), 2);  // two characters had no room
  EXPECT_EQ(screen_chars(Screen, 0, 0, 3, 1), "abcd\nefgh\n");
  // The position is still past the last row from the call before, so nothing fits; the count of 2
  // rather than 3 shows that n limits the text.
  EXPECT_EQ(wn_st_qty("xyz", 2, &w), 2);  // at most n, and none past the last row
}

TEST_F(Windows, CleolBlanksToTheEdgeAndKeepsThePosition) {
  Window w;
  wn_create(0, 0, 9, 2, 0, 1, &w);
  w.att = 0x1E;
  wn_set(&w);
  wn_plst(0, 1, "0123456789", &w);
  w.csr_x = 4;
  w.att = 0x70;
  wn_cleol(&w);
  EXPECT_EQ(screen_chars(Screen, 0, 1, 9, 1), "0123      \n");
  // Columns 0 to 3 keep the old attribute, while the six blanked cells take the one set just
  // before wn_cleol.
  EXPECT_EQ(screen_atts(Screen, 0, 1, 9, 1), "bbbbgggggg\n");
  EXPECT_EQ(w.csr_x, 4);
  EXPECT_EQ(w.csr_y, 1);
}

TEST_F(Windows, PlstCentresWithTheRemainderDroppedAndPrintfWritesAtThePosition) {
  Window w;
  wn_create(0, 0, 9, 1, 0, 1, &w);
  wn_set(&w);
  wn_plst(-1, 0, "abc", &w);  // (10 - 3) / 2 = 3
  EXPECT_EQ(screen_chars(Screen, 0, 0, 9, 0), "   abc    \n");
  w.csr_x = 1;
  w.csr_y = 1;
  wn_printf(&w, "%3d|%-2s|", 7, "x");
  EXPECT_EQ(screen_chars(Screen, 0, 1, 9, 1), "   7|x |  \n");
}

TEST_F(Windows, PrintfOfAnyLengthWritesAllOfIt) {
  // Longer than any fixed buffer would hold: the window wraps it over its rows to the end.
  Window w;
  wn_create(0, 0, 79, 4, 0, 1, &w);
  wn_set(&w);
  const std::string text = std::string(300, 'a') + "END";
  EXPECT_EQ(wn_printf(&w, "%s", text.c_str()), 0);
  // 303 characters on rows of 80 fill three rows (240), which leaves 60 letters, END and 17 blanks
  // on row 3.
  EXPECT_EQ(screen_chars(Screen, 0, 3, 79, 3), std::string(60, 'a') + "END" + std::string(17, ' ') + "\n");
}

TEST_F(Windows, CursorAndDirectCharacterWrite) {
  Window w;
  wn_create(10, 2, 70, 22, 1, 1, &w);
  wn_set(&w);
  w.csr_x = 40;
  w.csr_y = 1;
  pl_csr(&w);
  // Window positions count from inside the border: 10 + 1 + 40 = 51 across and 2 + 1 + 1 = 4 down.
  EXPECT_EQ(Screen.cur_x, 51);
  EXPECT_EQ(Screen.cur_y, 4);
  EXPECT_TRUE(Screen.cur_visible);
  write_color_char(0x141, 0x134);  // the low 8 bits of each
  EXPECT_EQ(Screen.at(51, 4), (Cell{0x41, 0x34}));
  EXPECT_EQ(Screen.cur_x, 51);  // the cursor does not move
}

TEST_F(Windows, NothingIsDrawnIntoAWindowThatWasNotCreatedOrShown) {
  const Screen_mem before = Screen;
  Window w;
  // These three calls get a window that wn_create has not set up, and must leave the screen alone.
  wn_set(&w);
  wn_plst(0, 0, "x", &w);
  wn_cleol(&w);
  wn_create(0, 0, 5, 5, 0, 1, &w);
  wn_plst(0, 0, "y", &w);  // created but not shown yet
  EXPECT_EQ(Screen.cells, before.cells);
}

// Windows blank and write their rows a run at a time: the screen must come out as put() leaves it
// cell by cell, wide characters cut at the edges of the run included, and the generation must
// move exactly when a cell changed.
TEST(Screen_runs, AreaAndRowWritesLeaveWhatPutLeavesCellByCell) {
  const Utf8_locale utf8;
  std::mt19937 rng(7);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 400; ++round) {
    screen_reset();
    for (int y = 0; y < Scr_rows; ++y)  // rows of letters and wide characters
      put_text(pick(-2, 3), y, "ab\u65e5c\u672cd\u8a9e\u65e5ef", static_cast<uint8_t>(pick(0, 3)),
               pick(0, 40));
    Screen_mem cell_by_cell = Screen;
    const int x = pick(-3, Scr_cols), y = pick(-2, Scr_rows), w = pick(0, 12);
    const uint8_t att = static_cast<uint8_t>(pick(0, 3));
    const uint64_t before = Screen.generation;
    if (round % 2) {
      const int h = pick(0, 4);
      Screen.fill_area(x, y, w, h, ' ', att);
      for (int r = y; r < y + h; ++r)
        for (int c = x; c < x + w; ++c) cell_by_cell.put(c, r, ' ', att);
    } else {
      const char text[] = "xyz ab!qrstuvw";
      Screen.put_bytes(x, y, text, w, att);
      for (int i = 0; i < w; ++i) cell_by_cell.put(x + i, y, static_cast<uint8_t>(text[i]), att);
    }
    ASSERT_EQ(Screen.cells, cell_by_cell.cells) << "round " << round;
    EXPECT_EQ(Screen.generation != before, cell_by_cell.generation != before) << "round " << round;
  }
}

}  // namespace
}  // namespace bt::test
