// Where the parts of a hex line stand: 13 entries "XX," of three columns (the 13th comma is
// blanked), two blanks, the 13 bytes as characters, and two blanks more when another line follows.
#pragma once

namespace bt {

constexpr int Bytes_per_line = 13;
constexpr int Entry_cols = 3;                          // two hex digits and a comma
constexpr int Hex_cols = Bytes_per_line * Entry_cols;  // 39: the entries, commas included
constexpr int Last_hex_col = Hex_cols - 2;             // 37: the second digit of the 13th byte
constexpr int Gap_col = Hex_cols - 1;                  // 38: the 13th comma, and 39, are blanks
constexpr int Char_col = Hex_cols + 1;                 // 40: the first byte's character
constexpr int Tail_col = Char_col + Bytes_per_line;    // 53: the two blanks of a line that goes on
constexpr int Line_cols = Tail_col + 2;                // 55: the longest text of a line
// The visual columns of a line that the viewer composes and walks: all but the second trailing
// blank.
constexpr int View_cols = Line_cols - 1;  // 54

// The byte (0 to 12) under visual column x of the hex part; a comma belongs to the byte before it.
constexpr int byte_at_col(int x) { return x / Entry_cols; }

}  // namespace bt
