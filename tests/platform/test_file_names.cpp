// Names shown on the screen and matched against a mask.
#include <gtest/gtest.h>

#include "platform/files/file_names.h"
#include "platform/kit/glyphs.h"
#include "platform/kit/message_line.h"
#include "platform/kit/screen.h"
#include "platform/kit/text_cells.h"
#include "platform/tty/renderer.h"
#include "platform/tty/terminfo.h"
#include "tests/support/golden.h"
#include "tests/support/vt_screen.h"

namespace bt::test {
namespace {

// A name written on the screen: the glyphs its cells show (UTF-8), one letter a cell (c a code
// page 437 cell, t a cell of text, w and - the two cells of a wide character), and the bytes of
// the code page 437 cells.
struct Shown {
  std::string glyphs, kinds, bytes;
};
Shown shown(const std::string& name) {
  screen_reset();
  const int n = put_text(0, 0, display_name(name), Att_blank, Scr_cols);
  Shown out;
  for (int x = 0; x < n; ++x) {
    const Cell& c = Screen.at(x, 0);
    if (c.text == Text_tail) {
      out.kinds += '-';
    } else if (c.text) {
      out.glyphs += cell_text(c.text).bytes;
      out.kinds += cell_text(c.text).cells == 2 ? 'w' : 't';
    } else {
      out.glyphs += utf8_encode(cp437_glyph(c.ch));
      out.kinds += 'c';
      out.bytes += static_cast<char>(c.ch);
    }
  }
  return out;
}

// Screen memory as a terminal shows it after the renderer's bytes: with UTF-8, or plain ASCII.
Vt_screen on_terminal(bool utf8) {
  Term_caps caps;
  EXPECT_EQ(load_caps("tmux-256color", {}, caps), Caps_error::none);
  Renderer r(caps, utf8, Colour_mode::sixteen);
  r.set_size(Scr_cols, Scr_rows);
  Vt_screen vt(Scr_cols, Scr_rows, caps.bce);
  vt.feed(r.begin());
  vt.feed(r.frame(Screen));
  return vt;
}

TEST(File_names, NamesShowEveryScriptTheLocaleShows) {
  struct Case {
    const char* in;
    const char* glyphs;  // in a UTF-8 locale
    const char* kinds;
    const char* other;  // the cells' bytes in any other locale, where each byte is a cell
  };
  const Case cases[] = {
      {"plain name.txt", "plain name.txt", "cccccccccccccc", "plain name.txt"},
      {"a\x01z\x7f\x1b", "a?z??", "ccccc", "a?z??"},      // control characters never reach the terminal
      {"caf\u00e9", "caf\u00e9", "cccc", "caf\xc3\xa9"},  // é is a cell of the code page
      {"\u00f8l", "\u00f8l", "tc", "\xc3\xb8l"},          // ø is not
      {"\u041f\u0440\u0438\u0432\u0435\u0442.txt", "\u041f\u0440\u0438\u0432\u0435\u0442.txt", "ttttttcccc",
       "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82.txt"},
      {"\u65e5\u672c\u8a9e.txt", "\u65e5\u672c\u8a9e.txt", "w-w-w-cccc",
       "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.txt"},
      {"\uff21", "\uff21", "w-", "\xef\xbc\xa1"},    // fullwidth
      {"e\u0301x", "e\u0301x", "tc", "e\xcc\x81x"},  // a combining mark joins its base
      {"\u0301a", "?a", "cc",
       "\xcc\x81"
       "a"},                                                       // a mark without a base
      {"\U0001f600!", "\U0001f600!", "w-c", "\xf0\x9f\x98\x80!"},  // emoji
      {"\u20ac5", "\u20ac5", "tc",
       "\xe2\x82\xac"
       "5"},
      {"a\u202eb\u200bc", "a?b?c", "ccccc",
       "a\xe2\x80\xae"
       "b\xe2\x80\x8b"
       "c"},                                                             // format characters
      {"\xc2\x9b[2J", "?[2J", "cccc", "\xc2\x9b[2J"},                    // a C1 control written in UTF-8
      {"\U000e0001\ue000", "??", "cc", "\xf3\xa0\x80\x81\xee\x80\x80"},  // a tag, private use
      // Bytes that are not UTF-8 show as their own glyphs.
      {"\xe9t\xe9", "\u0398t\u0398", "ccc", "\xe9t\xe9"},
      {"\xc3", "\u251c", "c", "\xc3"},                                // cut short at the end
      {"\xc0\xaf", "\u2514\u00bb", "cc", "\xc0\xaf"},                 // overlong form
      {"\xed\xa0\x80", "\u03c6\u00e1\u00c7", "ccc", "\xed\xa0\x80"},  // a surrogate
  };
  for (const Case& c : cases) {
    {
      const Utf8_locale utf8;
      const Shown s = shown(c.in);
      EXPECT_EQ(s.glyphs, c.glyphs) << c.in;
      EXPECT_EQ(s.kinds, c.kinds) << c.in;
      EXPECT_EQ(name_cells(c.in), std::string(c.kinds).size()) << c.in;
      // A terminal that takes the renderer's bytes shows the same, in the same cells.
      const Vt_screen vt = on_terminal(true);
      std::string row;
      for (size_t x = 0; x < s.kinds.size(); ++x) {
        const Vt_cell& cell = vt.at(static_cast<int>(x), 0);
        if (cell.ch == Vt_wide_tail) continue;
        row += utf8_encode(cell.ch);
        for (const char32_t m : cell.marks) row += utf8_encode(m);
      }
      EXPECT_EQ(row, s.glyphs) << c.in;
      for (size_t x = 0; x < s.kinds.size(); ++x)
        EXPECT_EQ(vt.at(static_cast<int>(x), 0).ch == Vt_wide_tail, s.kinds[x] == '-') << c.in << " " << x;
      EXPECT_TRUE(vt.errors.empty()) << c.in << ": " << vt.errors.front();
    }
    const Shown s = shown(c.in);
    EXPECT_EQ(s.bytes, c.other) << c.in;
    EXPECT_EQ(s.kinds, std::string(std::string(c.other).size(), 'c')) << c.in;
    const Vt_screen vt = on_terminal(false);
    for (size_t x = 0; x < s.kinds.size(); ++x) {
      const char32_t ch = vt.at(static_cast<int>(x), 0).ch;
      EXPECT_TRUE(ch >= 32 && ch < 127) << c.in << ": plain ASCII at " << x;
    }
  }
}

TEST(File_names, WideCharactersAreCutWholeAndOverwrittenWhole) {
  const Utf8_locale utf8;
  screen_reset();
  // The limit falls inside the second wide character: it is left out, its first cell blank.
  EXPECT_EQ(put_text(10, 3, "\u65e5\u672c", Att_blank, 3), 3);
  EXPECT_EQ(row_text(Screen, 3), std::string(10, ' ') + "\u65e5");
  EXPECT_EQ(Screen.at(12, 3), (Cell{' ', Att_blank, 0}));
  // Nor at the right edge of the screen.
  EXPECT_EQ(put_text(Scr_cols - 1, 4, "\u65e5", Att_blank, 5), 1);
  EXPECT_EQ(Screen.at(Scr_cols - 1, 4).text, 0);
  // Writing over either cell of a wide character leaves a blank in the other one.
  put_text(0, 5, "\u65e5\u672c", Att_blank, 4);
  Screen.put(1, 5, 'x', Att_blank);
  Screen.put(2, 5, 'y', Att_blank);
  EXPECT_EQ(row_text(Screen, 5), " xy");
  for (int x = 0; x < 4; ++x) EXPECT_EQ(Screen.at(x, 5).text, 0) << x;
  // A row copied cell by cell, as a window scrolls or gives back what it covered, keeps them.
  put_text(0, 6, "a\u65e5b", Att_blank, 10);
  for (int x = 0; x < 5; ++x) Screen.put(x, 7, Screen.at(x, 6));
  EXPECT_EQ(row_text(Screen, 7), "a\u65e5b");
  EXPECT_TRUE(Screen.at(1, 7).wide());
}

TEST(File_names, CutsCountCells) {
  const Utf8_locale utf8;
  const std::string name = "\u65e5\u672c\u8a9e.txt";  // 10 cells
  EXPECT_EQ(text_cells(name), 10u);
  EXPECT_EQ(text_head(name, 3), "\u65e5");
  EXPECT_EQ(text_tail(name, 5), ".txt");
  EXPECT_EQ(text_tail(name, 6), "\u8a9e.txt");
  EXPECT_EQ(text_head("e\u0301\u0302z", 1), "e\u0301\u0302") << "marks stay with their base";
  EXPECT_EQ(fit_name("/\u0434\u0438\u0440/\u65e5\u672c\u8a9e.txt", 8), "....txt") << "no half character";
  EXPECT_EQ(fit_name("/\u0434\u0438\u0440/\u65e5\u672c\u8a9e.txt", 11), "...\u672c\u8a9e.txt");
}

TEST(File_names, FitNameKeepsTheEndOfALongName) {
  EXPECT_EQ(fit_name("short", 10), "short");
  EXPECT_EQ(fit_name("/a/long/path/file.bin", 12), ".../file.bin");
  EXPECT_EQ(fit_name("\x1b\x1b", 2), "??") << "cut after the name is made safe";
  EXPECT_EQ(fit_name("abcdef", 2), "..");
}

TEST(File_names, MessageWithANameFitsTheLineWithItsWordsWhole) {
  const std::string dir = "/" + std::string(100, 'd') + "/data.bin";
  const struct {
    std::string before, name, after, want;
  } cases[] = {
      {"Cannot open ", "data.bin", ": Permission denied", "Cannot open data.bin: Permission denied"},
      {"Cannot open ", dir, ": Permission denied",
       "Cannot open ..." + std::string(37, 'd') + "/data.bin: Permission denied"},
      {"", dir, std::string(78, 'w'), ".." + std::string(78, 'w')},
      {"", "\x1b" + dir, " x", "..." + std::string(66, 'd') + "/data.bin x"},
  };
  for (const auto& c : cases) {
    const std::string got = with_name(c.before, c.name, c.after);
    EXPECT_EQ(got, c.want);
    EXPECT_LE(text_cells(got), Msg_cols);
  }
}

TEST(File_names, MessageWithAWideNameIsCutByCells) {
  const Utf8_locale utf8;
  std::string wide;
  for (int i = 0; i < 50; ++i) wide += "\u65e5";
  std::string kept;
  for (int i = 0; i < 20; ++i) kept += "\u65e5";
  const std::string got = with_name("Cannot open ", "/" + wide + "/x.bin", ": Permission denied");
  EXPECT_EQ(got, "Cannot open ..." + kept + "/x.bin: Permission denied");
  EXPECT_EQ(text_cells(got), Msg_cols);
}

TEST(File_names, MaskMatches) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.*", "noext", true},    {"*.*", ".hidden", true}, {"*.*", "a.b", true},
      {"*", "x", true},          {"*.txt", "a.txt", true}, {"*.txt", "a.txt.bak", false},
      {"*.txt", "A.TXT", false}, {"a?c", "abc", true},     {"a?c", "ac", false},
      {"*b*c", "abxbc", true},   {"*b*c", "abxbd", false}, {"", "", true},
      {"a*", "", false},         {"**", "", true},
  };
  for (const Case& c : cases) EXPECT_EQ(mask_matches(c.mask, c.name), c.match) << c.mask << " " << c.name;
}

}  // namespace
}  // namespace bt::test
