// The critical-error prompt: what the user is asked when a file or device operation fails because
// of the state of the device, and what each answer does.
#pragma once
#include <array>

namespace bt {

// The error texts, indexed by the error code.
constexpr std::array<const char*, 16> Error_text = {
    "write protect",         // 0
    "unknown unit",          // 1
    "drive not ready",       // 2
    "unknown command",       // 3
    "data error (CRC)",      // 4
    "bad request",           // 5
    "seek error",            // 6
    "unknown media type",    // 7
    "sector not found",      // 8
    "printer out of paper",  // 9
    "Check device",          // 10
    "read fault",            // 11
    "general failure",       // 12
    "reserved",              // 13
    "reserved",              // 14
    "invalid disk change",   // 15
};
constexpr unsigned General_failure = 12;

constexpr const char* Prompt_tail = "   T)ry again.   A)bort program.";
constexpr const char* Check_device_msg = "Check device!!  F1 Opens. F2 Saves. F3 Prints. ESC Exits.";

// The text for an error code; a code without a text of its own (above 15) is a general failure.
const char* error_text(unsigned code);

// The critical-error handler of the file services: takes the device word and the error code and
// returns the failure code with which the operation is then abandoned. It does not return on the
// A answer. A device error raised by the prompt's own work (the spool file's removal) fails
// without a second prompt.
int handler(unsigned devword, unsigned code);
// Shows the prompt for the code and acts on one key: 1 for T, the character code of any other
// key (0 for a key without one); on A the program ends with status 0.
int error_route(unsigned code);
// As at start-up: no prompt running.
void critical_reset();

}  // namespace bt
