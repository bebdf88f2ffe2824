// Text from names on the screen: how UTF-8 text is cut into screen cells. A character that a
// code page 437 cell shows becomes that cell; any other the locale can show becomes a cell of
// its own text (two cells for a wide one, with the combining marks that follow it joined); one
// that cannot be shown becomes '?'. Widths and cuts of such text count cells, never bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace bt {

enum class Char_kind : uint8_t {
  joins = 0,       // a combining mark or a zero-width joiner: part of the character before it
  narrow = 1,      // one cell
  wide = 2,        // two cells: East Asian Wide and Fullwidth
  unshowable = 3,  // a control or format character, unassigned, private use, a surrogate
};
Char_kind char_kind(char32_t cp);

// Length of the valid UTF-8 sequence at s[i] (its code point in cp), or 0 when the byte there
// begins none (cp is then that byte).
size_t utf8_decode(std::string_view s, size_t i, char32_t& cp);
std::string utf8_encode(char32_t cp);

// The code page 437 cell whose glyph cp is (printable ASCII as itself, the picture characters of
// 0x01-0x1F and 0x7F included), or -1 when there is none.
int cp437_cell_of(char32_t cp);

// One cell's worth of text, as the screen shows the text at s[at]: a code page 437 cell (glyph
// empty), or the text of a character and the marks joined to it (glyph, 1 or 2 cells wide).
// next is where the text after it begins.
struct Text_piece {
  uint8_t ch = '?';
  std::string_view glyph;
  int cells = 1;
  size_t next = 0;
};
// utf8: whether the locale shows text beyond the code page; without it every character that no
// code page 437 cell shows is '?'. Bytes that are no UTF-8 show as their code page 437 cell,
// control characters as '?'.
Text_piece text_piece(std::string_view s, size_t at, bool utf8);

// Cells that s takes on the screen in the user's locale.
size_t text_cells(std::string_view s);
// The longest start of s, or the longest end of it, that takes at most n cells.
std::string_view text_head(std::string_view s, size_t n);
std::string_view text_tail(std::string_view s, size_t n);

// Writes s into screen memory from column x of row y in att, at most max_cells cells (a wide
// character that would cross the limit is left out, and its cell blanked); returns the cells
// written.
int put_text(int x, int y, std::string_view s, uint8_t att, int max_cells);

}  // namespace bt
