// Drawing the document: text rows, the status row and its counts, the cursor.
#include <gtest/gtest.h>

#include "app/shell.h"
#include "document/editor.h"
#include "platform/kit/event.h"
#include "platform/kit/keys.h"
#include "platform/kit/window.h"
#include "tests/support/golden.h"
#include "view/display.h"
#include "view/navigate.h"

namespace bt::test {
namespace {

// Loads documents of known bytes, sends keys and compares what then stands in Screen with rows the
// tests build themselves. The editor's window is read from column 11 to 69: its status row is
// screen row 3 and its text rows are 4 to 21. printable_file and printable_line follow the same
// byte sequence, one as a file and the other as the row it should give. Editor, Editor_win and
// Screen are shared globals, so a test that loads more than once calls destroy_edit before each
// load.
class Rendering : public Viewer_test {
 protected:
  // The window's inside: the status row and the 18 text rows, columns 11 to 69.
  std::string inside() const { return screen_chars(Screen, 11, 3, 69, 21); }
  std::string inside_atts() const { return screen_atts(Screen, 11, 3, 69, 21); }
  // Pads each row to the 59 columns from 11 to 69. A row must not be longer than that, because the
  // unsigned subtraction would wrap and the string constructor would throw.
  static std::string rows_of(const std::vector<std::string>& rows) {
    std::string s;
    for (const auto& r : rows) s += r + std::string(59 - r.size(), ' ') + "\n";
    return s;
  }
};

// Printable bytes only, so that the golden text shows each character as itself.
int printable(int i) { return 32 + i % 95; }

std::string printable_file(const Temp_dir& dir, const std::string& name, int n) {
  std::string data;
  for (int i = 0; i < n; ++i) data += static_cast<char>(printable(i));
  return dir.file(name, data);
}

// A full row is 38 characters of hex, two blanks and 13 characters, 53 in all. A line with another
// one after it has two more blanks, which makes 55.
std::string printable_line(int first, bool more) {
  std::string hex, chars;
  for (int k = 0; k < 13; ++k) {
    char b[4];
    std::snprintf(b, sizeof b, k < 12 ? "%02X," : "%02X", printable(first + k));
    hex += b;
    chars += static_cast<char>(printable(first + k));
  }
  return hex + "  " + chars + (more ? "  " : "");
}

TEST_F(Rendering, OneLineDocumentLeavesTheOtherRowsBlank) {
  load_and_show(dir_.file("one", "0123456789abc"));
  std::vector<std::string> rows = {"    1 lines   Line:1     Col:1     char:1         13 bytes",
                                   "30,31,32,33,34,35,36,37,38,39,61,62,63  0123456789abc"};
  // The rows added here are empty, and rows_of turns them into blank ones: one status row and 18
  // text rows.
  rows.resize(19);
  EXPECT_EQ(inside(), rows_of(rows));
  // The character of byte 0 stands 40 columns into the row, at screen column 51, so the mark
  // splits the 59 columns into 40, 1 and 18.
  std::string atts = std::string(59, 'g') + "\n" + std::string(40, 'b') + "h" + std::string(18, 'b') + "\n";
  for (int i = 0; i < 17; ++i) atts += std::string(59, 'b') + "\n";
  EXPECT_EQ(inside_atts(), atts);
}

TEST_F(Rendering, EighteenLinesFillTheWindowAndANineteenthWaitsForAScroll) {
  for (int n : {18, 19}) {
    destroy_edit(&Editor);
    load_and_show(printable_file(dir_, "f" + std::to_string(n), 13 * n));
    std::vector<std::string> rows = {n == 18 ? "   18 lines   Line:1     Col:1     char:1        234 bytes"
                                             : "   19 lines   Line:1     Col:1     char:1        247 bytes"};
    for (int i = 0; i < 18; ++i) {
      // With 18 lines the last row shown is the document's last line and has no trailing blanks.
      // With 19 it is followed by one more, so its 55 characters are cut to 54.
      std::string l = printable_line(13 * i, i < n - 1);
      rows.push_back(l.substr(0, 54));  // 54 visual columns are drawn of a line
    }
    EXPECT_EQ(inside(), rows_of(rows)) << n << " lines";
  }
}

TEST_F(Rendering, StatusRowCountsAFullDocumentAndQuestionMarksACutOne) {
  // 77987 bytes are exactly 5999 lines of 13. One byte more would need a 6000th line, and the
  // counts turn into question marks.
  const struct {
    int size;
    int key;  // 0: none
    const char* row;
  } table[] = {
      {77987, 0, "          | 5999 lines   Line:1     Col:1     char:1      77987 bytes |"},
      {77988, 0, "          |  ?   lines   Line:1     Col:1     char:1        ?   bytes |"},
      {77988, KEY_CTRL_PGDN, "          |  ?   lines   Line:5999  Col:1     char:1        ?   bytes |"},
  };
  for (const auto& c : table) {
    destroy_edit(&Editor);
    load_and_show(counting_file(dir_, "f" + std::to_string(c.size), c.size, 1));
    if (c.key) key(c.key);
    EXPECT_EQ(row_text(Screen, 3), c.row) << c.size << " bytes";
  }
}

TEST_F(Rendering, StatusRowFollowsTheCursorColumnAndTheScreenCursorStandsOnIt) {
  load_and_show(counting_file(dir_, "f", 40, 65));
  const std::pair<int, const char*> table[] = {
      {2, "Col:3     char:1 "}, {3, "Col:4     char:2 "}, {37, "Col:38    char:13 "}};
  // The columns must ascend, since the loop only moves right from where the last case stopped.
  // Three columns belong to a byte: column 37 gives 37 / 3 + 1 = 13.
  for (auto [col, want] : table) {
    while (Editor.col < col) key(KEY_RIGHT);
    EXPECT_NE(row_text(Screen, 3).find(want), std::string::npos) << row_text(Screen, 3);
    EXPECT_EQ(Screen.cur_x, 11 + col);
    EXPECT_EQ(Screen.cur_y, 4);
  }
}

TEST_F(Rendering, EveryCallLeavesTheWindowAttributeAsFound) {
  load_and_show(counting_file(dir_, "f", 13 * 40, 0));
  for (int k : {KEY_DOWN, KEY_PGDN, KEY_RIGHT, KEY_F1, KEY_CTRL_PGUP}) {
    key(k);
    EXPECT_EQ(Editor_win.att, 0x1E);
  }
}

TEST_F(Rendering, MoveInsideTheWindowRewritesNoTextRow) {
  // The 40 lines are more than the 18 rows, so that KEY_PGDN has something to scroll to.
  load_and_show(counting_file(dir_, "f", 13 * 40, 0));
  // Scribble on a text row: a redraw of the rows would paint over it.
  Screen.put(20, 10, '#', 0x1E);
  // Cell (20, 10) is text column 9, where a hex digit belongs, so a '#' there can only be the
  // scribble.
  for (int k : {KEY_DOWN, KEY_RIGHT, KEY_END, KEY_UP, KEY_CTRL_END, KEY_CTRL_HOME, KEY_LEFT}) key(k);
  EXPECT_EQ(Screen.at(20, 10).ch, '#');
  key(KEY_PGDN);
  EXPECT_NE(Screen.at(20, 10).ch, '#');
}

TEST(Make_edit_st, TabsExpandAndComposingStopsAtColumn54) {
  char out[192];
  // With a tab width of 2, the tab after one character fills a single column, while the two
  // leading tabs below fill two each.
  make_edit_st("a\tb", out, 2);
  EXPECT_STREQ(out, "a b");
  make_edit_st("\t\tx", out, 2);
  EXPECT_STREQ(out, "    x");
  const std::string long_line(60, 'z');
  make_edit_st(long_line.c_str(), out, 2);
  EXPECT_EQ(std::string(out), std::string(54, 'z'));
}

}  // namespace
}  // namespace bt::test
