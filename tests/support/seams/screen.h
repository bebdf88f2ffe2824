// The program's screen for fuzz targets, benchmarks and sessions that drive the program's parts
// directly.
#pragma once

namespace bt {

// Once per process: installs a headless terminal with virtual time and draws the two windows as
// the start-up does, the viewer titled title.
void headless_screen(const char* title);

}  // namespace bt
