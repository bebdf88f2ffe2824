// Waiting for a file that has nothing to read yet (a FIFO whose writer is silent, a device):
// the wait can always be ended, by ESC or by a termination signal.
#pragma once
#include <string>

namespace bt {

// Waits until fd has something to read (or has reached its end). After half a second the message
// line says that the program waits for name and how to stop; the message line is put back when
// the wait ends. Returns false when the user pressed ESC: the read ends there as at the end of
// the file. Other keys typed meanwhile are kept for the main loop.
bool wait_to_read(int fd, const std::string& name);

}  // namespace bt
