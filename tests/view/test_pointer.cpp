// The mouse in the viewer: the byte under a cell, clicks that put the cursor on it, the wheel.
#include <gtest/gtest.h>

#include "app/shell.h"
#include "document/editor.h"
#include "platform/kit/event.h"
#include "platform/kit/keys.h"
#include "tests/support/golden.h"
#include "view/navigate.h"
#include "view/pointer.h"

namespace bt::test {
namespace {

// The viewer's inside begins at column 11, row 3 (the status row); the first text row is row 4,
// the hex part of a line begins at column 11 and its characters at column 51.
constexpr int X0 = 11, Text_y = 4, Chars_x = 51;

// Mouse reports go straight to editor_event, and the tests read the result from the shared Editor
// and Screen. Coordinates are screen cells, so a test adds the window's origin to a column or row
// of the text.
class Pointer : public Viewer_test {
 protected:
  void load(int lines) {
    destroy_edit(&Editor);
    load_and_show(counting_file(dir_, "f" + std::to_string(lines), 13 * static_cast<size_t>(lines), 32));
  }
  // Type 1 marks the event as no key press. The key is cleared as well, so that a code left by an
  // earlier event can play no part.
  void mouse(Mouse_report m) {
    Event.type = 1;
    Event.key = 0;
    Event.mouse = m;
    editor_event(&Editor, &Editor_win);
  }
  // The result is a plain left press. Tests that need another kind of report change single fields
  // of it.
  static Mouse_report at(int x, int y) { return mouse_from_code(0, x, y, false); }
  // Button 0 is a step up and button 1 a step down. The cell (40, 10) lies inside the window's
  // text rows.
  static Mouse_report wheel(int button) {
    Mouse_report m = at(40, 10);
    m.wheel = true;
    m.button = button;
    return m;
  }
};

TEST_F(Pointer, ByteUnderACell) {
  load(40);
  // In the hex part the byte is column / 3, so a comma counts with the two digits before it; among
  // the characters it is the column less 40. The line adds 13 for each one above it: with top 10,
  // row 2 and column 6 the result is (10 + 2) * 13 + 6 / 3 = 158. Cells that show no byte give -1.
  const struct {
    const char* what;
    int top, x, y;
    int64_t byte;
  } cases[] = {
      {"first digit", 0, X0, Text_y, 0},
      {"second digit", 0, X0 + 1, Text_y, 0},
      {"a comma belongs to the byte before it", 0, X0 + 2, Text_y, 0},
      {"the second pair", 0, X0 + 3, Text_y, 1},
      {"the 13th pair", 0, X0 + 37, Text_y, 12},
      {"the blanks after the hex part", 0, X0 + 38, Text_y, -1},
      {"the blank before the characters", 0, X0 + 39, Text_y, -1},
      {"the first character", 0, Chars_x, Text_y, 0},
      {"the 13th character", 0, Chars_x + 12, Text_y, 12},
      {"past the characters", 0, Chars_x + 13, Text_y, -1},
      {"the status row", 0, X0, Text_y - 1, -1},
      {"the left border", 0, X0 - 1, Text_y, -1},
      {"the second row", 0, X0 + 4, Text_y + 1, 14},
      {"the last row", 0, Chars_x + 5, Text_y + 17, 17 * 13 + 5},
      {"the bottom border", 0, X0, Text_y + 18, -1},
      {"a scrolled window", 10, X0 + 6, Text_y + 2, 12 * 13 + 2},
      {"the message line", 0, X0, 24, -1},
  };
  for (const auto& c : cases) {
    // Only the top line changes; the cursor stays where it was, as the lookup goes by what the
    // window shows.
    Editor.top_line = c.top;
    EXPECT_EQ(byte_at_cell(&Editor, &Editor_win, c.x, c.y), c.byte) << c.what;
  }
  // Two lines end at byte 25, so the third text row is inside the window but has no byte.
  load(2);
  EXPECT_EQ(byte_at_cell(&Editor, &Editor_win, X0, Text_y + 1), 13);
  EXPECT_EQ(byte_at_cell(&Editor, &Editor_win, X0, Text_y + 2), -1) << "a row below the last line";
}

TEST_F(Pointer, ClickPutsTheCursorOnTheByteAndTrimsTheLineLeft) {
  std::string data = "ABCDEFGHIJ   " + std::string(13, 'x') + "0123456789abc";
  destroy_edit(&Editor);
  load_and_show(dir_.file("blanks", data));
  mouse(at(Chars_x + 4, Text_y));  // the E
  EXPECT_EQ(Editor.line, 0);
  // A click on a character puts the cursor in the hex part, on the first digit of the same byte: 4
  // * 3 = 12.
  EXPECT_EQ(Editor.col, 12);
  EXPECT_EQ(line_text(&Editor, 0).size(), 55u) << "a click on the same line trims nothing";
  // Column 31 is the second digit of byte 31 / 3 = 10, and the cursor snaps back to its first
  // digit at 10 * 3 = 30.
  mouse(at(X0 + 31, Text_y + 2));  // the second digit of 61 in line 3
  EXPECT_EQ(Editor.line, 2);
  EXPECT_EQ(Editor.col, 30);
  // Leaving a line by a click cuts it just as a vertical key does.
  EXPECT_EQ(std::string(line_text(&Editor, 0).c_str()), "41,42,43,44,45,46,47,48,49,4A,20,20,20  ABCDEFGHIJ");
  EXPECT_EQ(Screen.cur_x, X0 + 30);
  EXPECT_EQ(Screen.cur_y, Text_y + 2);
  EXPECT_EQ(row_text(Screen, 3).substr(11, 42), "    3 lines   Line:3     Col:31    char:11")
      << "the status row follows";
}

TEST_F(Pointer, ClicksThatAreNoPlainLeftPressMoveNothing) {
  load(40);
  Editor.line = 5;
  Editor.col = 7;
  Mouse_report shifted = at(X0, Text_y), released = at(X0, Text_y), right = at(X0, Text_y),
               dragged = at(X0, Text_y);
  shifted.shift = true;
  released.release = true;
  right.button = 2;
  dragged.motion = true;
  // The last two are plain presses on cells without a byte: the blank after the hex part and the
  // message line.
  for (const Mouse_report& m : {shifted, released, right, dragged, at(X0 + 38, Text_y), at(X0, 24)}) {
    mouse(m);
    EXPECT_EQ(Editor.line, 5);
    EXPECT_EQ(Editor.col, 7);
  }
}

TEST_F(Pointer, WheelStepMovesThreeLinesAsUpAndDownDo) {
  load(40);
  const struct {
    const char* what;
    int from_line, from_top, button;
    int line, top;
  } steps[] = {
      {"down inside the window", 0, 0, 1, 3, 0},      {"down at the last row scrolls", 16, 0, 1, 19, 2},
      {"down near the last line", 38, 22, 1, 39, 22}, {"up inside the window", 10, 5, 0, 7, 5},
      {"up at the first row scrolls", 6, 5, 0, 3, 3}, {"up near the first line", 1, 0, 0, 0, 0},
  };
  for (const auto& s : steps) {
    Editor.line = s.from_line;
    Editor.top_line = s.from_top;
    Editor.col = 9;
    key(KEY_F4);  // draws the state as the previous event would have left it
    mouse(wheel(s.button));
    EXPECT_EQ(Editor.line, s.line) << s.what;
    EXPECT_EQ(Editor.top_line, s.top) << s.what;
    EXPECT_EQ(Editor.col, 9) << s.what;
  }
  Mouse_report with_ctrl = wheel(1);
  with_ctrl.ctrl = true;
  mouse(with_ctrl);
  EXPECT_EQ(Editor.line, 0) << "a wheel step with Ctrl is no scroll";
}

}  // namespace
}  // namespace bt::test
