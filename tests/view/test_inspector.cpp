// The inspector: what it decodes at the cursor (checked against values the test computes on its
// own), how it lays the values out, where it stands, and the keys that open and close it.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "app/shell.h"
#include "document/editor.h"
#include "platform/kit/event.h"
#include "platform/kit/keys.h"
#include "platform/kit/mouse.h"
#include "tests/support/golden.h"
#include "view/inspector.h"
#include "view/navigate.h"

namespace bt::test {
namespace {

// Checks the inspector in three steps: the values inspect_bytes decodes, the rows wrap_item and
// inspector_lines make of them, and the panel on the screen as keys and clicks arrive. Expected
// numbers come from memcpy, printf and the C library's time functions, so they don't lean on the
// decoder under test; memcpy gives the right value only on a little-endian host. The screen tests
// share the globals Editor, Event and Screen, and pass each event to the editor before the
// inspector, which has to see the cursor where that event left it.
static_assert(std::endian::native == std::endian::little, "the expected values are made by memcpy");

using Bytes = std::vector<uint8_t>;

// Joins the atoms of one group with single blanks. In the number items group 0 is the
// little-endian value and group 1 the big-endian one; a missing group throws from at and fails the
// test.
std::string group(const Inspect_item& item, size_t i) {
  std::string s;
  for (const std::string& a : item.groups.at(i).atoms) s += (s.empty() ? "" : " ") + a;
  return s;
}

// The integer of n bytes in one order as the test reads it: memcpy into the type.
template <class U, class S>
std::string int_group(const Bytes& b, bool little) {
  // b must hold at least sizeof(U) bytes. The copy keeps the caller's bytes unreversed for the
  // next width and order.
  Bytes p(b.begin(), b.begin() + sizeof(U));
  // Reversing the bytes lets the same little-endian memcpy read the big-endian value: 80 00
  // becomes 00 80, which reads as 32768.
  if (!little) std::reverse(p.begin(), p.end());
  U u;
  S s;
  std::memcpy(&u, p.data(), sizeof u);
  std::memcpy(&s, p.data(), sizeof s);
  // The signed value is written only when it is negative, since otherwise it equals the unsigned
  // one. The bytes 80 00 give "LE 128 / -" and "BE 32768 / -32768".
  const std::string sign = s < 0 ? std::to_string(s) : "-";
  return std::string(little ? "LE " : "BE ") + std::to_string(u) + " / " + sign;
}

TEST(Inspect_decode, IntegersOfEachWidthAndOrderWithTheirSignedValues) {
  // Several cases have the sign bit at one end only, so that one order is negative and the other
  // is not, and a decoder that mixed up the orders would fail.
  const std::vector<Bytes> cases = {
      {0, 0, 0, 0, 0, 0, 0, 0},
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
      {0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
      {0x80, 0, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, 0, 0, 0, 0, 0x80},
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
      {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08},
      {0xEF, 0xBE, 0xAD, 0xDE, 0x4D, 0x00, 0x00, 0x80},
  };
  for (const Bytes& b : cases) {
    const Inspection in = inspect_bytes(0, b);
    SCOPED_TRACE(item_text(in.b64));
    for (const bool little : {true, false}) {
      const size_t g = little ? 0 : 1;
      // The width label belongs to the first group alone, so the big-endian group is expected
      // without it.
      const std::string label16 = little ? "16  " : "", label32 = little ? "32  " : "",
                        label64 = little ? "64  " : "";
      EXPECT_EQ(group(in.b16, g), label16 + (int_group<uint16_t, int16_t>(b, little)));
      EXPECT_EQ(group(in.b32, g), label32 + (int_group<uint32_t, int32_t>(b, little)));
      EXPECT_EQ(group(in.b64, g), label64 + (int_group<uint64_t, int64_t>(b, little)));
    }
    int8_t s;
    std::memcpy(&s, b.data(), 1);
    char want[64];
    // The shift binds tighter than the &, so each term picks one bit, the highest first. Byte 80
    // gives 10000000, u8 128 and i8 -128.
    std::snprintf(want, sizeof want, "Byte %02X  %c%c%c%c%c%c%c%c  u8 %u  i8 %d", b[0], '0' + (b[0] >> 7 & 1),
                  '0' + (b[0] >> 6 & 1), '0' + (b[0] >> 5 & 1), '0' + (b[0] >> 4 & 1), '0' + (b[0] >> 3 & 1),
                  '0' + (b[0] >> 2 & 1), '0' + (b[0] >> 1 & 1), '0' + (b[0] & 1), b[0], s);
    EXPECT_EQ(item_text(in.byte), want);
  }
  // Two equal bytes read the same in both orders: 0x4D4D is 19789.
  EXPECT_EQ(item_text(inspect_bytes(0, Bytes{0x4D, 0x4D}).b16), "16  LE 19789 / -  BE 19789 / -");
  EXPECT_EQ(item_text(inspect_bytes(1234, Bytes{0x4D}).offset), "Offset 1234 (0x4D2)");
  // The offset is decoded even with no bytes at all, and the largest one must keep its 20 digits.
  EXPECT_EQ(item_text(inspect_bytes(UINT64_MAX, Bytes{}).offset),
            "Offset 18446744073709551615 (0xFFFFFFFFFFFFFFFF)");
}

// The fewest significant digits with which printf's %g form reads back as the same value.
template <class F>
size_t shortest_g(F v) {
  // Tries one digit more each time and returns the length of the text, not the number of digits.
  // For 1.5 one digit gives "2", which reads back wrong, and two give "1.5", so the result is 3.
  // Seventeen digits are enough for any finite double, so the 64 below is left for values that
  // never compare equal, such as NaN.
  for (int p = 1; p <= 17; ++p) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", p, static_cast<double>(v));
    // A float is read with strtof so that the text is rounded once, straight to float. Going
    // through double could round twice and end on a neighbouring value.
    const F back = sizeof(F) == 4 ? static_cast<F>(std::strtof(buf, nullptr))
                                  : static_cast<F>(std::strtod(buf, nullptr));
    if (back == v) return std::strlen(buf);
  }
  return 64;
}

// Compares one order of a float item with the value memcpy gives. NaN and the infinities are
// settled by their text; a finite value must read back bit for bit and be no longer than the %g
// form. U is the unsigned type of the same size as F, used to compare the bits.
template <class F, class U>
void check_float(const Inspect_item& item, const Bytes& b, bool little) {
  Bytes p(b.begin(), b.begin() + sizeof(F));
  if (!little) std::reverse(p.begin(), p.end());
  F want;
  std::memcpy(&want, p.data(), sizeof want);
  const std::vector<std::string>& atoms = item.groups.at(little ? 0 : 1).atoms;
  const std::string text = atoms.back();
  SCOPED_TRACE(text);
  // In the little-endian group the item's label comes first, so the order word is atom 1 there and
  // atom 0 in the big-endian group. The number is the last atom in both.
  EXPECT_EQ(atoms[little ? 1 : 0], little ? "LE" : "BE");
  // NaN has to be handled before any comparison, because it equals nothing, itself included. Only
  // its sign bit shows in the text.
  if (std::isnan(want)) {
    EXPECT_EQ(text, std::signbit(want) ? "-nan" : "nan");
    return;
  }
  if (std::isinf(want)) {
    EXPECT_EQ(text, want < 0 ? "-inf" : "inf");
    return;
  }
  const F back = sizeof(F) == 4 ? static_cast<F>(std::strtof(text.c_str(), nullptr))
                                : static_cast<F>(std::strtod(text.c_str(), nullptr));
  // The bits are compared instead of the values, since -0 == 0 would hide a lost sign.
  U got_bits, want_bits;
  std::memcpy(&got_bits, &back, sizeof back);
  std::memcpy(&want_bits, &want, sizeof want);
  EXPECT_EQ(got_bits, want_bits) << "reads back exact";
  EXPECT_LE(text.size(), shortest_g(want)) << "no longer than the shortest exact %g form";
}

template <class F>
Bytes bytes_of(F v, size_t total = 8) {
  // The rest is filled with zeros, so a float still leaves eight bytes for the wider values. total
  // must not be less than sizeof v, or the memcpy would write past the end.
  Bytes b(total, 0);
  std::memcpy(b.data(), &v, sizeof v);
  return b;
}

// Each case is read as float and as double in both orders, so the bytes of one chosen value also
// supply three other bit patterns. The last case is all ones, a NaN with its sign bit set in each
// reading.
TEST(Inspect_decode, FloatsReadBackExactInTheirShortestForm) {
  const std::vector<Bytes> cases = {
      bytes_of(1.5f),
      bytes_of(-2.3e-38f),
      bytes_of(0.1f),
      bytes_of(std::numeric_limits<float>::max()),
      bytes_of(std::numeric_limits<float>::denorm_min()),
      bytes_of(std::numeric_limits<float>::quiet_NaN()),
      bytes_of(-std::numeric_limits<float>::infinity()),
      bytes_of(std::numeric_limits<float>::infinity()),
      bytes_of(0.1),
      bytes_of(-std::numeric_limits<double>::min()),
      bytes_of(std::numeric_limits<double>::denorm_min()),
      bytes_of(std::numeric_limits<double>::quiet_NaN()),
      bytes_of(-std::numeric_limits<double>::infinity()),
      bytes_of(1e300),
      {0x80, 0x00, 0x00, 0x80, 0x7F, 0xF0, 0x00, 0x00},
      {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
  };
  for (const Bytes& b : cases) {
    const Inspection in = inspect_bytes(0, b);
    SCOPED_TRACE(item_text(in.f32) + " | " + item_text(in.f64));
    for (const bool little : {true, false}) {
      check_float<float, uint32_t>(in.f32, b, little);
      check_float<double, uint64_t>(in.f64, b, little);
    }
  }
  // The 11 characters take in the blank after the number, which proves that it ends at 1.5 and has
  // no further digits. The smallest float below is about 1.4e-45, yet "1e-45" already reads back
  // as it and is shorter.
  EXPECT_EQ(item_text(inspect_bytes(0, bytes_of(1.5f)).f32).substr(0, 11), "f32 LE 1.5 ");
  EXPECT_EQ(group(inspect_bytes(0, bytes_of(std::numeric_limits<float>::denorm_min())).f32, 0),
            "f32 LE 1e-45");
}

// Decoding starts at the first byte given and takes one character, so the 42 after 41 is ignored.
// The rejected sequences sit just outside the valid ranges: C1 BF would be U+007F in two bytes, ED
// A0 80 would be U+D800 and F4 90 80 80 would be U+110000. Glyphs are expected as code page 437
// bytes, not as UTF-8.
TEST(Inspect_decode, Utf8CharacterThatStartsAtTheOffset) {
  struct Case {
    Bytes b;
    std::string want;
  };
  const Case cases[] = {
      {{0x41, 0x42}, "UTF-8 U+0041 A"},
      {{0x0A}, "UTF-8 U+000A"},                      // a control character shows no glyph
      {{0xC3, 0xA9}, "UTF-8 U+00E9 \x82"},           // its code page 437 glyph
      {{0xE2, 0x94, 0x80}, "UTF-8 U+2500 \xC4"},     // box drawing
      {{0xE2, 0x82, 0xAC}, "UTF-8 U+20AC"},          // no glyph on this screen
      {{0xF0, 0x9F, 0x98, 0x80}, "UTF-8 U+1F600"},   // four bytes, the last of the document
      {{0xF4, 0x8F, 0xBF, 0xBF}, "UTF-8 U+10FFFF"},  // the last code point
      {{0x80, 0x41}, "UTF-8 -"},                     // a continuation byte starts none
      {{0xC0, 0x80}, "UTF-8 -"},                     // overlong
      {{0xC1, 0xBF}, "UTF-8 -"},
      {{0xE0, 0x80, 0x80}, "UTF-8 -"},
      {{0xF0, 0x80, 0x80, 0x80}, "UTF-8 -"},
      {{0xED, 0xA0, 0x80}, "UTF-8 -"},        // a surrogate
      {{0xF4, 0x90, 0x80, 0x80}, "UTF-8 -"},  // past U+10FFFF
      {{0xF5, 0x80, 0x80, 0x80}, "UTF-8 -"},
      {{0xFF}, "UTF-8 -"},
      {{0xC3, 0x41}, "UTF-8 -"},  // the second byte is no continuation
      {{0xE2, 0x82}, "UTF-8 -"},  // the document ends inside the character
      {{}, "UTF-8 -"},
  };
  for (const Case& c : cases) EXPECT_EQ(item_text(inspect_bytes(0, c.b).utf8), c.want) << c.want;
}

// The date word holds the day in its low 5 bits, the month in the next 4 and the years since 1980
// in the top 7. The time word holds seconds halved in 5 bits, minutes in 6 and hours in 5. So
// 0x5861 is year 44, month 3, day 1, and 0x6C9C is 13 hours, 36 minutes and 28 * 2 = 56 seconds.
TEST(Inspect_decode, DosDateAndTimeAtTheirLimits) {
  struct Case {
    uint16_t time, date;
    const char* want;
  };
  const Case cases[] = {
      {0x0000, 0x0021, "DOS 1980-01-01 00:00:00"},  // the first
      {0xBF7D, 0xFF9F, "DOS 2107-12-31 23:59:58"},  // the last
      {0x6C9C, 0x5861, "DOS 2024-03-01 13:36:56"},
      {0x0000, 0x005D, "DOS 1980-02-29 00:00:00"},  // a leap year
      {0x0000, 0x0000, "DOS -"},                    // month and day 0
      {0x0000, 0x0020, "DOS -"},                    // day 0
      {0x0000, 0x01A1, "DOS -"},                    // month 13
      {0x0000, 0x009F, "DOS -"},                    // 1980-04-31
      {0x0000, 0x025D, "DOS -"},                    // 1981-02-29
      {0x0000, 0xF05D, "DOS -"},                    // 2100-02-29: not a leap year
      {0x001E, 0x0021, "DOS -"},                    // 60 seconds
      {0x0780, 0x0021, "DOS -"},                    // 60 minutes
      {0xC000, 0x0021, "DOS -"},                    // 24 hours
  };
  for (const Case& c : cases) {
    // The time word comes first and the date word second, each with its low byte first.
    const Bytes b = {static_cast<uint8_t>(c.time & 0xFF), static_cast<uint8_t>(c.time >> 8),
                     static_cast<uint8_t>(c.date & 0xFF), static_cast<uint8_t>(c.date >> 8)};
    EXPECT_EQ(item_text(inspect_bytes(0, b).dos), c.want);
  }
}

// The time the C library makes of the count, as the inspector writes it.
std::string gm(int64_t t) {
  // gmtime_r works in UTC, so the expected text doesn't depend on the time zone of the machine
  // that runs the test.
  const time_t tt = static_cast<time_t>(t);
  tm parts{};
  gmtime_r(&tt, &parts);
  char buf[64];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S UTC", &parts);
  return buf;
}

// The 32-bit count is signed and its whole range has a date, so -1 is the last second of 1969. The
// 64-bit count is shown only from 0 to 253402300799, the last second of the year 9999; one second
// more, or any negative count tried here, gives a dash.
TEST(Inspect_decode, UnixTimesOf32And64Bits) {
  for (const int64_t t :
       {int64_t{0}, int64_t{1709296496}, int64_t{INT32_MAX}, int64_t{INT32_MIN}, int64_t{-1}}) {
    const auto v = static_cast<int32_t>(t);
    // Four bytes instead of the default eight, so that time64 finds too few to read.
    const Inspection in = inspect_bytes(0, bytes_of(v, 4));
    EXPECT_EQ(item_text(in.time32), "time_t " + gm(t));
    EXPECT_EQ(item_text(in.time64), "time64 -") << "only four bytes";
  }
  for (const int64_t t : {int64_t{0}, int64_t{1709296496}, int64_t{253402300799}})
    EXPECT_EQ(item_text(inspect_bytes(0, bytes_of(t)).time64), "time64 " + gm(t));
  // The date is written out once, so that the upper limit doesn't rest on gm alone.
  EXPECT_EQ(item_text(inspect_bytes(0, bytes_of(int64_t{253402300799})).time64),
            "time64 9999-12-31 23:59:59 UTC");
  for (const int64_t t : {int64_t{253402300800}, int64_t{-1}, INT64_MIN})
    EXPECT_EQ(item_text(inspect_bytes(0, bytes_of(t)).time64), "time64 -") << t;
}

TEST(Inspect_decode, ValuesThatNeedBytesPastTheEndShowADash) {
  // The date word at bytes 2 and 3 is 0x0021, which is 1980-01-01. With zeros throughout, DOS
  // would show a dash even with enough bytes and the test could not tell the two reasons apart.
  const Bytes all = {0x00, 0x00, 0x21, 0x00, 0x00, 0x00, 0x00, 0x00};  // every value has a meaning
  for (size_t n = 0; n <= all.size(); ++n) {
    const Inspection in = inspect_bytes(5, Bytes(all.begin(), all.begin() + static_cast<ptrdiff_t>(n)));
    SCOPED_TRACE(n);
    // Comparing the two truth values checks both directions: the dash must be there with too few
    // bytes and must be gone as soon as there are enough.
    EXPECT_EQ(item_text(in.byte) == "Byte -", n < 1);
    EXPECT_EQ(item_text(in.b16) == "16  LE -  BE -", n < 2);
    EXPECT_EQ(item_text(in.b32) == "32  LE -  BE -", n < 4);
    EXPECT_EQ(item_text(in.f32) == "f32 LE -  BE -", n < 4);
    EXPECT_EQ(item_text(in.dos) == "DOS -", n < 4);
    EXPECT_EQ(item_text(in.time32) == "time_t -", n < 4);
    EXPECT_EQ(item_text(in.b64) == "64  LE -  BE -", n < 8);
    EXPECT_EQ(item_text(in.f64) == "f64 LE -  BE -", n < 8);
    EXPECT_EQ(item_text(in.time64) == "time64 -", n < 8);
    EXPECT_EQ(item_text(in.offset), "Offset 5 (0x5)");
  }
}

// Every row fits both insides, over the dump and beside the screen, whatever the bytes and the
// offset, and the rows fit their heights.
TEST(Inspector_layout, EveryRowFitsItsWidthAndTheRowsTheirHeight) {
  // The fixed seed gives the same cases on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  const uint8_t wide[] = {0x00, 0x80, 0xFF, 0x7F, 0x01, 0x10};
  const uint64_t offsets[] = {0, 77986, uint64_t{1} << 40, INT64_MAX, UINT64_MAX};
  // These two patterns set the top bit at both ends of the four or eight bytes, which makes long
  // negative numbers in both orders at once. The empty case has dashes for its values.
  std::vector<Bytes> cases = {{0x80, 0, 0, 0x80, 0x80, 0, 0, 0x80}, {0x80, 0x10, 0, 0, 0, 0, 0x10, 0x80}, {}};
  for (int i = 0; i < 3000; ++i) {
    Bytes b(8);
    // Odd passes take random bytes; even ones draw from the few that lie at the edges of the
    // number ranges, where decimals tend to be longest.
    for (uint8_t& x : b) x = i % 2 ? static_cast<uint8_t>(rng()) : wide[rng() % std::size(wide)];
    cases.push_back(b);
  }
  size_t most_over = 0, most_side = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Inspection in = inspect_bytes(offsets[i % std::size(offsets)], cases[i]);
    // 78 is the inside of a frame across the 80 columns, and 32 that of the 34-column panel beside
    // the screen.
    const std::vector<std::string> over = inspector_lines(in, 78, true),
                                   side = inspector_lines(in, 32, false);
    for (const std::string& l : over) ASSERT_LE(l.size(), 78u) << l;
    for (const std::string& l : side) ASSERT_LE(l.size(), 32u) << l;
    most_over = std::max(most_over, over.size());
    most_side = std::max(most_side, side.size());
  }
  // The window over the dump takes screen rows 14 to 23, which leaves 8 rows inside its frame. The
  // panel at the side has all 25 rows and so 23 inside.
  EXPECT_LE(most_over, 8u);
  EXPECT_LE(most_side, 23u);
}

TEST(Inspector_layout, AWideValueBreaksBetweenGroupsThenWords) {
  const Inspection in = inspect_bytes(0, Bytes{0, 0, 0, 0, 0, 0, 0, 0x80});
  // The whole item is 61 characters, so it stays on one row at width 78.
  EXPECT_EQ(wrap_item(in.b64, 78),
            (std::vector<std::string>{"64  LE 9223372036854775808 / -9223372036854775808  BE 128 / -"}));
  // At width 40 the first group alone needs 49, so it breaks before the slash and goes on under an
  // indent of four. The BE group starts a row of its own although it would still fit behind the
  // broken one, 26 + 2 + 10 = 38.
  EXPECT_EQ(wrap_item(in.b64, 40),
            (std::vector<std::string>{"64  LE 9223372036854775808", "    / -9223372036854775808",
                                      "    BE 128 / -"}));
  // Both groups are long here: 49 + 2 + 45 = 96 characters are too many for 78, but each group
  // fits a row, so the break falls between them and none inside.
  const Inspection both = inspect_bytes(0, Bytes{0x80, 0, 0, 0, 0, 0, 0, 0x80});
  EXPECT_EQ(wrap_item(both.b64, 78),
            (std::vector<std::string>{"64  LE 9223372036854775936 / -9223372036854775680",
                                      "    BE 9223372036854775936 / -9223372036854775680"}));
  EXPECT_EQ(wrap_item(inspect_bytes(0, Bytes{0, 0, 0, 0x80}).b32, 78),
            (std::vector<std::string>{"32  LE 2147483648 / -2147483648  BE 128 / -"}));
}

// The inspector on the viewer, as the main loop hands it each event.
class Inspector_screen : public Viewer_test {
 protected:
  // The editor takes the key first and moves the cursor; only then can the inspector decode the
  // new place and choose its half of the screen.
  void press(int k) {
    key(k);
    inspector_event(&Editor, &Editor_win);
  }
  // A file whose line 2 begins with bytes that mean something in every row (a UTF-8 character,
  // a DOS date and time, Unix times), and lines enough to scroll.
  void show_sample() {
    // Exactly 13 bytes, so the special bytes that follow begin the second line.
    std::string data = "Hello, world!";
    // The length is given because the literal contains zero bytes, at which the constructor would
    // otherwise stop. The first four bytes are 1482795459 in little-endian order, and the four
    // zeros after them make the 64-bit count the same, so both times show one date.
    data += std::string("\xC3\xA9\x61\x58\x00\x00\x00\x00\x00\x00\xC0\x3F\x21", 13);
    // 28 more lines make 30 in all, 390 bytes, of which the window shows 18.
    for (int i = 0; i < 13 * 28; ++i) data += static_cast<char>(32 + i % 95);
    load_and_show(dir_.file("sample.bin", data));
  }
  // Copies the side panel into the top left corner of an ordinary screen, so that screen_chars,
  // which reads a Screen_mem, can turn it into golden text.
  static std::string side_chars() {
    Screen_mem m;
    for (int y = 0; y < Scr_rows; ++y)
      for (int x = 0; x < Side_cols; ++x) m.at(x, y) = Screen.side[static_cast<size_t>(y * Side_cols + x)];
    return screen_chars(m, 0, 0, Side_cols - 1, Scr_rows - 1);
  }
  // Characters and attributes in one string, so that a single comparison catches a wrong colour as
  // well as a wrong letter.
  static std::string whole() { return screen_chars(Screen) + screen_atts(Screen); }
};

TEST_F(Inspector_screen, OverTheLowerHalfWhileTheCursorIsInTheUpperOne) {
  show_sample();
  press(KEY_DOWN);
  const Screen_mem before = Screen;
  press(KEY_F6);
  // The first 25 rows are characters and the next 25 their attributes. The cursor is on screen row
  // 5, so the panel takes rows 14 to 23 and hides the lower text rows and the window's bottom
  // border, while the last screen row stays free. Short items stand two to a row, and the wide
  // integers and the f64 take a row alone.
  EXPECT_EQ(whole(),
            "                                                                                \n"
            "                                                                                \n"
            "          +-----------------------------t-----------------------------+         \n"
            "          |   30 lines   Line:2     Col:1     char:1        390 bytes |         \n"
            "          |48,65,6C,6C,6F,2C,20,77,6F,72,6C,64,21  Hello, world!      |         \n"
            "          |C3,A9,61,58,00,00,00,00,00,00,C0,3F,21  ~~aX......+?!      |         \n"
            "          |20,21,22,23,24,25,26,27,28,29,2A,2B,2C   !\"#$%&'()*+,      |         \n"
            "          |2D,2E,2F,30,31,32,33,34,35,36,37,38,39  -./0123456789      |         \n"
            "          |3A,3B,3C,3D,3E,3F,40,41,42,43,44,45,46  :;<=>?@ABCDEF      |         \n"
            "          |47,48,49,4A,4B,4C,4D,4E,4F,50,51,52,53  GHIJKLMNOPQRS      |         \n"
            "          |54,55,56,57,58,59,5A,5B,5C,5D,5E,5F,60  TUVWXYZ[\\]^_`      |         \n"
            "          |61,62,63,64,65,66,67,68,69,6A,6B,6C,6D  abcdefghijklm      |         \n"
            "          |6E,6F,70,71,72,73,74,75,76,77,78,79,7A  nopqrstuvwxyz      |         \n"
            "          |7B,7C,7D,7E,20,21,22,23,24,25,26,27,28  {|}~ !\"#$%&'(      |         \n"
            "+----------------------------------Inspector-----------------------------------+\n"
            "|Offset 13 (0xD)                             UTF-8 U+00E9 ~                    |\n"
            "|Byte C3  11000011  u8 195  i8 -61           DOS 2024-03-01 21:14:06           |\n"
            "|16  LE 43459 / -22077  BE 50089 / -15447    time_t 2016-12-26 23:37:39 UTC    |\n"
            "|32  LE 1482795459 / -  BE 3282657624 / -1012309672                            |\n"
            "|64  LE 1482795459 / -  BE 14098907139045064704 / -4347836934664486912         |\n"
            "|f32 LE 9.9247695e+14  BE -338.7605          time64 2016-12-26 23:37:39 UTC    |\n"
            "|f64 LE 7.32598296e-315  BE -914419840356188160                                |\n"
            "|                                                                              |\n"
            "+------------------------------F6 or ESC closes.-------------------------------+\n"
            "                   F1 Opens. F2 Saves. F3 Prints. ESC Quits.                    \n"
            "RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR\n"
            "RRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRRR\n"
            "RRRRRRRRRRbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbRRRRRRRRR\n"
            "RRRRRRRRRRbgggggggggggggggggggggggggggggggggggggggggggggggggggggggggggbRRRRRRRRR\n"
            "RRRRRRRRRRbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbRRRRRRRRR\n"
            "RRRRRRRRRRbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbhbbbbbbbbbbbbbbbbbbbRRRRRRRRR\n"
            "RRRRRRRRRRbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbRRRRRRRRR\n"
            "RRRRRRRRRRbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbRRRRRRRRR\n"
            "RRRRRRRRRRbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbRRRRRRRRR\n"
            "RRRRRRRRRRbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbRRRRRRRRR\n"
            "RRRRRRRRRRbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbRRRRRRRRR\n"
            "RRRRRRRRRRbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbRRRRRRRRR\n"
            "RRRRRRRRRRbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbRRRRRRRRR\n"
            "RRRRRRRRRRbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbRRRRRRRRR\n"
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n"
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n"
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n"
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n"
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n"
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n"
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n"
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n"
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n"
            "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\n"
            "gggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggggg\n");
  // Drawing the panel must not carry the cursor away from the byte it belongs to.
  EXPECT_EQ(Screen.cur_x, before.cur_x);
  EXPECT_EQ(Screen.cur_y, before.cur_y);
  EXPECT_TRUE(Screen.cur_visible);
  EXPECT_FALSE(Screen.side_shown);
}

TEST_F(Inspector_screen, MovesToTheOtherHalfWhenTheCursorWouldGoUnderIt) {
  show_sample();
  press(KEY_F6);
  // The cursor starts on screen row 4, so nine steps bring it to the last row above the panel.
  for (int i = 0; i < 9; ++i) press(KEY_DOWN);  // screen row 13: still above the window
  EXPECT_EQ(Screen.cur_y, 13);
  EXPECT_EQ(row_text(Screen, 14).substr(0, 12), "+-----------");
  press(KEY_DOWN);  // row 14 would be under it
  // The panel now covers rows 4 to 13 and the cursor stands right below it on row 14. That is the
  // document's eleventh line, so the offset is 10 * 13 = 130.
  EXPECT_EQ(screen_chars(Screen, 0, 2, 79, 24),
            "          +-----------------------------t-----------------------------+         \n"
            "          |   30 lines   Line:11    Col:1     char:1        390 bytes |         \n"
            "+----------------------------------Inspector-----------------------------------+\n"
            "|Offset 130 (0x82)                           UTF-8 U+0029 )                    |\n"
            "|Byte 29  00101001  u8 41  i8 41             DOS 2002-01-11 05:17:18           |\n"
            "|16  LE 10793 / -  BE 10538 / -              time_t 1993-06-25 16:39:05 UTC    |\n"
            "|32  LE 741026345 / -  BE 690629420 / -                                        |\n"
            "|64  LE 3472044609275374121 / -  BE 2966230773313449776 / -                    |\n"
            "|f32 LE 2.4323965e-12  BE 3.778503e-14       time64 -                          |\n"
            "|f64 LE 1.346394947337809e-76  BE 2.1762701218027049e-110                      |\n"
            "|                                                                              |\n"
            "+------------------------------F6 or ESC closes.-------------------------------+\n"
            "          |29,2A,2B,2C,2D,2E,2F,30,31,32,33,34,35  )*+,-./012345      |         \n"
            "          |36,37,38,39,3A,3B,3C,3D,3E,3F,40,41,42  6789:;<=>?@AB      |         \n"
            "          |43,44,45,46,47,48,49,4A,4B,4C,4D,4E,4F  CDEFGHIJKLMNO      |         \n"
            "          |50,51,52,53,54,55,56,57,58,59,5A,5B,5C  PQRSTUVWXYZ[\\      |         \n"
            "          |5D,5E,5F,60,61,62,63,64,65,66,67,68,69  ]^_`abcdefghi      |         \n"
            "          |6A,6B,6C,6D,6E,6F,70,71,72,73,74,75,76  jklmnopqrstuv      |         \n"
            "          |77,78,79,7A,7B,7C,7D,7E,20,21,22,23,24  wxyz{|}~ !\"#$      |         \n"
            "          |25,26,27,28,29,2A,2B,2C,2D,2E,2F,30,31  %&'()*+,-./01      |         \n"
            "          +-----------------------------------------------------------+         \n"
            "                                                                                \n"
            "                   F1 Opens. F2 Saves. F3 Prints. ESC Quits.                    \n");
  EXPECT_EQ(Screen.cur_y, 14);
  // Down and up again ends on row 14, which is free with the panel in the upper half, so nothing
  // moves. The next step up reaches row 13, which the panel covers, and sends it back down.
  press(KEY_DOWN);
  press(KEY_UP);
  EXPECT_EQ(row_text(Screen, 4).substr(0, 12), "+-----------") << "it stays while the cursor is clear of it";
  press(KEY_UP);  // row 13
  EXPECT_EQ(row_text(Screen, 14).substr(0, 12), "+-----------");
  EXPECT_EQ(Screen.cur_y, 13);
}

// Whatever moved under it, closing leaves the screen as the same keys leave it without the
// inspector.
TEST_F(Inspector_screen, ClosingLeavesTheScreenAsIfItHadNeverBeenOpen) {
  // Keys pressed while the inspector is open, and the key that then closes it. The cases cover no
  // movement, moves within the window, scrolls and jumps, and closing by F6, ESC and command keys.
  struct Case {
    std::vector<int> keys;
    int close;
  };
  const Case cases[] = {
      {{}, KEY_F6},
      {{KEY_DOWN, KEY_RIGHT}, KEY_ESC},
      {{KEY_PGDN, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT}, KEY_F6},
      {{KEY_CTRL_END, KEY_DOWN, KEY_DOWN, KEY_UP}, KEY_F6},
      {{KEY_CTRL_PGDN, KEY_CTRL_HOME}, KEY_F10},
      {{KEY_DOWN, KEY_DOWN}, KEY_F1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.size());
    show_sample();
    // The first run uses press too, although the inspector stays closed, so that both runs take
    // the same path and differ only in the opening and closing keys.
    for (int k : c.keys) press(k);
    const std::string want = whole();
    const Screen_mem plain = Screen;
    // The second run must start from the same state as the first; a line or column left over would
    // make the screens differ for reasons that have nothing to do with the inspector.
    destroy_edit(&Editor);
    restart();
    make_windows();
    show_sample();
    press(KEY_F6);
    for (int k : c.keys) press(k);
    // None of the keys may have closed it on the way, or the comparison after c.close would prove
    // nothing.
    EXPECT_TRUE(inspector_is_open());
    press(c.close);
    EXPECT_FALSE(inspector_is_open());
    // (Here the main loop is not running: a command key only closes.)
    EXPECT_EQ(whole(), want);
    EXPECT_EQ(Screen.cur_x, plain.cur_x);
    EXPECT_EQ(Screen.cur_y, plain.cur_y);
    destroy_edit(&Editor);
    restart();
    make_windows();
  }
}

TEST_F(Inspector_screen, BesideTheScreenOnAWideTerminal) {
  // The panel needs 34 columns beside the 80 of the screen, so 120 leaves room for it.
  term_->cols = 120;
  show_sample();
  press(KEY_DOWN);
  const std::string before = whole();
  press(KEY_F6);
  // Characters and attributes of the main screen must be the same as before F6, since the panel is
  // kept in Screen.side.
  EXPECT_EQ(whole(), before) << "the dump keeps all its rows";
  EXPECT_TRUE(Screen.side_shown);
  EXPECT_EQ(side_chars(),
            "+-----------Inspector------------+\n"
            "|Offset 13 (0xD)                 |\n"
            "|Byte C3  11000011  u8 195       |\n"
            "|    i8 -61                      |\n"
            "|16  LE 43459 / -22077           |\n"
            "|    BE 50089 / -15447           |\n"
            "|32  LE 1482795459 / -           |\n"
            "|    BE 3282657624 / -1012309672 |\n"
            "|64  LE 1482795459 / -           |\n"
            "|    BE 14098907139045064704     |\n"
            "|    / -4347836934664486912      |\n"
            "|f32 LE 9.9247695e+14            |\n"
            "|    BE -338.7605                |\n"
            "|f64 LE 7.32598296e-315          |\n"
            "|    BE -914419840356188160      |\n"
            "|UTF-8 U+00E9 ~                  |\n"
            "|DOS 2024-03-01 21:14:06         |\n"
            "|time_t 2016-12-26 23:37:39 UTC  |\n"
            "|time64 2016-12-26 23:37:39 UTC  |\n"
            "|                                |\n"
            "|                                |\n"
            "|                                |\n"
            "|                                |\n"
            "|                                |\n"
            "+-------F6 or ESC closes.--------+\n");
  for (const Cell& c : Screen.side) EXPECT_EQ(c.att, 0x1E);
  // A byte takes three columns, two digits and a comma, so three steps reach the next one, offset
  // 14.
  for (int i = 0; i < 3; ++i) press(KEY_RIGHT);
  EXPECT_NE(side_chars().find("Offset 14 (0xE)"), std::string::npos) << "it follows the cursor";
  press(KEY_ESC);
  EXPECT_FALSE(Screen.side_shown);
  EXPECT_FALSE(inspector_is_open());
}

TEST_F(Inspector_screen, FollowsTheTerminalWhenItsWidthChanges) {
  show_sample();
  press(KEY_F6);
  EXPECT_FALSE(Screen.side_shown);
  // Rows 14 to 23 with the inspector open over them, kept to compare with after the panel has gone
  // to the side and come back.
  const std::string closed_then = screen_chars(Screen, 0, 14, 79, 23);
  // 80 + 34 = 114 is the narrowest terminal with room at the side, and 113 below is one column
  // short. The new width takes effect with the next event.
  term_->cols = 114;
  // One step right stays on the first byte and the later step left undoes it, so the decoded
  // values are the same at both ends of the test.
  press(KEY_RIGHT);
  EXPECT_TRUE(Screen.side_shown);
  EXPECT_EQ(row_text(Screen, 14).find("Inspector"), std::string::npos) << "the window over the dump is gone";
  term_->cols = 113;
  press(KEY_LEFT);
  EXPECT_FALSE(Screen.side_shown);
  EXPECT_EQ(screen_chars(Screen, 0, 14, 79, 23), closed_then);
}

TEST_F(Inspector_screen, AClickOnItIsNoClickOnTheBytesUnderIt) {
  show_sample();
  press(KEY_F6);  // over the lower half: rows 14 to 23
  // Sends a mouse event by the same route as press, the editor first. The editor therefore has to
  // leave alone a click that falls on the inspector.
  auto click = [](int x, int y) {
    Event.type = 1;
    Event.mouse = mouse_from_code(0, x, y, false);
    editor_event(&Editor, &Editor_win);
    inspector_event(&Editor, &Editor_win);
  };
  // Screen row 16 would be line index 12 if the dump were on top; the cursor has to stay on the
  // first byte.
  click(11 + 3, 16);  // the bytes of line 13 lie under the inspector there
  EXPECT_EQ(Editor.line, 0);
  EXPECT_EQ(Editor.col, 0);
  click(11 + 3, 6);  // line 3, its second byte
  EXPECT_EQ(Editor.line, 2);
  EXPECT_EQ(Editor.col, 3);
  // The click put the cursor on row 6, still clear of the panel, so there is no reason for it to
  // change halves.
  EXPECT_EQ(row_text(Screen, 14).substr(0, 12), "+-----------") << "the inspector stays where it was";
}

// Runs the whole program through run with a list of keys, so that the main loop decides what a key
// does after the inspector has had it.
class Inspector_keys : public App_test {};

TEST_F(Inspector_keys, EscClosesItAndOnlyTheNextEscQuits) {
  counting_file(dir_, "f.bin", 200, 1);
  int open_frames = 0;
  // Looks at the frames as they are presented and counts those with the panel's title on row 14,
  // since the screen left after the run can't tell what was shown before.
  term_->on_present = [&](const Screen_mem& s) {
    open_frames += row_text(s, 14).find("Inspector") != std::string::npos;
  };
  // F6 and KEY_DOWN give the two frames with the panel open, the first ESC closes it and the
  // second ends the run. The last F6 is there to be left unread: one remaining key proves that the
  // second ESC quit, not a later one.
  EXPECT_EQ(run({"f.bin"}, {KEY_F6, KEY_DOWN, KEY_ESC, KEY_ESC, KEY_F6}), 0);
  EXPECT_EQ(term_->keys.size(), 1u) << "the second ESC quit";
  EXPECT_EQ(term_->exhausted, 0);
  EXPECT_EQ(open_frames, 2);
}

TEST_F(Inspector_keys, ACommandKeyClosesItAndActs) {
  counting_file(dir_, "f.bin", 200, 1);
  bool version_with_inspector = false, version_seen = false;
  term_->on_present = [&](const Screen_mem& s) {
    // Only frames with the version text on the bottom row matter, so others are passed over. In
    // those the panel must already be gone, and the flag keeps a hit from an earlier frame.
    if (row_text(s, 24).find("Bytaram version") == std::string::npos) return;
    version_seen = true;
    version_with_inspector = version_with_inspector || row_text(s, 14).find("Inspector") != std::string::npos;
  };
  // F10 has to do two things with one press, close the panel and show the version. The ESC after
  // it then finds no inspector to close and quits.
  EXPECT_EQ(run({"f.bin"}, {KEY_F6, KEY_F10, KEY_ESC}), 0);
  // Without this check the next one would also pass if the version had never been shown.
  EXPECT_TRUE(version_seen);
  EXPECT_FALSE(version_with_inspector);
  EXPECT_EQ(term_->exhausted, 0);
}

}  // namespace
}  // namespace bt::test
