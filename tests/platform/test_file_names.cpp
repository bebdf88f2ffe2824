// Names shown on the screen and matched against a mask.
#include <gtest/gtest.h>

#include "platform/files/file_names.h"
#include "platform/kit/message_line.h"

namespace bt {
namespace {

TEST(File_names, DisplayNameShowsOneSafeCellPerCharacter) {
  struct Case {
    const char* in;
    const char* utf8;   // cells in a UTF-8 locale
    const char* ascii;  // cells in any other locale
  };
  const Case cases[] = {
      {"plain name.txt", "plain name.txt", "plain name.txt"},
      {"a\x01z\x7f\x1b", "a?z??", "a?z??"},       // control characters never reach the terminal
      {"caf\xc3\xa9", "caf\x82", "caf\xc3\xa9"},  // é is one cell of the code page
      {"\xce\xb1\xc3\x9f\xc3\xb1\xc3\xbc", "\xe0\xe1\xa4\x81", "\xce\xb1\xc3\x9f\xc3\xb1\xc3\xbc"},
      {"\xe2\x94\x8c\xe2\x95\x90", "\xda\xcd", "\xe2\x94\x8c\xe2\x95\x90"},  // box drawing
      {"\xe2\x98\xba\xe2\x8c\x82", "\x01\x7f", "\xe2\x98\xba\xe2\x8c\x82"},  // the picture glyphs
      {"\xe2\x82\xac"
       "5",
       "?5",
       "\xe2\x82\xac"
       "5"},                                             // three bytes, not in the code page
      {"\xf0\x9f\x98\x80!", "?!", "\xf0\x9f\x98\x80!"},  // four bytes
      // Bytes that are not UTF-8 show as their own glyphs.
      {"\xc3", "\xc3", "\xc3"},  // cut short at the end
      {"\xc3"
       "A",
       "\xc3"
       "A",
       "\xc3"
       "A"},                                             // no continuation byte
      {"\xe9t\xe9", "\xe9t\xe9", "\xe9t\xe9"},           // a Latin-1 name
      {"\xc0\xaf", "\xc0\xaf", "\xc0\xaf"},              // overlong form
      {"\xed\xa0\x80", "\xed\xa0\x80", "\xed\xa0\x80"},  // a surrogate
      {"\xc2\x9b[2J", "?[2J", "\xc2\x9b[2J"},            // a C1 control written in UTF-8
  };
  for (const Case& c : cases) {
    EXPECT_EQ(display_name(c.in, true), c.utf8) << c.in;
    EXPECT_EQ(display_name(c.in, false), c.ascii) << c.in;
  }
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
    EXPECT_LE(got.size(), Msg_cols);
  }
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
}  // namespace bt
