// Cursor navigation and scrolling: applies one event to the viewer and redraws.
#pragma once
#include <cstdint>

#include "document/editor.h"
#include "platform/kit/window.h"

namespace bt {

// Lines that one step of the mouse wheel moves, as that many Up or Down keys.
constexpr int Wheel_lines = 3;

// Applies the last event to the viewer and redraws: a key, a step of the wheel, or a left click
// on a byte, which puts the cursor on it.
void editor_event(Editor_rec* editor, Window* win);
int16_t move_up(Editor_rec* editor, Window* win, int16_t key);
int16_t move_down(Editor_rec* editor, Window* win, int16_t key);
void move_left(Editor_rec* editor);
void move_right(Editor_rec* editor);
void check_cstart(Editor_rec* editor);
int16_t vis_to_phys(int16_t vcol, Editor_rec* editor);
// The walk of vis_to_phys over a text: the index that belongs to visual column target, positions
// past the end of the text counting one column each.
int16_t text_vis_to_phys(const char* text, int target, int16_t tab_size);

// Puts the cursor on the first digit of the byte at offset (counted from the document's first
// byte) and redraws as after a key. A line already in the window only moves the cursor; any other
// becomes the window's top row, or near the end the window shows the last rows. The line the
// cursor leaves is trimmed as on a vertical key. An offset beyond the document's lines moves
// nothing.
void goto_byte(Editor_rec* editor, Window* win, uint64_t offset);

}  // namespace bt
