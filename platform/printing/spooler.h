// The kit's printer spooler: output queued in a spool file and passed to the printer from the
// idle function, so that the program stays usable while it prints.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/printing/print_report.h"

namespace bt {

struct Spool_state;  // the spooler's own working, private to spooler.cpp

struct Print_rec {
  std::unique_ptr<Spool_state> st;  // null while the record is closed
};

// The program's one spooler record; opened by init_printer, closed by end_printer.
extern Print_rec Print;

// Bytes passed to the printer per idle call at most.
constexpr size_t Spool_piece = 512;

// Opens the printer of port "LPT1" to "LPT3" for raw output and creates the spool file afresh
// (never through a link planted under its name, readable by the user alone). The queue grows
// with the printout, so size and limit cut nothing. Nonzero when all is ready; 0 leaves the
// record closed.
int init_printer(const char* device, const char* spool_name, int32_t size, int32_t limit, Print_rec* p);
// Append to the queue; 1 when queued, 0 when the record is closed.
int print_printf(Print_rec* p, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
int print_char(int c, Print_rec* p);
// The idle function: passes the next piece of every open record's queue to its printer, and
// follows a print service job once all of it is handed over. Nonzero while there is more to do
// at once; when a printer takes nothing, or the service is awaited, it asks wait_event to wake
// for it (idle_wait_fd, idle_wait_ms) and returns 0.
int print_in_bkgrnd();
// Closes printer and spool file and drops what is still queued; a print service job still being
// streamed is cancelled. The spool file stays on disk. Does nothing on a closed record.
void end_printer(Print_rec* p);

// 1 when the printer of an open record takes the printout as UTF-8 text for the print
// service's filters, 0 when it takes the exact bytes (or the record is closed).
int print_as_text(const Print_rec* p);
// How the printout of an open record stands: running while bytes are queued or the print
// service has not told its end; done once a device took the last byte.
Job_report print_report(const Print_rec* p);

// The descriptor of the printer device an open record prints to, or -1; the status request
// asks the device through it.
int spooler_device_fd(const std::string& target);

// Ends every open record and frees what ended records still hold, as at start-up.
void spooler_reset();

}  // namespace bt
