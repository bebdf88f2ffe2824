// F3, the print command: the question before a long printout, the opening of the printer with
// the keys served meanwhile, the waits for a printer that is off-line or out of paper, and the
// cause of a failure told before its message.
#pragma once

namespace bt {

// How long the cause of a failed F3 stays on the message line unless a key is typed.
constexpr int Cause_ms = 3000;

// F3: asks first when the printout has more than Pages_unasked pages (no leaves an earlier
// printout running), then opens the printer, queues the printout, waits until the printer is
// online and has paper (ESC gives the printout up at any point), makes the print service's job
// and leaves the rest to the idle function print_idle.
void print_command();

}  // namespace bt
