// The open command (F1): choose a file in the file dialog and show its conversion.
#pragma once
#include <cstdint>

#include "platform/window.h"

namespace bt {

// 0 when the document could not be re-created, 1 otherwise (file chosen or dialog cancelled).
int16_t open_file(Window* win);

}  // namespace bt
