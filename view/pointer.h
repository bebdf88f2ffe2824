// Where the mouse points in the viewer: the byte of the document under a cell of the screen.
#pragma once
#include <cstdint>

#include "document/editor.h"
#include "platform/kit/window.h"

namespace bt {

// The offset of the byte whose hex pair (its comma included) or character the screen cell (x, y)
// of the viewer window shows, or -1 for a cell that shows none: the border, the status row, the
// blanks between the two parts, a row below the last line. A short last line's padding counts,
// as the cursor keys reach it too.
int64_t byte_at_cell(const Editor_rec* editor, const Window* win, int x, int y);

}  // namespace bt
