// File names as text: display, character stepping and mask matching.
#include "platform/files/file_names.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>

#include "platform/kit/glyphs.h"
#include "platform/kit/message_line.h"

namespace bt {

namespace {

// Length of the valid UTF-8 sequence at s[i] (its code point in cp), or 0 when the byte there
// begins none.
size_t utf8_decode(const std::string& s, size_t i, char32_t& cp) {
  const auto c = static_cast<unsigned char>(s[i]);
  cp = c;
  if (c < 0x80) return 1;
  size_t n;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2, cp = c & 0x1Fu;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3, cp = c & 0x0Fu;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4, cp = c & 0x07u;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    const auto cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0u) != 0x80u) return 0;
    cp = (cp << 6) | (cc & 0x3Fu);
  }
  if ((n == 3 && cp < 0x800) || (cp >= 0xD800 && cp <= 0xDFFF) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
    return 0;
  return n;
}

size_t utf8_len(const std::string& s, size_t i) {
  char32_t cp;
  return utf8_decode(s, i, cp);
}

}  // namespace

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

size_t char_step(const std::string& s, size_t i) { return std::max<size_t>(1, utf8_len(s, i)); }

size_t snap(const std::string& s, size_t i) {
  size_t j = 0;
  while (j < s.size() && j + char_step(s, j) <= i) j += char_step(s, j);
  return std::min(j, s.size());
}

size_t chars_between(const std::string& s, size_t from, size_t to) {
  size_t n = 0;
  for (size_t i = from; i < to; i += char_step(s, i)) ++n;
  return n;
}

namespace {

// The cell that shows a character, or -1: printable ASCII as itself, anything else through the
// code page's glyphs (the picture characters of 0x01-0x1F and 0x7F included).
int cell_of(char32_t cp) {
  if (cp < 0x80) return cp >= 32 && cp < 127 ? static_cast<int>(cp) : -1;
  static const std::unordered_map<char32_t, uint8_t> cells = [] {
    std::unordered_map<char32_t, uint8_t> m;
    for (int b = 1; b < 256; ++b) {
      const char32_t g = cp437_glyph(static_cast<uint8_t>(b));
      if (g >= 0x80) m.emplace(g, static_cast<uint8_t>(b));
    }
    return m;
  }();
  const auto it = cells.find(cp);
  return it == cells.end() ? -1 : it->second;
}

}  // namespace

std::string display_name(const std::string& name) { return display_name(name, locale_is_utf8()); }

std::string display_name(const std::string& name, bool utf8) {
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    const auto byte = static_cast<unsigned char>(name[i]);
    char32_t cp = byte;
    const size_t n = utf8 ? utf8_decode(name, i, cp) : 1;
    int shown;
    if (n == 0)
      shown = byte;  // not UTF-8: the byte's own glyph
    else if (n == 1 && byte >= 0x80)
      shown = byte;  // not decoded
    else if (const int cell = cell_of(cp); cell >= 0)
      shown = cell;
    else
      shown = '?';
    out.push_back(static_cast<char>(shown));
    i += std::max<size_t>(1, n);
  }
  return out;
}

std::string fit_name(const std::string& name, size_t width) { return cut_start(display_name(name), width); }

std::string with_name(const std::string& before, const std::string& name, const std::string& after) {
  return msg_fit(before, display_name(name), after);
}

bool mask_matches(const std::string& mask, const std::string& name) {
  if (mask == "*.*" || mask == "*") return true;
  // Iterative '*' matching with one back-track point: linear for the masks a dialog gets.
  size_t m = 0, n = 0, star = std::string::npos, resume = 0;
  while (n < name.size()) {
    if (m < mask.size() && (mask[m] == '?' || mask[m] == name[n])) {
      ++m, ++n;
    } else if (m < mask.size() && mask[m] == '*') {
      star = m++;
      resume = n;
    } else if (star != std::string::npos) {
      m = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  return m == mask.size();
}

}  // namespace bt
