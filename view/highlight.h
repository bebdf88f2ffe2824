// The highlight of the current byte's character in the character column.
#pragma once
#include <cstdint>

#include "document/editor.h"
#include "platform/terminal/palette.h"
#include "platform/terminal/window.h"

namespace bt {

constexpr uint8_t Hl_att = Att_highlight;
constexpr uint8_t Hl_restore = Att_viewer;  // the viewer window's text attribute
constexpr int Hl_char_offset = 40;    // window column of a line's character part

extern int16_t Hl_x;
extern int16_t Hl_y;
extern uint8_t Hl_ch;
extern int16_t Hl_first;

// Marks the character of the byte under the cursor in win, putting back the one marked before.
void highlight(Editor_rec* editor, Window* win);

}  // namespace bt
