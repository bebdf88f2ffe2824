// The search for an installed printer port, opening the printer spooler on it, and the printer's
// status bits.
#pragma once
#include <cstdint>

namespace bt {

// 1 once the spooler has been opened; written by ready_printer only, never set back to 0.
extern int Print_stat;

constexpr int32_t Print_queue_size = 65536;

// 1 when the port table word is non-zero (the port is installed).
int printer_type(const uint16_t* word);
// A new status request to the printer on a port: 1 when the status byte has a bit of the low
// byte of mask set.
int printer_error(int mask, int port);
// Ends a running printout, removes its spool file, chooses the first installed port and, while
// *error is 0, opens the spooler on it. Sets *error to 1 when there is no port or the spooler
// cannot be opened; never clears it. Returns the port number (0 for LPT1).
int ready_printer(int* error);
// The printer as at start-up: the spooler never opened (Print_stat 0).
void printer_port_reset();

}  // namespace bt
