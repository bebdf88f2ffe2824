// File names as text: how a name of arbitrary bytes is shown on the screen and edited one
// character at a time, and how a mask of '*' and '?' selects names.
#pragma once
#include <cstddef>
#include <string>

namespace bt {

// A name as the screen shows it, wherever it shows one: a string of screen cells (code page 437
// bytes), never a raw control character. In a UTF-8 locale each UTF-8 character becomes the cell
// whose glyph it is, or '?' where no cell shows it (a control character, a character outside the
// code page), and a byte that is not valid UTF-8 becomes the cell of that byte. In any other
// locale the name is not decoded: each byte is its own cell (which the terminal then shows as its
// ASCII stand-in), control characters '?'.
std::string display_name(const std::string& name);
std::string display_name(const std::string& name, bool utf8);
// display_name cut to at most width cells; a longer one keeps its end behind "...", as a path
// names the file at its end.
std::string fit_name(const std::string& name, size_t width);
// A message about a file: before, the name cut at its start so that the whole fits the message
// line, after.
std::string with_name(const std::string& before, const std::string& name, const std::string& after);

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
