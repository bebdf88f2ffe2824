// The print service, reached through its client library. The library is loaded at the first
// request, so that a run that never prints neither loads it nor pays for its start-up.
#pragma once
#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace bt {

// The print service's destinations, its default first; answered is false when the library is
// missing or no service answered.
std::vector<std::string> cups_destinations(bool* answered);

// The printer status byte for a queue, derived from its state: 20h when its reasons hold
// media-empty or media-needed, 08h for any other error reason, 10h when it accepts jobs and is
// neither stopped, paused, shut down nor offline, 80h when 10h holds without an error.
int cups_status_byte(int state, bool accepting, const std::vector<std::string>& reasons);
// The status byte of a queue as the service reports it now; -1 when it does not answer.
int cups_queue_status(const std::string& queue);

// Drops the status connection and the server the library settled on, so that the next request
// reads CUPS_SERVER again (tests start a server of their own for each case).
void cups_reset();

struct Cups_stream;

// One raw job, streamed piece by piece on a connection of its own.
class Cups_job {
 public:
  Cups_job();
  ~Cups_job();  // cancels a job that is still streaming
  Cups_job(const Cups_job&) = delete;
  Cups_job& operator=(const Cups_job&) = delete;

  // Creates the job on the queue and starts its one document as raw data.
  bool start(const std::string& queue, const std::string& title);
  // Passes a piece on when the connection takes it without blocking: the bytes taken, 0 when the
  // connection would block, -1 on failure (errno set; the failure is reported as a device error).
  ssize_t write_some(const void* buf, size_t n);
  // Ends the document, so that the service prints it at once.
  bool finish();
  // Cancels a job that is still streaming; a finished job belongs to the service.
  void cancel();
  bool streaming() const;
  int id() const;

 private:
  std::unique_ptr<Cups_stream> s_;
};

}  // namespace bt
