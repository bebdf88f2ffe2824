// File names as text: how a name of arbitrary bytes is shown on the screen and edited one
// character at a time, and how a mask of '*' and '?' selects names.
#pragma once
#include <cstddef>
#include <string>

#include "platform/kit/text_cells.h"

namespace bt {

// A name as the screen shows it, wherever it shows one: UTF-8 text for the screen's text cells
// (text_cells.h), never a raw control character. In a UTF-8 locale each UTF-8 character stays
// itself, or becomes '?' where nothing shows it (a control or format character, an unassigned
// one), and a byte that is not valid UTF-8 becomes the code page 437 glyph of that byte. In any
// other locale the name is not decoded: each byte becomes its glyph (which the terminal then
// shows as its ASCII stand-in), control characters '?'.
std::string display_name(const std::string& name);
std::string display_name(const std::string& name, bool utf8);
// The cells the name takes on the screen.
size_t name_cells(const std::string& name);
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

}  // namespace bt
