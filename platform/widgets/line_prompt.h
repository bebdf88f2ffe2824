// A one-line prompt on the message line: a short text typed and edited in a field after the
// prompt, for the commands that ask for one.
#pragma once
#include <cstddef>
#include <string>

namespace bt {

// Shows prompt at the start of the message line and a field after it that holds text, selected,
// so that a typed character replaces it and Enter gives it back as it is. Keys: characters insert
// at the cursor; Left, Right, Home, End move; Backspace and Delete erase (the selection, when there
// is one); Ctrl-U clears the field; Enter confirms; ESC cancels. Other keys do nothing. The field
// scrolls when the text is longer than the line. text is UTF-8 (a character typed above ASCII is
// stored as its UTF-8) and is shown one cell a character, as file names are.
// Returns true with text as confirmed, false on ESC with text unchanged. Keys are read through
// wait_event, so a background printout goes on meanwhile. The screen cursor goes back where it
// was; the message line keeps the prompt until the caller shows what follows.
bool line_prompt(const std::string& prompt, std::string& text);

// The most characters the field holds; a character typed beyond them is refused, and the end of
// the line says so until the next key that is not refused.
constexpr size_t Line_prompt_max_chars = 4096;

}  // namespace bt
