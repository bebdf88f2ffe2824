// The print service, reached through its client library. The library is loaded at the first
// request, so that a run that never prints neither loads it nor pays for its start-up. Every
// connection and request is bounded: it gives up after Service_limit_ms, or at once on ESC.
#pragma once
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/printing/print_report.h"

namespace bt {

// The longest a connection or a request to the print service may take.
constexpr int Service_limit_ms = 5000;
// A job handed over is asked about at most this often.
constexpr int Job_poll_ms = 2000;
// The make and model a raw queue reports.
constexpr const char* Raw_queue_model = "Local Raw Printer";

// How a request to the print service went.
enum class Svc {
  answered,  // it answered, with its data or with an error
  absent,    // no client library, or no service where it should be
  silent,    // no answer within Service_limit_ms
  escaped,   // ESC gave the request up; the ESC is kept (event.h) for the caller to take back
};

// The print service's destinations, its default first.
std::vector<std::string> cups_destinations(Svc* how);

// The printer status byte for a queue, derived from its state: 20h when its reasons hold
// media-empty or media-needed, 08h for any other error reason, 10h when it accepts jobs and is
// neither stopped, paused, shut down nor offline, 80h when 10h holds without an error.
int cups_status_byte(int state, bool accepting, const std::vector<std::string>& reasons);
// The status byte of a queue as the service reports it now; -1 when the request came to nothing
// (how says why). A queue the service does not know reads as a printer off-line.
int cups_queue_status(const std::string& queue, Svc* how = nullptr);

// What the service says about a job: its state and reasons, and the printer's message and
// reasons while it handled the job.
struct Job_attrs {
  int state = 0;
  std::vector<std::string> reasons;
  std::string printer_message;
  std::vector<std::string> printer_reasons;
};
// Completed is done, unless its reasons or the printer's message tell of errors; aborted and
// canceled are failed; pending-held and processing-stopped are held; the rest runs.
Job_report cups_job_report(const Job_attrs& job);
// A pending job waits on a stopped printer: held, with the printer's message or reasons.
Job_report cups_pending_report(int printer_state, const std::string& message,
                               const std::vector<std::string>& reasons);

struct Cups_stream;

// One job with one document, streamed piece by piece on a connection of its own and then
// followed to its end on the same connection.
class Cups_job {
 public:
  Cups_job();
  ~Cups_job();  // cancels a job that is still streaming
  Cups_job(const Cups_job&) = delete;
  Cups_job& operator=(const Cups_job&) = delete;

  // Creates the job on the queue and starts its document: the bytes as they are when raw is
  // set or the queue is a raw queue, else UTF-8 text for the service's filters, laid out so that
  // a page of at most 59 lines of 66 characters fills one sheet of Letter or A4.
  bool start(const std::string& queue, const std::string& title, bool raw, Svc* how);
  // True when the document is text for the filters (the printout must then be UTF-8).
  bool text() const;
  // Passes a piece on when the connection takes it without blocking: the bytes taken, 0 when
  // the connection would block (the wait is asked of wait_event), -1 on failure (errno set; a
  // broken connection is reported as a device error).
  ssize_t write_some(const void* buf, size_t n);
  // Once every byte is written: ends the document and follows the job, asking the service at
  // most every Job_poll_ms. Returns at once; its waits are asked of wait_event.
  void follow();
  const Job_report& report() const;
  // Cancels a job that is still streaming; a job handed over whole belongs to the service.
  void cancel();
  bool streaming() const;
  // The job as the service's commands name it (lpstat -o, cancel): QUEUE-ID; empty before start.
  std::string name() const;

 private:
  std::unique_ptr<Cups_stream> s_;
};

}  // namespace bt
