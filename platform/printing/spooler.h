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
// The most the spool file holds at once when init_printer is given no limit of its own.
constexpr size_t Spool_window = 65536;

// A printout made as it is printed: the spooler asks for its next part whenever what it holds
// runs low, so the spool file and memory hold a window of the printout, never all of it.
class Print_source {
 public:
  virtual ~Print_source() = default;
  // Appends the next part of the printout (at least one byte) to out; false once all of it has
  // been given, with nothing appended.
  virtual bool more(std::string& out) = 0;
  // Starts the printout again from its first part; false when it cannot be made again.
  virtual bool rewind() { return false; }
};

// Opens the printer of port "LPT1" to "LPT3" for raw output and creates the spool file afresh
// (spool_create: never through a file or link already there, readable by the user alone, in a
// directory of the user's own where the current one cannot hold it). A print service queue is
// learned here; its job is made by print_start_job, or with the first piece. limit (when above
// 0; else Spool_window) is the most the spool file holds at once: it is emptied and refilled as
// the printer takes what it held. Bytes beyond it wait, appended ones in memory and a source's
// until they are asked for, so nothing is cut. Nonzero when all is ready; 0 leaves the record
// closed, and print_cause says why.
int init_printer(const char* device, const char* spool_name, int32_t size, int32_t limit, Print_rec* p);
// Append to the queue; 1 when queued, 0 when the record is closed.
int print_printf(Print_rec* p, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
int print_char(int c, Print_rec* p);
// Gives an open record the rest of its printout, to be made as it is printed, after the bytes
// already queued (append nothing after it). 1 when taken; 0 when the record is closed or already
// has a source.
int print_source(Print_rec* p, std::unique_ptr<Print_source> src);
// Makes the print service job of an open record, named name (its file's name, UTF-8), once the
// queue takes jobs; the name also serves a job made again. 1 when the job is made or the printer
// needs none; 0 when the service refused it or did not answer (print_report tells).
int print_start_job(Print_rec* p, const std::string& name);
// The idle function: passes the next piece of every open record's queue to its printer, and
// follows a print service job once all of it is handed over. Nonzero while there is more to do
// at once; when a printer takes nothing, or the service is awaited, it asks wait_event to wake
// for it (idle_wait_fd, idle_wait_ms) and returns 0.
int print_in_bkgrnd();
// Closes printer and spool file and drops what is still queued; a print service job not handed
// over whole is cancelled (waiting Service_limit_ms at most). The spool file stays on disk. Does nothing on a
// closed record.
void end_printer(Print_rec* p);

// 1 when the printer of an open record takes the printout as UTF-8 text for the print
// service's filters, 0 when it takes the exact bytes (or the record is closed).
int print_as_text(const Print_rec* p);
// How the printout of an open record stands: running while bytes are queued or the print
// service has not told its end; done once a device took the last byte; failed when a file or
// FIFO took no more (the system's words).
Job_report print_report(const Print_rec* p);

// True once every byte of the printout of an open record has been handed over: a device took
// it, or a print service job has it whole and was released to the printer (it belongs to the
// service from then on, and ending the record no longer cancels it).
bool print_handed_over(const Print_rec* p);
// The bytes of the printout of an open record that the printer has taken so far.
uint64_t print_handed(const Print_rec* p);
// The print service's id of the job of an open record, once it is made; 0 for a device.
int print_job_id(const Print_rec* p);

// The descriptor of the printer device an open record prints to, or -1; the status request
// asks the device through it.
int spooler_device_fd(const std::string& target);

// The T answer of the critical-error prompt: true when the failure came from the printer of an
// open record or its opening, which is then tried again: a device from the first byte it did not
// take, a print service job made afresh with the whole printout (the broken one cancelled).
bool spooler_retry();

// Why the last init_printer failed, as one line for the user ("LPT1 is cups:office: no such
// queue"); empty when it did not fail or the user gave it up.
const std::string& print_cause();
void set_print_cause(const std::string& cause);

// Ends every open record and frees what ended records still hold, as at start-up.
void spooler_reset();

}  // namespace bt
