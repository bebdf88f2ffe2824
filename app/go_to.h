// F5: puts the cursor on the byte at an offset the user types.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "document/editor.h"
#include "platform/kit/window.h"

namespace bt {

// A byte offset as typed: decimal digits, or 0x (or 0X) and hex digits in either case; blanks
// around it do not count. Nothing when it is not a number of either form. A number too large
// for 64 bits gives the largest value, which lies past the end of any document.
std::optional<uint64_t> parse_offset(const std::string& typed);

// F5's answer to an offset at or past the end of a document of size bytes.
std::string past_end_message(const std::string& typed, uint64_t size);

// The command: asks for an offset (the last one offered again) and moves the cursor to that byte
// of the file's own bytes, or says why nothing moved.
void go_to_command(Editor_rec* editor, Window* win);

// Forgets the previous entry, as at start-up.
void go_to_reset();

}  // namespace bt
