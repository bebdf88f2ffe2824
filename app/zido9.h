// The program's entry point: start-up, the main loop and the shutdown.
#pragma once

namespace bt {

// main() of the program; returns the exit status.
int zido9_main(int argc, char** argv);

}  // namespace bt
