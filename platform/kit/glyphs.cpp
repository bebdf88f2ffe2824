// Code page 437 glyphs, their ASCII stand-ins and the PC attribute colours.
#include "platform/kit/glyphs.h"

#include <array>
#include <cstddef>
#include <cstdlib>
#include <string>
#include <string_view>

namespace bt {

namespace {

// 0x00-0x1F: the PC's picture characters (0x00 blank); 0x7F the house.
constexpr std::array<char16_t, 32> Low = {
    u' ',      u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
};

// 0x80-0xFF as the code page defines them.
constexpr std::array<char16_t, 128> High = {
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',  // 80
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',  // 88
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',  // 90
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',  // 98
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',  // A0
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',  // A8
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',  // B0
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',  // B8
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',  // C0
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',  // C8
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',  // D0
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',  // D8
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',  // E0
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',  // E8
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',  // F0
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0',  // F8
};

// Joins the two tables and ASCII into one indexed by the byte itself. High starts at 0x80, hence
// the subtraction: 0xB3 reads High[0x33], the vertical line U+2502.
constexpr std::array<char32_t, 256> make_glyphs() {
  std::array<char32_t, 256> t{};
  for (size_t b = 0; b < 256; ++b) {
    if (b < 0x20)
      t[b] = Low[b];
    else if (b < 0x7F)
      t[b] = static_cast<char32_t>(b);
    else if (b == 0x7F)
      t[b] = U'\u2302';
    else
      t[b] = High[b - 0x80];
  }
  return t;
}

// Box drawing by direction: a line that only runs up and down shows as |, one that only runs
// across as -, and every corner, tee and cross as +.
constexpr char box_ascii(char32_t g) {
  // make_ascii passes only U+2500 to U+257F, so the default sees box drawing alone; mixed single
  // and double joints such as U+2561 land there too.
  switch (g) {
    case U'\u2502':
    case U'\u2551': return '|';
    case U'\u2500':
    case U'\u2550': return '-';
    default: return '+';
  }
}

// Classifies by glyph rather than by byte, so the ranges follow Unicode's blocks: 0xC9 is U+2554
// and becomes +, 0xDB is U+2588 and becomes #. The picture characters 0x01-0x1F, the house and the
// accented letters fall through to the dot.
constexpr std::array<char, 256> make_ascii() {
  constexpr auto glyphs = make_glyphs();
  std::array<char, 256> t{};
  for (size_t b = 0; b < 256; ++b) {
    const char32_t g = glyphs[b];
    if (b >= 0x20 && b < 0x7F)
      t[b] = static_cast<char>(b);
    else if (b == 0x00 || b == 0xFF)
      t[b] = ' ';  // blank cell, no-break space
    else if (g >= U'\u2500' && g <= U'\u257F')
      t[b] = box_ascii(g);
    else if ((g >= U'\u2580' && g <= U'\u259F') || g == U'\u25A0')
      t[b] = '#';
    else
      t[b] = '.';
  }
  return t;
}

// The one table behind both the output bytes and cp437_from_unicode, so a typed character maps to
// the byte that shows as it.
constexpr auto Glyphs = make_glyphs();
constexpr auto Ascii = make_ascii();

// Encodes each glyph by the UTF-8 length rules. Three bytes are enough because every source entry
// is a single char16_t, below U+10000; a glyph beyond that would need a fourth byte and a larger
// Glyph_bytes.
constexpr std::array<Glyph_bytes, 256> make_bytes(bool utf8) {
  std::array<Glyph_bytes, 256> t{};
  for (size_t b = 0; b < 256; ++b) {
    Glyph_bytes& g = t[b];
    const char32_t c = Glyphs[b];
    if (!utf8) {
      g.b[0] = Ascii[b];
      g.n = 1;
    } else if (c < 0x80) {
      g.b[0] = static_cast<char>(c);
      g.n = 1;
    } else if (c < 0x800) {
      // Two bytes carry 5 and 6 bits: U+00C7 gives C3 87.
      g.b[0] = static_cast<char>(0xC0 | (c >> 6));
      g.b[1] = static_cast<char>(0x80 | (c & 0x3F));
      g.n = 2;
    } else {
      // Three bytes carry 4, 6 and 6 bits: U+2502 gives E2 94 82.
      g.b[0] = static_cast<char>(0xE0 | (c >> 12));
      g.b[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      g.b[2] = static_cast<char>(0x80 | (c & 0x3F));
      g.n = 3;
    }
  }
  return t;
}

// Finds the lowest byte with the same output. In UTF-8 the blank 0x20 maps to 0x00 while 0xFF, a
// no-break space, stays itself; in ASCII all three map to 0x00, and 0xB3 maps to 0x7C because both
// are written as |.
constexpr std::array<uint8_t, 256> make_first_alike(const std::array<Glyph_bytes, 256>& bytes) {
  std::array<uint8_t, 256> t{};
  for (size_t b = 0; b < 256; ++b) {
    // Starting at b makes a byte without an earlier twin its own representative; the loop stops
    // once first has moved, which keeps the lowest match.
    size_t first = b;
    for (size_t e = 0; e < b && first == b; ++e)
      if (bytes[e].view() == bytes[b].view()) first = e;
    t[b] = static_cast<uint8_t>(first);
  }
  return t;
}

constexpr auto Utf8_bytes = make_bytes(true);
constexpr auto Ascii_bytes = make_bytes(false);
constexpr auto Utf8_first = make_first_alike(Utf8_bytes);
constexpr auto Ascii_first = make_first_alike(Ascii_bytes);

// PC colour number (blue is 1, red is 4) to terminal colour number (red is 1, blue is 4).
constexpr std::array<short, 8> Pc_to_terminal = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

char32_t cp437_glyph(uint8_t b) { return Glyphs[b]; }

// The tables have static storage, so a caller may keep the reference for the whole run.
const std::array<Glyph_bytes, 256>& glyph_bytes(bool utf8) { return utf8 ? Utf8_bytes : Ascii_bytes; }

const std::array<uint8_t, 256>& first_alike(bool utf8) { return utf8 ? Utf8_first : Ascii_first; }

bool locale_is_utf8() {
  const char* name = nullptr;
  for (const char* var : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    name = std::getenv(var);
    // An empty variable counts as unset, and the search goes on to the next one.
    if (name && *name) break;
  }
  if (!name) return false;
  std::string_view codeset(name);
  const size_t dot = codeset.find('.');
  // A name without a codeset, such as "C" or an empty LANG, counts as not UTF-8.
  if (dot == std::string_view::npos) return false;
  codeset = codeset.substr(dot + 1);
  // Drops a modifier such as "@euro"; without an @, find gives npos and substr keeps everything.
  codeset = codeset.substr(0, codeset.find('@'));
  // Spellings differ between systems, so case, hyphens and underscores are ignored: "UTF-8" and
  // "utf8" both become "utf8".
  std::string norm;
  for (char c : codeset)
    if (c != '-' && c != '_') norm.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
  return norm == "utf8";
}

// Searches the upper half only: U+00E9 gives 0x82, while U+00A7 gives -1 although byte 0x15 shows
// it, since that byte is a control code.
int cp437_from_unicode(char32_t cp) {
  if (cp < 0x80) return -1;
  for (size_t b = 0x80; b < 0x100; ++b)
    if (Glyphs[b] == cp) return static_cast<int>(b);
  return -1;
}

// The two numberings swap the red and blue bits, so the low three bits go through the table and
// the brightness bit 8 is handled apart. Attribute 0x1E, yellow on blue, gives fg 11 and bg 4 with
// 16 colours, and fg 3 with bold and bg 4 with 8.
Term_colours attr_colours(uint8_t att, int colours) {
  const int fg = att & 0x0F, bg = att >> 4;
  Term_colours c;
  if (colours >= 16) {
    c.fg = static_cast<short>(Pc_to_terminal[fg & 7] + (fg & 8));
    c.bg = static_cast<short>(Pc_to_terminal[bg & 7] + (bg & 8));
  } else {
    c.fg = Pc_to_terminal[fg & 7];
    c.bg = Pc_to_terminal[bg & 7];
    c.bold = (fg & 8) != 0;
  }
  return c;
}

}  // namespace bt
