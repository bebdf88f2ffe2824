// Cursor movement, scrolling and trimming, as a table of keys on documents of several sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "app/shell.h"
#include "document/editor.h"
#include "platform/kit/event.h"
#include "platform/kit/keys.h"
#include "tests/support/golden.h"
#include "view/navigate.h"

namespace bt::test {
namespace {

// Positions are zero-based: line is the cursor's line, top the first line shown and col an index
// into the line's text. The test narrows them to the editor's int16_t fields, so values must stay
// within that range.
struct State {
  int line, top, col;
};

struct Move {
  const char* what;
  int lines;
  State from;
  int key;
  State to;
  bool redraws;  // the text rows are drawn again
};

const Move Moves[] = {
    {"Up on the only line", 1, {0, 0, 0}, KEY_UP, {0, 0, 0}, false},
    {"Down on the only line", 1, {0, 0, 0}, KEY_DOWN, {0, 0, 0}, false},
    {"PgUp on the only line still redraws", 1, {0, 0, 0}, KEY_PGUP, {0, 0, 0}, true},
    {"PgDn on the only line still redraws", 1, {0, 0, 0}, KEY_PGDN, {0, 0, 0}, true},
    {"Ctrl-PgUp on the only line", 1, {0, 0, 0}, KEY_CTRL_PGUP, {0, 0, 0}, true},
    {"Ctrl-PgDn on the only line", 1, {0, 0, 0}, KEY_CTRL_PGDN, {0, 0, 0}, true},
    {"Down inside the window", 40, {5, 0, 5}, KEY_DOWN, {6, 0, 5}, false},
    {"Down from the last row scrolls", 40, {17, 0, 5}, KEY_DOWN, {18, 1, 5}, true},
    {"Down on the last line", 40, {39, 22, 5}, KEY_DOWN, {39, 22, 5}, false},
    {"Up inside the window", 40, {3, 1, 4}, KEY_UP, {2, 1, 4}, false},
    {"Up from the first row scrolls", 40, {1, 1, 4}, KEY_UP, {0, 0, 4}, true},
    {"PgUp near the top goes to line 0", 40, {20, 10, 7}, KEY_PGUP, {0, 0, 7}, true},
    {"PgUp with top_line exactly a page", 40, {20, 18, 7}, KEY_PGUP, {0, 0, 7}, true},
    {"PgUp further down moves a page", 60, {30, 25, 7}, KEY_PGUP, {12, 7, 7}, true},
    {"PgDn moves a page", 60, {0, 0, 9}, KEY_PGDN, {18, 18, 9}, true},
    {"PgDn while two pages follow", 60, {18, 18, 9}, KEY_PGDN, {36, 36, 9}, true},
    {"PgDn near the end goes to the last line", 60, {30, 30, 9}, KEY_PGDN, {59, 42, 9}, true},
    {"PgDn keeps column 37", 60, {0, 0, 37}, KEY_PGDN, {18, 18, 37}, true},
    {"PgDn with fewer lines than rows", 10, {0, 0, 0}, KEY_PGDN, {9, 0, 0}, true},
    {"Ctrl-PgDn to the end", 40, {0, 0, 3}, KEY_CTRL_PGDN, {39, 22, 3}, true},
    {"Ctrl-PgDn with fewer lines than rows", 10, {2, 0, 3}, KEY_CTRL_PGDN, {9, 0, 3}, true},
    {"Ctrl-PgUp to the start", 40, {30, 22, 3}, KEY_CTRL_PGUP, {0, 0, 3}, true},
    {"Ctrl-End to the last line shown", 40, {2, 0, 6}, KEY_CTRL_END, {17, 0, 6}, false},
    {"Ctrl-End with fewer lines than rows", 10, {2, 0, 6}, KEY_CTRL_END, {9, 0, 6}, false},
    {"Ctrl-Home to the first line shown", 40, {30, 22, 6}, KEY_CTRL_HOME, {22, 22, 0}, false},
    {"Home", 40, {5, 0, 20}, KEY_HOME, {5, 0, 0}, false},
    {"End", 40, {5, 0, 2}, KEY_END, {5, 0, 37}, false},
    {"Left", 40, {5, 0, 5}, KEY_LEFT, {5, 0, 4}, false},
    {"Left at column 0", 40, {5, 0, 0}, KEY_LEFT, {5, 0, 0}, false},
    {"Right", 40, {5, 0, 5}, KEY_RIGHT, {5, 0, 6}, false},
    {"Right at column 37", 40, {5, 0, 37}, KEY_RIGHT, {5, 0, 37}, false},
    {"A key that is no move", 40, {5, 0, 5}, KEY_F1, {5, 0, 5}, false},
};

class Navigation : public Viewer_test {
 protected:
  // The old document is released before the next one takes its place in the shared Editor. A line
  // shows 13 bytes, so 13 * lines bytes give exactly the requested number of lines, with the last
  // one full.
  void load(int lines) {
    destroy_edit(&Editor);
    load_and_show(counting_file(dir_, "f" + std::to_string(lines), 13 * static_cast<size_t>(lines), 32));
  }
};

TEST_F(Navigation, TableOfKeys) {
  // No row asks for 0 lines, so the first row is sure to load a document.
  int loaded = 0;
  for (const Move& m : Moves) {
    // Neighbouring rows of equal size share one document. Lines trimmed by earlier rows stay
    // trimmed, which the expected positions must not depend on.
    if (m.lines != loaded) load(loaded = m.lines);
    Editor.line = static_cast<int16_t>(m.from.line);
    Editor.top_line = static_cast<int16_t>(m.from.top);
    Editor.col = static_cast<int16_t>(m.from.col);
    key(KEY_F4);                    // draws the state as the previous event would have left it
    // The mark goes in after the F4 draw, so only the tested key can remove it. Screen row 20 is a
    // text row even when the document is shorter, because a redraw also clears the rows below the
    // last line.
    Screen.put(12, 20, '#', 0x1E);  // a redraw of the text rows paints over it
    key(m.key);
    EXPECT_EQ(Editor.line, m.to.line) << m.what;
    EXPECT_EQ(Editor.top_line, m.to.top) << m.what;
    EXPECT_EQ(Editor.col, m.to.col) << m.what;
    EXPECT_EQ(Screen.at(12, 20).ch != '#', m.redraws) << m.what;
  }
}

TEST_F(Navigation, NonKeyEventChangesNothing) {
  load(40);
  key(KEY_DOWN, 1);
  EXPECT_EQ(Editor.line, 0);
}

TEST_F(Navigation, VerticalKeysTrimTheLineTheCursorLeavesAndOnlyThat) {
  // The 39 bytes fill three lines: text ending in three blanks, nothing but blanks, and text with
  // no blanks at its end. Each is cut to a different length.
  std::string data = "ABCDEFGHIJ   " + std::string(13, ' ') + "0123456789abc";
  destroy_edit(&Editor);
  load_and_show(dir_.file("blanks", data));
  // Only blanks at the very end of the line go. The three 20 pairs stay, as the hex part is
  // followed by characters, and 38 + 2 + 10 = 50 of the 55 positions remain.
  const std::string first = "41,42,43,44,45,46,47,48,49,4A,20,20,20  ABCDEFGHIJ";
  key(KEY_RIGHT);
  key(KEY_END);
  EXPECT_EQ(line_text(&Editor, 0).size(), 55u);  // horizontal keys trim nothing
  key(KEY_DOWN);
  EXPECT_EQ(std::string(line_text(&Editor, 0).c_str()), first);
  // The cursor has arrived on this line but not left it, so it keeps its full length.
  EXPECT_EQ(line_text(&Editor, 1).size(), 55u);
  key(KEY_DOWN);  // leaving a line of thirteen blanks cuts it back to its hex part
  EXPECT_EQ(std::string(line_text(&Editor, 1).c_str()), "20,20,20,20,20,20,20,20,20,20,20,20,20");
  key(KEY_DOWN);  // Down on the last line moves nothing but trims it
  EXPECT_EQ(Editor.line, 2);
  // This text has no blanks among its 13 characters, so it ends at 38 + 2 + 13 = 53 and loses just
  // the two positions behind them.
  EXPECT_EQ(std::string(line_text(&Editor, 2).c_str()),
            "30,31,32,33,34,35,36,37,38,39,61,62,63  0123456789abc");
}

// The all-blank and empty strings check that the backward scan stops at the start of the buffer.
// In the second pair the inner blank survives while the mixed tabs and blanks after b go.
TEST(Strip_str, RemovesTrailingBlanksAndTabsOnly) {
  const std::pair<const char*, const char*> table[] = {
      {"ab  ", "ab"}, {"a b\t \t", "a b"}, {"   ", ""}, {"", ""}, {"x", "x"}};
  for (auto [in, want] : table) {
    // strip_str shortens its argument in place, so each literal is first copied to a writable
    // buffer; an input may have at most 15 characters.
    char buf[16];
    std::strcpy(buf, in);
    strip_str(buf);
    EXPECT_STREQ(buf, want) << '"' << in << '"';
  }
}

TEST_F(Navigation, VisToPhysCountsPastTheEndOfTheText) {
  destroy_edit(&Editor);
  load_and_show(dir_.file("blanks", std::string(13, ' ')));
  EXPECT_EQ(vis_to_phys(0, &Editor), 0);
  EXPECT_EQ(vis_to_phys(20, &Editor), 20);
  // Trimming leaves the 38 characters of the hex part, so column 50 lies 12 past the end and maps
  // to 38 + 12 = 50.
  trim_line(&Editor, 0);  // a short text: positions past its end count one column each
  ASSERT_EQ(line_text(&Editor, 0).size(), 38u);
  EXPECT_EQ(vis_to_phys(50, &Editor), 50);
  EXPECT_EQ(text_vis_to_phys("abc", 10, 2), 10);
  EXPECT_EQ(text_vis_to_phys("\tab", 2, 2), 1);  // the tab covers columns 0 and 1
  EXPECT_EQ(text_vis_to_phys("\tab", 3, 2), 2);
  // The three characters cover four columns, 0 to 3. Column 6 is two beyond them, which gives
  // index 3 + 2 = 5.
  EXPECT_EQ(text_vis_to_phys("\tab", 6, 2), 5);  // past the end after a tab
}

}  // namespace
}  // namespace bt::test
