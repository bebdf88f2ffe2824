// The highlight of the current byte's character in the character column.
#pragma once
#include <cstdint>

#include "document/editor.h"
#include "platform/kit/palette.h"
#include "platform/kit/window.h"

namespace bt {

constexpr uint8_t Hl_att = Att_highlight;
constexpr uint8_t Hl_restore = Att_viewer;  // the viewer window's text attribute

// The cell marked last and the character it showed; written by highlight only.
extern int16_t Hl_x;
extern int16_t Hl_y;
extern uint8_t Hl_ch;
extern int16_t Hl_first;

// Marks the character of the byte under the cursor in win, putting back the one marked before.
void highlight(Editor_rec* editor, Window* win);
// Forgets the cell marked last, as at start-up: the next highlight puts nothing back.
void highlight_reset();

}  // namespace bt
