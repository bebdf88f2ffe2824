// Text from names cut into screen cells.
#include "platform/kit/text_cells.h"

#include <algorithm>
#include <array>

#include "platform/kit/glyphs.h"
#include "platform/kit/screen.h"

namespace bt {

// Cuts UTF-8 text into screen cells and writes them to screen memory. text_piece does the cutting:
// it decodes one character, sorts it by kind, gathers the marks behind it and settles on a code
// page cell, a glyph or '?'. Measuring, shortening and writing each walk a string from its start,
// piece by piece through next, so they agree on where a piece begins.
extern const uint32_t Char_kind_runs[];
extern const size_t Char_kind_run_count;

namespace {
// Marks joined to one character beyond this many bytes are dropped: no terminal stacks more.
constexpr size_t Most_glyph_bytes = 32;
}  // namespace

// Each table entry is a run's first code point shifted left by 2, with the kind in the low two
// bits; a run lasts until the next begins. Entries must ascend and the first must start at 0, or
// the step back from upper_bound would leave the table. The set low bits of key let a run that
// begins at cp itself count: cp 0x300 gives 0xC03, not below an entry of 0xC00.
Char_kind char_kind(char32_t cp) {
  if (cp > 0x10FFFF) return Char_kind::unshowable;
  const uint32_t key = static_cast<uint32_t>(cp) << 2 | 3u;
  const uint32_t* end = Char_kind_runs + Char_kind_run_count;
  const uint32_t* run = std::upper_bound(Char_kind_runs, end, key) - 1;
  return static_cast<Char_kind>(*run & 3u);
}

// i must lie inside s. cp holds the raw byte until all checks pass, so a caller that gets 0 can
// still show it. E2 82 AC takes v through 2 and 0x82 to 0x20AC and returns 3.
size_t utf8_decode(std::string_view s, size_t i, char32_t& cp) {
  const auto c = static_cast<unsigned char>(s[i]);
  cp = c;
  if (c < 0x80) return 1;
  size_t n;
  char32_t v;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, v = c & 0x1Fu;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, v = c & 0x0Fu;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, v = c & 0x07u;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const auto cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0u) != 0x80u) return 0;
    v = (v << 6) | (cc & 0x3Fu);
  }
  // Refuses overlong forms (E0 80 80 would give 0), surrogates and values past 0x10FFFF. Overlong
  // two-byte forms were refused above, as C0 and C1 are not taken as first bytes.
  if ((n == 3 && v < 0x800) || (v >= 0xD800 && v <= 0xDFFF) || (n == 4 && (v < 0x10000 || v > 0x10FFFF)))
    return 0;
  cp = v;
  return n;
}

std::string utf8_encode(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

int cp437_cell_of(char32_t cp) {
  if (cp < 0x80) return cp >= 32 && cp < 127 ? static_cast<int>(cp) : -1;
  // The glyphs of 0x01-0x1F and 0x7F-0xFF, sorted, with their bytes.
  struct Entry {
    char32_t glyph;
    uint8_t byte;
  };
  static const std::array<Entry, 160> table = [] {
    std::array<Entry, 160> t{};
    size_t n = 0;
    for (int b = 1; b < 256; ++b) {
      const char32_t g = cp437_glyph(static_cast<uint8_t>(b));
      if (g >= 0x80 && n < t.size()) t[n++] = Entry{g, static_cast<uint8_t>(b)};
    }
    std::sort(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(n),
              [](const Entry& a, const Entry& b) { return a.glyph < b.glyph; });
    // Places left over get a value above the last code point, which keeps the table sorted for the
    // binary search.
    for (size_t i = n; i < t.size(); ++i) t[i] = Entry{0x110000, 0};
    return t;
  }();
  const auto it = std::lower_bound(table.begin(), table.end(), cp,
                                   [](const Entry& e, char32_t c) { return e.glyph < c; });
  return it != table.end() && it->glyph == cp ? it->byte : -1;
}

Text_piece text_piece(std::string_view s, size_t at, bool utf8) {
  Text_piece p;
  char32_t cp;
  const size_t n = utf8_decode(s, at, cp);
  // Takes at least one byte even where decoding fails, so a walk over the string always advances.
  p.next = at + std::max<size_t>(n, 1);
  if (n == 0) {  // no UTF-8: the byte's own cell
    p.ch = static_cast<uint8_t>(cp);
    return p;
  }
  const Char_kind kind = char_kind(cp);
  // The marks that join this character.
  size_t end = p.next;
  if (utf8)
    while (end < s.size()) {
      char32_t mark;
      const size_t m = utf8_decode(s, end, mark);
      if (m == 0 || char_kind(mark) != Char_kind::joins) break;
      end += m;
    }
  const bool marked = end > p.next;
  if (kind == Char_kind::joins || kind == Char_kind::unshowable) {
    p.next = end;  // a mark without a character, or one nothing shows, with what joins it
    return p;
  }
  // A marked character skips the code page: 'e' followed by U+0301 becomes a three-byte glyph,
  // since the plain cell would lose the accent.
  if (!marked)
    if (const int cell = cp437_cell_of(cp); cell >= 0) {
      p.ch = static_cast<uint8_t>(cell);
      return p;
    }
  if (!utf8) return p;
  // Only the glyph is shortened; next still passes all the marks. An 'e' with 20 two-byte marks is
  // 41 bytes: the kept length grows from 1 to 31, one more mark would make 33, so 15 marks stay.
  const size_t len = std::min(end - at, Most_glyph_bytes);
  size_t keep = at + std::max<size_t>(n, 1);  // whole characters only
  while (keep < at + len) {
    char32_t mark;
    const size_t m = utf8_decode(s, keep, mark);
    if (keep + m > at + len) break;
    keep += m;
  }
  p.glyph = s.substr(at, keep - at);
  p.cells = kind == Char_kind::wide ? 2 : 1;
  p.next = end;
  return p;
}

size_t text_cells(std::string_view s) {
  const bool utf8 = locale_is_utf8();
  size_t cells = 0;
  for (size_t i = 0; i < s.size();) {
    const Text_piece p = text_piece(s, i, utf8);
    cells += static_cast<size_t>(p.cells);
    i = p.next;
  }
  return cells;
}

std::string_view text_head(std::string_view s, size_t n) {
  const bool utf8 = locale_is_utf8();
  size_t cells = 0, i = 0;
  while (i < s.size()) {
    const Text_piece p = text_piece(s, i, utf8);
    // A wide piece is never halved, so the result may fall a cell short: two wide characters with
    // n = 3 give only the first.
    if (cells + static_cast<size_t>(p.cells) > n) break;
    cells += static_cast<size_t>(p.cells);
    i = p.next;
  }
  return s.substr(0, i);
}

std::string_view text_tail(std::string_view s, size_t n) {
  // The pieces are found from the start (a mark belongs to what stands before it); the tail
  // begins at the first piece from which the rest fits.
  const bool utf8 = locale_is_utf8();
  size_t total = text_cells(s), i = 0;
  while (i < s.size() && total > n) {
    const Text_piece p = text_piece(s, i, utf8);
    total -= static_cast<size_t>(p.cells);
    i = p.next;
  }
  return s.substr(i);
}

int put_text(int x, int y, std::string_view s, uint8_t att, int max_cells) {
  const bool utf8 = locale_is_utf8();
  int written = 0;
  for (size_t i = 0; i < s.size() && written < max_cells;) {
    const Text_piece p = text_piece(s, i, utf8);
    i = p.next;
    uint16_t id = 0;
    if (!p.glyph.empty()) {
      // Screen.put needs room for both cells of a wide character. With max_cells 5 and 4 written,
      // a wide one leaves a blank and 5 is returned.
      if (written + p.cells > max_cells || x + written + p.cells > Scr_cols) {
        Screen.put(x + written, y, ' ', att);
        ++written;
        break;
      }
      id = cell_text_id(p.glyph, p.cells);
    }
    if (id)
      Screen.put(x + written, y, Cell{'?', att, id});
    else
      Screen.put(x + written, y, p.glyph.empty() ? p.ch : static_cast<uint8_t>('?'), att);
    // Without a number, once the texts are used up, even a wide character is a single '?' and
    // counts as one cell.
    written += id ? p.cells : 1;
  }
  return written;
}

}  // namespace bt
