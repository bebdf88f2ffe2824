// The colour roles of the screen, as PC text attributes: background colour in the high four
// bits, foreground in the low four.
#pragma once
#include <cstdint>

namespace bt {

constexpr uint8_t Att_background = 0x4F;  // bright white on red: the background window
constexpr uint8_t Att_message = 0x70;     // black on light grey: the message line, the status row
constexpr uint8_t Att_viewer = 0x1E;      // yellow on blue: the viewer window
constexpr uint8_t Att_highlight = 0x34;   // red on cyan: the character of the byte under the cursor
constexpr uint8_t Att_blank = 0x07;       // light grey on black: the blank screen

}  // namespace bt
