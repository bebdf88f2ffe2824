// The inspector: what the bytes at the cursor mean, in a window beside the screen on a wide
// terminal, else over the half of the dump that does not hold the cursor.
#pragma once
#include <string>
#include <vector>

#include "document/editor.h"
#include "platform/kit/window.h"
#include "view/inspect_decode.h"

namespace bt {

enum class Inspector_place { closed, top, bottom, side };

struct Inspector_rec {
  Inspector_place place = Inspector_place::closed;
  Window win;  // over the dump: keeps what it covers
};

// Written by the inspector's functions below only.
extern Inspector_rec Inspector;
void inspector_reset();

// A terminal at least this wide shows the inspector beside the screen.
constexpr int Inspector_side_min_cols = Scr_cols + Side_cols;

bool inspector_is_open();
// Whether the inspector, open over the dump, covers screen cell (x, y): a click there is on the
// inspector, not on the bytes under it.
bool inspector_covers(int x, int y);
// Opens the inspector, or brings it up to date with the cursor and the terminal's width.
void draw_inspector(Editor_rec* editor, Window* viewer);
// Closes it and gives the dump back its rows.
void close_inspector(Editor_rec* editor, Window* viewer);
// The inspector's part of an event, after the viewer has applied it: F6 opens and closes, ESC
// closes, the commands close it before they act, and other events bring it up to date. True when
// the event was the inspector's own and the main loop does nothing more with it.
bool inspector_event(Editor_rec* editor, Window* viewer);

// The rows of the values for an inside of this width: beside the screen one value after
// another, over the dump (two_columns) the short values beside the long ones.
std::vector<std::string> inspector_lines(const Inspection& in, int width, bool two_columns);

}  // namespace bt
