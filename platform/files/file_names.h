// File names as text: how a name of arbitrary bytes is shown on the screen and edited one
// character at a time, and how a mask of '*' and '?' selects names.
#pragma once
#include <cstddef>
#include <string>

namespace bt {

// A name as the screen may show it, one cell per character: printable ASCII as it is, a UTF-8
// character that code page 437 has as that byte, and anything else (a control character, a
// character without a code page 437 byte, a byte that is not valid UTF-8) as '?'.
std::string display_name(const std::string& name);

// Whether a file name matches a mask of '*' and '?'. As "*" does, "*.*" matches every name, with
// or without a dot.
bool mask_matches(const std::string& mask, const std::string& name);

// Characters of a name as display_name counts them: a valid UTF-8 sequence, or one byte that
// begins none. char_step is the length in bytes of the character at s[i].
size_t char_step(const std::string& s, size_t i);
// The character boundary at or before i.
size_t snap(const std::string& s, size_t i);
// The characters in s[from, to), from and to being boundaries.
size_t chars_between(const std::string& s, size_t from, size_t to);
// The UTF-8 bytes of a code point.
std::string utf8_encode(char32_t cp);

}  // namespace bt
