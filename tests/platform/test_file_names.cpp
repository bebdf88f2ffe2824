// Names shown on the screen and matched against a mask.
#include <gtest/gtest.h>

#include "platform/files/file_names.h"

namespace bt {
namespace {

TEST(File_names, DisplayNameShowsOneSafeCellPerCharacter) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"plain name.txt", "plain name.txt"},
      {"a\x01z\x7f", "a?z?"},
      {"caf\xc3\xa9", "caf\x82"},        // two bytes, one character, in code page 437
      {"\xce\xb1\xc3\x9f", "\xe0\xe1"},  // alpha and sharp s, as the code page has them
      {"\xe2\x82\xac"
       "5",
       "?5"},                       // three bytes, not in the code page
      {"\xf0\x9f\x98\x80!", "?!"},  // four bytes
      {"\xc3", "?"},                // cut short at the end
      {"\xc3"
       "A",
       "?A"},                        // no continuation byte
      {"\xc0\xaf", "??"},            // overlong form
      {"\xed\xa0\x80", "???"},       // a surrogate
      {"\xf4\x90\x80\x80", "????"},  // beyond U+10FFFF
      {"\xc2\x9b[2J", "?[2J"},       // a C1 control written in UTF-8
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(display_name(in), want) << in;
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
