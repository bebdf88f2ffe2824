// Runs without a screen, for scripts and pipelines: --dump writes the dump to standard output as
// F2 saves it, --print sends the printout F3 makes to a printer and follows it to its end.
#pragma once

#include "app/options.h"

namespace bt {

// Exit statuses of a run without a screen besides 0 (done) and 2 (a bad command line).
constexpr int Exit_failed = 1;  // the file could not be read, the output not written, the printout failed
constexpr int Exit_refused = 2;
constexpr int Exit_held = 3;  // the job is held, or still printing, when --wait ran out

// The dump of opts.file on standard output; the exit status. A reader that went away ends it as
// the pipe's writer ends: by SIGPIPE's default action.
int batch_dump(const Options& opts);
// The printout of opts.file on opts.printer, else LPT1; the exit status.
int batch_print(const Options& opts);

}  // namespace bt
