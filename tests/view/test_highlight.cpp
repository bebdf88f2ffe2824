// The mark on the character of the byte under the cursor.
#include <gtest/gtest.h>

#include "app/shell.h"
#include "document/editor.h"
#include "platform/kit/event.h"
#include "platform/kit/keys.h"
#include "tests/support/golden.h"
#include "view/highlight.h"
#include "view/navigate.h"

namespace bt::test {
namespace {

class Highlight : public Viewer_test {
 protected:
  // The marked cells of the window's inside, as screen positions.
  static std::vector<std::pair<int, int>> marked() {
    std::vector<std::pair<int, int>> out;
    for (int y = 3; y <= 21; ++y)
      for (int x = 11; x <= 69; ++x)
        if (Screen.at(x, y).att == Hl_att) out.emplace_back(x, y);
    return out;
  }
  using Cells = std::vector<std::pair<int, int>>;
};

TEST_F(Highlight, FirstDrawMarksTheFirstCharacterOnly) {
  load_and_show(counting_file(dir_, "f", 13 * 30, 65));
  EXPECT_EQ(marked(), (Cells{{51, 4}}));
  EXPECT_EQ(Screen.at(51, 4).ch, 'A');
  EXPECT_EQ(Screen.cur_x, 11);  // the cursor back on the hex digit
}

TEST_F(Highlight, TheMarkFollowsTheByteNotTheColumn) {
  load_and_show(counting_file(dir_, "f", 13 * 30, 65));
  key(KEY_RIGHT);
  key(KEY_RIGHT);  // the comma after the first byte still belongs to it
  EXPECT_EQ(marked(), (Cells{{51, 4}}));
  key(KEY_RIGHT);
  EXPECT_EQ(marked(), (Cells{{52, 4}}));
  EXPECT_EQ(Screen.at(51, 4).att, 0x1E);
  EXPECT_EQ(Screen.at(51, 4).ch, 'A');
  key(KEY_DOWN);
  EXPECT_EQ(marked(), (Cells{{52, 5}}));
  EXPECT_EQ(Screen.at(52, 5).ch, 'O');
  key(KEY_F4);  // a key that moves nothing keeps the same cell marked
  EXPECT_EQ(marked(), (Cells{{52, 5}}));
}

TEST_F(Highlight, ExactlyOneCellIsMarkedAfterScrollsAndPages) {
  load_and_show(counting_file(dir_, "f", 13 * 60, 0));
  for (int i = 0; i < 20; ++i) key(KEY_DOWN);
  for (int k : {KEY_END, KEY_PGDN, KEY_UP, KEY_CTRL_PGDN, KEY_CTRL_HOME, KEY_PGUP, KEY_CTRL_PGUP}) {
    key(k);
    const Cells m = marked();
    ASSERT_EQ(m.size(), 1u) << k;
    EXPECT_EQ(m[0].second, 4 + Editor.line - Editor.top_line) << k;
    EXPECT_EQ(m[0].first, 51 + Editor.col / 3) << k;
  }
}

TEST_F(Highlight, ControlByteShowsADotAndATrimmedBlankAnEmptyCell) {
  load_and_show(dir_.file("f", std::string("\x01"
                                           "bcdefghijkl ",
                                           13) +
                                   "0123456789abc"));
  EXPECT_EQ(Screen.at(51, 4).ch, '.');
  key(KEY_END);
  key(KEY_DOWN);
  key(KEY_UP);  // line 0 lost its trailing blank when the cursor left it
  EXPECT_EQ(marked(), (Cells{{63, 4}}));
  EXPECT_EQ(Screen.at(63, 4).ch, 0);
}

}  // namespace
}  // namespace bt::test
