// Putting the cursor on a byte offset: when only the cursor moves, when the window scrolls and
// where to, and the trim of the line the cursor leaves.
#include <gtest/gtest.h>

#include <cstring>

#include "app/shell.h"
#include "document/editor.h"
#include "platform/kit/event.h"
#include "platform/kit/keys.h"
#include "tests/support/golden.h"
#include "view/navigate.h"

namespace bt::test {
namespace {

struct Jump {
  const char* what;
  int lines;
  int from_line, from_top;
  uint64_t offset;
  int line, top, col;
  bool redraws;
};

const Jump Jumps[] = {
    {"inside the window only the cursor moves", 100, 3, 0, 13 * 10 + 4, 10, 0, 12, false},
    {"the window's last row", 100, 0, 0, 13 * 17 + 12, 17, 0, 36, false},
    {"the window's first row", 100, 30, 25, 13 * 25, 25, 25, 0, false},
    {"below the window: the target becomes the top row", 100, 0, 0, 13 * 18, 18, 18, 0, true},
    {"above the window: the target becomes the top row", 100, 50, 40, 13 * 39 + 1, 39, 39, 3, true},
    {"near the end the last 18 lines are shown", 100, 0, 0, 13 * 90 + 5, 90, 82, 15, true},
    {"the last byte", 100, 0, 0, 13 * 100 - 1, 99, 82, 36, true},
    {"exactly the first of the last 18 lines", 100, 0, 0, 13 * 82, 82, 82, 0, true},
    {"fewer lines than rows", 10, 0, 0, 13 * 9 + 2, 9, 0, 6, false},
    {"offset 0 from far down", 100, 99, 82, 0, 0, 0, 0, true},
};

class Goto_byte : public App_test {
 protected:
  void SetUp() override {
    App_test::SetUp();
    make_windows();
  }
};

TEST_F(Goto_byte, TableOfJumps) {
  int loaded = 0;
  for (const Jump& j : Jumps) {
    if (j.lines != loaded) {
      destroy_edit(&Editor);
      load_and_show(
          counting_file(dir_, "f" + std::to_string(j.lines), 13 * static_cast<size_t>(j.lines), 32));
      loaded = j.lines;
    }
    Editor.line = static_cast<int16_t>(j.from_line);
    Editor.top_line = static_cast<int16_t>(j.from_top);
    Editor.col = 7;
    Editor.redraw = 8;
    Event = Event_rec{0, KEY_F4};
    editor_event(&Editor, &Editor_win);  // draws the starting state
    Screen.put(12, 20, '#', 0x1E);       // a redraw of the text rows paints over it
    goto_byte(&Editor, &Editor_win, j.offset);
    EXPECT_EQ(Editor.line, j.line) << j.what;
    EXPECT_EQ(Editor.top_line, j.top) << j.what;
    EXPECT_EQ(Editor.col, j.col) << j.what;
    EXPECT_EQ(Screen.at(12, 20).ch != '#', j.redraws) << j.what;
    // As after any key: the cursor on the byte's first digit, its character marked, the status row.
    EXPECT_EQ(Screen.cur_x, 11 + j.col) << j.what;
    EXPECT_EQ(Screen.cur_y, 4 + j.line - j.top) << j.what;
    EXPECT_EQ(Screen.at(51 + j.col / 3, 4 + j.line - j.top).att, 0x34) << j.what;
    EXPECT_EQ(count_att(Screen, 0x34), 1) << j.what;
    const std::string status = row_text(Screen, 3);
    EXPECT_NE(status.find("Line:" + std::to_string(j.line + 1) + " "), std::string::npos) << j.what << status;
  }
}

TEST_F(Goto_byte, TrimsTheLineItLeavesButNotTheOneItStaysOn) {
  const std::string data = "ABCDEFGHIJ   " + std::string(13, 'x') + "0123456789ab ";
  load_and_show(dir_.file("blanks", data));
  goto_byte(&Editor, &Editor_win, 5);  // the same line: nothing is left
  EXPECT_EQ(line_text(&Editor, 0).size(), 55u);
  goto_byte(&Editor, &Editor_win, 30);
  EXPECT_EQ(std::string(line_text(&Editor, 0).c_str()), "41,42,43,44,45,46,47,48,49,4A,20,20,20  ABCDEFGHIJ");
  EXPECT_EQ(line_text(&Editor, 1).size(), 55u);  // the line passed over stays as it was
}

TEST_F(Goto_byte, OffsetBeyondTheLinesMovesNothing) {
  load_and_show(counting_file(dir_, "small", 20));
  goto_byte(&Editor, &Editor_win, 26);
  EXPECT_EQ(Editor.line, 0);
  EXPECT_EQ(Editor.col, 0);
}

}  // namespace
}  // namespace bt::test
