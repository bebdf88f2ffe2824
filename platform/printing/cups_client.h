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

// The print command's turn (on from its start to its end): once a request of the turn found the
// service silent or was given up with ESC, every later request of the turn ends the same way at
// once, so that a stopped service costs one wait at most and ESC gives the whole command up.
void cups_turn(bool on);
// How the turn went so far: silent or escaped once a request ended so, else answered.
Svc cups_turn_outcome();

// The server the library reaches now (a host or a socket path).
std::string cups_server();

// The print service's destinations, its default first.
std::vector<std::string> cups_destinations(Svc* how);

// A state in words: the service's or printer's own message when there is one, else its reasons
// as short English texts joined with commas (keywords that tell a user nothing left out).
std::string cups_reason(const std::string& message, const std::vector<std::string>& reasons);

// The printer status byte for a queue, derived from its state: 20h when its reasons hold
// media-empty or media-needed, 08h for any other error reason, 10h when it accepts jobs and is
// neither stopped, paused, shut down nor offline, 80h when 10h holds without an error.
int cups_status_byte(int state, bool accepting, const std::vector<std::string>& reasons);
// The status byte of a queue as the service reports it now; -1 when the request came to nothing
// (how says why). A queue the service does not know reads as a printer off-line. reason, when
// given, receives the queue's state in words.
int cups_queue_status(const std::string& queue, Svc* how = nullptr, std::string* reason = nullptr);

// What the service says about a job: its state and reasons, and the printer's message and
// reasons while it handled the job.
struct Job_attrs {
  int state = 0;
  std::vector<std::string> reasons;
  std::string printer_message;
  std::vector<std::string> printer_reasons;
};
// Completed is done, unless its reasons or the printer's message tell of errors; aborted and
// canceled are failed; pending-held and processing-stopped are held, and so is a job whose
// printer stopped answering; the rest runs. Reasons in words (cups_reason).
Job_report cups_job_report(const Job_attrs& job);
// A pending job waits on a stopped printer: held, with the printer's message or reasons.
Job_report cups_pending_report(int printer_state, const std::string& message,
                               const std::vector<std::string>& reasons);

struct Cups_stream;

// One job with one document. The job is made held, its document streamed piece by piece on a
// connection of its own, and it is released to the printer only once the service has taken the
// whole document; then it is followed to its end. A job whose stream broke is cancelled, so that
// no part of a printout is ever printed.
class Cups_job {
 public:
  Cups_job();
  ~Cups_job();  // cancels a job that was not handed over whole
  Cups_job(const Cups_job&) = delete;
  Cups_job& operator=(const Cups_job&) = delete;

  // Learns the queue: whether the service has it, its kind and whether it takes jobs. The
  // document is the bytes as they are when raw is set or the queue is a raw queue, else UTF-8
  // text for the service's filters, laid out so that a page of at most 59 lines of 66
  // characters fills one sheet of Letter or A4. False when the queue cannot be used; cause then
  // says why ("no such queue"), empty when the service did not answer (how says so).
  bool start(const std::string& queue, bool raw, Svc* how);
  const std::string& cause() const;
  // Whether the queue took jobs when start or the last status asked; the refusal in words.
  bool accepting() const;
  // Makes the held job, named name, and starts its document; write_some makes it when it has
  // not been made. False when the service refused it (report() says why) or did not answer.
  bool create(const std::string& name, Svc* how);
  // True when the document is text for the filters (the printout must then be UTF-8).
  bool text() const;
  // Passes a piece on when the connection takes it without blocking: the bytes taken, 0 when
  // the connection would block (the wait is asked of wait_event), -1 when the stream broke (a
  // closed connection is reported as a device error first, so that the user may try again).
  ssize_t write_some(const void* buf, size_t n);
  // Once every byte is written: ends the document, releases the job and follows it, asking the
  // service at most every Job_poll_ms; for a broken stream, cancels the held job. Returns at
  // once; its waits are asked of wait_event.
  void follow();
  const Job_report& report() const;
  // Cancels a job that was not handed over whole, waiting at most Service_limit_ms; a job handed
  // over belongs to the service.
  void cancel();
  // True while the job takes bytes (made or still to be made, its stream whole).
  bool taking() const;
  bool streaming() const;
  // True once the job was released to the printer (or its release may have gone through): it is
  // the service's from then on.
  bool released() const;
  int id() const;

 private:
  std::unique_ptr<Cups_stream> s_;
};

}  // namespace bt
