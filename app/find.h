// F7: finds bytes or text in the file's own bytes and puts the cursor on the match.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "app/find_scan.h"
#include "document/editor.h"
#include "platform/kit/progress.h"
#include "platform/kit/window.h"

namespace bt {

// The bytes a typed pattern stands for: hex pairs in either case, run together or with blanks or
// commas between pairs ("4d5a", "de,ad BE ef"), or text between the first and the last double
// quote, taken as its UTF-8 bytes. Blanks around the pattern do not count. Nothing for a pattern
// of neither form, an odd number of digits, a missing closing quote or an empty pattern.
std::optional<std::string> parse_find_pattern(const std::string& typed);

struct Find_hit {
  uint64_t offset = 0;
  bool wrapped = false;  // found only after coming round the end
};
// Where needle begins next after the byte at cursor: from the byte after it to the end of the
// document's own bytes, then from the first byte up to and including the cursor's byte. A match
// never runs past the last byte into the start. Nothing when there is none.
// With progress, the search says how far it has come and ESC stops it (stopped is then true and
// nothing is found).
std::optional<Find_hit> find_bytes(const Editor_rec* editor, const std::string& needle, uint64_t cursor,
                                   Progress* progress = nullptr, bool* stopped = nullptr);

// The command: asks for a pattern (the last one offered again), searches from the cursor's byte
// and moves the cursor to the match, saying where it is, or says why nothing moved.
void find_command(Editor_rec* editor, Window* win);

// What the command says of a match at offset, found after coming round the end when wrapped;
// always within the message line.
std::string found_message(uint64_t offset, bool wrapped);
// Forgets the previous entry, as at start-up.
void find_reset();

}  // namespace bt
