// File names as text: display, character stepping and mask matching.
#include "platform/files/file_names.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/kit/glyphs.h"
#include "platform/kit/message_line.h"

namespace bt {

namespace {

// Steps through names by the length utf8_decode gives, taking 0 as a step of one byte so that the
// loops always move on. Widths, fitted names and messages are all built from display_name, so they
// measure the text as shown and not the raw bytes. Mask matching stands apart and compares the raw
// bytes.
size_t utf8_len(const std::string& s, size_t i) {
  char32_t cp;
  return utf8_decode(s, i, cp);
}

}  // namespace

size_t char_step(const std::string& s, size_t i) { return std::max<size_t>(1, utf8_len(s, i)); }

size_t snap(const std::string& s, size_t i) {
  // Boundaries are found by walking from the start: in "aéb", where é takes bytes 1 and 2, i = 2
  // gives 1.
  size_t j = 0;
  while (j < s.size() && j + char_step(s, j) <= i) j += char_step(s, j);
  return std::min(j, s.size());
}

size_t chars_between(const std::string& s, size_t from, size_t to) {
  size_t n = 0;
  for (size_t i = from; i < to; i += char_step(s, i)) ++n;
  return n;
}

std::string display_name(const std::string& name) { return display_name(name, locale_is_utf8()); }

std::string display_name(const std::string& name, bool utf8) {
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    const auto byte = static_cast<unsigned char>(name[i]);
    char32_t cp = byte;
    const size_t n = utf8 ? utf8_decode(name, i, cp) : 1;
    // The second test catches high bytes when utf8 is false, since n is then fixed at 1.
    if (n == 0 || (n == 1 && byte >= 0x80)) {
      out += utf8_encode(cp437_glyph(byte));  // not UTF-8, or not decoded: the byte's own glyph
    } else if (byte < 32 || byte == 127 || char_kind(cp) == Char_kind::unshowable) {
      out += '?';
    } else {
      out.append(name, i, n);
    }
    i += std::max<size_t>(1, n);
  }
  return out;
}

size_t name_cells(const std::string& name) { return text_cells(display_name(name)); }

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
      // The last star takes one more byte and the rest is tried again: for "*ab" on "aab", b fails
      // at index 1, so matching restarts there with the star holding the first a.
      m = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  // With the name used up, anything left but stars fails: "ab*" matches "ab", "ab?" does not.
  return m == mask.size();
}

}  // namespace bt
