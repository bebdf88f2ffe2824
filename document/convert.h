// File-to-hex conversion: every 13 bytes of a file become one hex line.
#pragma once
#include <cstdint>

#include "document/editor.h"

namespace bt {

// The value itoh takes for the end of the file.
constexpr int16_t End_of_file = -1;

// Converts the file named by editor->name. 1 when it ended at its end or at a byte 26,
// 0 when it was cut because it did not fit (Trunc is then 1): the caller tells the user.
int16_t read_file(Editor_rec* editor);
// Two upper-case hex digits and a NUL into out; the end-of-file value gives "00".
void itoh(int16_t value, char* out);

}  // namespace bt
