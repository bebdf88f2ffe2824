// What a screen cell looks like on a terminal: the glyph of each code page 437 byte, its plain
// ASCII stand-in, and the terminal colours of each PC text attribute. Tables built once, up front.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace bt {

// The glyph a byte shows as in a UTF-8 terminal: the PC's picture characters for 0x01-0x1F and
// 0x7F, the code page 437 letters, symbols and box drawing for 0x80-0xFF; 0x00 shows blank.
char32_t cp437_glyph(uint8_t b);
// The byte whose glyph is cp, limited to 0x80-0xFF (the characters a user types above ASCII),
// or -1 when code page 437 has no such character there.
int cp437_from_unicode(char32_t cp);

// The bytes a character is written to the terminal as: its glyph in UTF-8 (utf8) or its ASCII
// stand-in (printable ASCII as itself, box drawing as + - |, block and shade characters as #,
// anything else as a safe stand-in), and for each byte the first byte that is written the same
// (0x00 and the blank, say), so that cells which show alike compare equal. Tables made when the
// program is built.
struct Glyph_bytes {
  char b[3];
  uint8_t n;
  constexpr std::string_view view() const { return {b, n}; }
  constexpr bool blank() const { return n == 1 && b[0] == ' '; }
};
const std::array<Glyph_bytes, 256>& glyph_bytes(bool utf8);
const std::array<uint8_t, 256>& first_alike(bool utf8);

// Whether the user's locale has the UTF-8 codeset, as the environment names it (LC_ALL, else
// LC_CTYPE, else LANG: "C.UTF-8", "en_GB.utf8"). Only the codeset matters to the terminal, so
// the locale itself is not loaded.
bool locale_is_utf8();

// Terminal colours of a PC text attribute (foreground in the low four bits, background in the
// high four), as terminal colour numbers (the order of setaf: red 1, blue 4).
struct Term_colours {
  short fg = 0;
  short bg = 0;
  bool bold = false;  // bright foreground shown through bold on an 8-colour terminal
};
// colours: how many colours the terminal has. With 16 or more the bright colours are used
// directly; with fewer, a bright foreground becomes bold and a bright background is lost.
Term_colours attr_colours(uint8_t att, int colours);

}  // namespace bt
