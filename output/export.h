// The hex file export (F2): the shown document written as text lines to NAME.HEX in the
// current directory.
#pragma once
#include <cstdint>
#include <string>

#include "document/editor.h"

namespace bt {

constexpr const char* Hex_ext = ".HEX";
constexpr const char* Saved_as = " has been saved as ";
constexpr const char* Saved_tail = ". F1 Opens. F3 Prints. ESC Exits.";

// Filename up to its first '.', then ".HEX".
std::string hex_name(const std::string& filename);

// Writes every line of the document as it stands, each followed by CR LF, then one byte 26, to
// hex_name(Filename) in the current directory, replacing a file of that name, unless that file is
// the one the document is read from (then it says so and nothing is touched). The file is
// written under a temporary name beside it and takes the name only when all of it was written,
// so a save that fails leaves an earlier NAME.HEX as it was. message receives the report of
// the saving in every case. 1 when saved, 0 when not.
int16_t write_file(Editor_rec* editor, std::string& message);

// Writes the same bytes as write_file into the open descriptor fd (named name in failures), which
// stays open, as they are made: nothing is kept, whatever the size. Input read as far as needed is
// read on as the lines go out. True when all of it was written; false with errno set when a write
// failed.
bool dump_file(Editor_rec* editor, int fd, const std::string& name);

}  // namespace bt
