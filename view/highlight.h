// The highlight of the current byte's character in the character column.
#pragma once
#include <cstdint>

#include "doc/editor.h"

namespace bt {

constexpr uint8_t Hl_att = 0x34;      // red on cyan
constexpr uint8_t Hl_restore = 0x1E;  // the viewer window's text attribute
constexpr int Hl_char_offset = 40;    // window column of a line's character part

extern int16_t Hl_x;
extern int16_t Hl_y;
extern uint8_t Hl_ch;
extern int16_t Hl_first;

void highlight(Editor_rec* editor);

}  // namespace bt
