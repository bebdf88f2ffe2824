// The glyph, ASCII stand-in and colour tables, each checked over all 256 values.
#include <gtest/gtest.h>
#include <iconv.h>

#include <clocale>
#include <cwchar>
#include <map>
#include <set>
#include <string>

#include "platform/kit/glyphs.h"

namespace bt {
namespace {

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

// The ASCII stand-in a byte is written as on a terminal without UTF-8.
char ascii(int b) { return glyph_bytes(false)[static_cast<size_t>(b)].b[0]; }

TEST(Glyphs, NoByteShowsAsAControlCharacter) {
  for (int b = 0; b < 256; ++b) {
    EXPECT_FALSE(is_control(cp437_glyph(static_cast<uint8_t>(b)))) << "byte " << b;
    EXPECT_EQ(glyph_bytes(false)[static_cast<size_t>(b)].n, 1) << "one stand-in byte for byte " << b;
    const char a = ascii(b);
    EXPECT_TRUE(a >= 0x20 && a < 0x7F) << "byte " << b;
  }
}

TEST(Glyphs, EveryByteHasItsOwnGlyph) {
  // A slip in the table shows as two bytes sharing a glyph; only the empty cell and the space
  // look alike.
  std::map<char32_t, int> seen;
  for (int b = 0; b < 256; ++b) {
    const char32_t g = cp437_glyph(static_cast<uint8_t>(b));
    if (b == 0x00) continue;
    EXPECT_TRUE(seen.emplace(g, b).second) << "bytes " << seen[g] << " and " << b;
  }
  EXPECT_EQ(cp437_glyph(0x00), U' ');
}

TEST(Glyphs, KnownGlyphs) {
  const std::pair<int, char32_t> known[] = {
      {0x01, U'\u263A'}, {0x02, U'\u263B'}, {0x03, U'\u2665'}, {0x07, U'\u2022'}, {0x0A, U'\u25D9'},
      {0x0D, U'\u266A'}, {0x1A, U'\u2192'}, {0x1B, U'\u2190'}, {0x1F, U'\u25BC'}, {0x20, U' '},
      {0x41, U'A'},      {0x7E, U'~'},      {0x7F, U'\u2302'}, {0x80, U'\u00C7'}, {0xB3, U'\u2502'},
      {0xC4, U'\u2500'}, {0xDA, U'\u250C'}, {0xD9, U'\u2518'}, {0xE1, U'\u00DF'}, {0xFE, U'\u25A0'},
      {0xFF, U'\u00A0'},
  };
  for (const auto& [b, g] : known) EXPECT_EQ(cp437_glyph(static_cast<uint8_t>(b)), g) << "byte " << b;
}

TEST(Glyphs, UpperHalfMatchesTheSystemCodePageConverter) {
  iconv_t cd = iconv_open("UTF-32LE", "IBM437");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no IBM437 converter on this system";
  for (int b = 0x80; b < 0x100; ++b) {
    char in = static_cast<char>(b);
    unsigned char out[4] = {};
    char* ip = &in;
    char* op = reinterpret_cast<char*>(out);
    size_t il = 1, ol = sizeof out;
    ASSERT_NE(iconv(cd, &ip, &il, &op, &ol), static_cast<size_t>(-1)) << "byte " << b;
    const char32_t want = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
    EXPECT_EQ(cp437_glyph(static_cast<uint8_t>(b)), want) << "byte " << b;
  }
  iconv_close(cd);
}

TEST(Glyphs, EveryGlyphTakesOneCell) {
  const std::string old = std::setlocale(LC_CTYPE, nullptr);
  if (!std::setlocale(LC_CTYPE, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale";
  for (int b = 0; b < 256; ++b)
    EXPECT_EQ(wcwidth(static_cast<wchar_t>(cp437_glyph(static_cast<uint8_t>(b)))), 1) << "byte " << b;
  std::setlocale(LC_CTYPE, old.c_str());
}

TEST(Glyphs, AsciiStandIns) {
  for (int b = 0x20; b < 0x7F; ++b) EXPECT_EQ(ascii(b), b);
  // Box drawing keeps the shape of a frame: lines as | and -, every joint as +.
  const std::pair<int, char> box[] = {{0xB3, '|'}, {0xBA, '|'}, {0xC4, '-'}, {0xCD, '-'}, {0xDA, '+'},
                                      {0xBF, '+'}, {0xC0, '+'}, {0xD9, '+'}, {0xC5, '+'}, {0xCE, '+'},
                                      {0xB4, '+'}, {0xC9, '+'}, {0x00, ' '}, {0xFF, ' '}, {0xDB, '#'}};
  for (const auto& [b, a] : box) EXPECT_EQ(ascii(b), a) << "byte " << b;
  for (int b = 0; b < 256; ++b) {
    const char32_t g = cp437_glyph(static_cast<uint8_t>(b));
    if (g >= 0x2500 && g <= 0x257F) {
      EXPECT_NE(std::string("+-|").find(ascii(b)), std::string::npos) << b;
    }
  }
}

// The bytes written for each character, decoded by the system's converter, are its glyph (or its
// stand-in); bytes that are written alike, and only those, share the first of them.
TEST(Glyphs, WrittenBytesAreTheGlyphAndAlikeBytesShareTheFirst) {
  iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
  for (int b = 0; b < 256; ++b) {
    const Glyph_bytes& g = glyph_bytes(true)[b];
    char in[3] = {g.b[0], g.b[1], g.b[2]};
    unsigned char out[8] = {};
    char* ip = in;
    char* op = reinterpret_cast<char*>(out);
    size_t il = g.n, ol = sizeof out;
    ASSERT_NE(iconv(cd, &ip, &il, &op, &ol), static_cast<size_t>(-1)) << "byte " << b;
    ASSERT_EQ(sizeof out - ol, 4u) << "one character for byte " << b;
    const char32_t got = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
    EXPECT_EQ(got, cp437_glyph(static_cast<uint8_t>(b))) << "byte " << b;
  }
  iconv_close(cd);
  for (const bool utf8 : {true, false}) {
    const auto& bytes = glyph_bytes(utf8);
    for (int b = 0; b < 256; ++b) {
      int first = 0;
      while (bytes[first].view() != bytes[b].view()) ++first;
      EXPECT_EQ(first_alike(utf8)[b], first) << "byte " << b << (utf8 ? " utf8" : " ascii");
    }
  }
  EXPECT_EQ(first_alike(true)[0x00], 0x00);
  EXPECT_EQ(first_alike(true)[' '], 0x00);  // the empty cell and the space look alike
  EXPECT_EQ(first_alike(true)[0xFF], 0xFF);
}

TEST(Glyphs, TypedCharactersMapBackToTheirByte) {
  for (int b = 0x80; b < 0x100; ++b)
    EXPECT_EQ(cp437_from_unicode(cp437_glyph(static_cast<uint8_t>(b))), b) << "byte " << b;
  // The picture glyphs below 128 are control codes as keys; never typed characters.
  for (int b = 0; b < 0x80; ++b) EXPECT_EQ(cp437_from_unicode(cp437_glyph(static_cast<uint8_t>(b))), -1) << b;
  EXPECT_EQ(cp437_from_unicode(U'\u20AC'), -1);
  EXPECT_EQ(cp437_from_unicode(U'\U0001F600'), -1);
}

// Terminal colour numbers as terminals number them (SGR 30 + n).
enum Ansi : short { Black, Red, Green, Yellow, Blue, Magenta, Cyan, White };

TEST(Colours, TheProgramsAttributesOnA16ColourTerminal) {
  struct Case {
    int att;
    short fg, bg;
  };
  const Case cases[] = {
      {0x4F, White + 8, Red},    // the background window
      {0x70, Black, White},      // message line and status row
      {0x1E, Yellow + 8, Blue},  // the viewer
      {0x34, Red, Cyan},         // the highlighted character
      {0x07, White, Black},     {0xF0, Black, White + 8}, {0x8C, Red + 8, Black + 8},
  };
  for (int colours : {16, 256}) {
    for (const Case& c : cases) {
      const Term_colours t = attr_colours(static_cast<uint8_t>(c.att), colours);
      EXPECT_EQ(t.fg, c.fg) << std::hex << c.att;
      EXPECT_EQ(t.bg, c.bg) << std::hex << c.att;
      EXPECT_FALSE(t.bold) << std::hex << c.att;
    }
  }
}

TEST(Colours, AllAttributesOnSixteenColours) {
  // Foreground and background each depend only on their own half, and the 16 PC colours land on
  // 16 different terminal colours.
  std::set<short> fgs, bgs;
  for (int att = 0; att < 256; ++att) {
    const Term_colours t = attr_colours(static_cast<uint8_t>(att), 16);
    EXPECT_EQ(t.fg, attr_colours(static_cast<uint8_t>(att & 0x0F), 16).fg) << att;
    EXPECT_EQ(t.bg, attr_colours(static_cast<uint8_t>(att & 0xF0), 16).bg) << att;
    EXPECT_TRUE(t.fg >= 0 && t.fg < 16 && t.bg >= 0 && t.bg < 16) << att;
    EXPECT_EQ(t.fg >= 8, (att & 0x08) != 0) << att;
    EXPECT_EQ(t.bg >= 8, (att & 0x80) != 0) << att;
    fgs.insert(t.fg);
    bgs.insert(t.bg);
  }
  EXPECT_EQ(fgs.size(), 16u);
  EXPECT_EQ(bgs.size(), 16u);
}

TEST(Colours, AllAttributesOnEightColours) {
  for (int att = 0; att < 256; ++att) {
    const Term_colours t = attr_colours(static_cast<uint8_t>(att), 8);
    const Term_colours full = attr_colours(static_cast<uint8_t>(att), 16);
    EXPECT_EQ(t.fg, full.fg & 7) << att;  // bright foreground through bold
    EXPECT_EQ(t.bold, (att & 0x08) != 0) << att;
    EXPECT_EQ(t.bg, full.bg & 7) << att;  // bright background lost
  }
}

}  // namespace
}  // namespace bt

namespace bt {
namespace {

TEST(Glyphs, UnicodeIsChosenByTheCodesetTheEnvironmentNames) {
  const struct {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool utf8;
  } cases[] = {
      {nullptr, nullptr, "C.UTF-8", true},
      {nullptr, nullptr, "en_GB.utf8", true},
      {nullptr, nullptr, "de_DE.UTF-8@euro", true},
      {nullptr, nullptr, "C", false},
      {nullptr, nullptr, "POSIX", false},
      {nullptr, nullptr, "en_US.ISO-8859-1", false},
      {nullptr, nullptr, nullptr, false},
      {nullptr, "C", "C.UTF-8", false},  // LC_CTYPE before LANG
      {"C.UTF-8", "C", "C", true},       // LC_ALL before both
      {"", "C.utf8", "C", true},         // an empty setting does not count
  };
  for (const auto& c : cases) {
    auto set = [](const char* var, const char* v) { v ? setenv(var, v, 1) : unsetenv(var); };
    set("LC_ALL", c.lc_all);
    set("LC_CTYPE", c.lc_ctype);
    set("LANG", c.lang);
    EXPECT_EQ(locale_is_utf8(), c.utf8) << (c.lc_all ? c.lc_all : "-") << " "
                                        << (c.lc_ctype ? c.lc_ctype : "-") << " " << (c.lang ? c.lang : "-");
  }
  unsetenv("LC_ALL");
  unsetenv("LC_CTYPE");
  unsetenv("LANG");
}

}  // namespace
}  // namespace bt
