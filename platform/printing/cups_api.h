// The print service's client library as the client uses it: its functions, loaded at the first
// use; the bound on every call (Service_limit_ms, ESC); the connections and the plain requests
// that the queue and job parts share. Private to the client's own files.
#pragma once
#include <cups/cups.h>
#include <poll.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/printing/cups_client.h"

namespace bt::cups {

// The functions in use, each named once: the field, then the library's function. Only the types
// come from the library's header; the functions themselves are looked up at run time.
#define BT_CUPS_FUNCTIONS(X)                                                                                 \
  X(server, cupsServer)                                                                                      \
  X(set_server, cupsSetServer) X(port, ippPort) X(encryption, cupsEncryption) X(user, cupsUser)              \
      X(connect, httpConnect2) X(close, httpClose) X(get_fd, httpGetFd) X(error, httpError)                  \
          X(set_timeout, httpSetTimeout) X(wait, httpWait) X(write2, httpWrite2)                             \
              X(assemble_uri, httpAssembleURI) X(get_dests, cupsGetDests2) X(get_dest, cupsGetDest)          \
                  X(free_dests, cupsFreeDests) X(add_option, cupsAddOption) X(free_options, cupsFreeOptions) \
                      X(create_job, cupsCreateJob) X(start_document, cupsStartDocument)                      \
                          X(write_data, cupsWriteRequestData) X(get_response, cupsGetResponse)               \
                              X(do_request, cupsDoRequest) X(last_error, cupsLastError)                      \
                                  X(last_error_string, cupsLastErrorString) X(new_request, ippNewRequest)    \
                                      X(add_string, ippAddString) X(add_strings, ippAddStrings)              \
                                          X(add_integer, ippAddInteger) X(length, ippLength) X(              \
                                              find_attribute, ippFindAttribute) X(get_count, ippGetCount)    \
                                              X(get_integer, ippGetInteger) X(get_boolean, ippGetBoolean) X( \
                                                  get_string, ippGetString) X(status_code, ippGetStatusCode) \
                                                  X(del, ippDelete) X(clear_fields, httpClearFields)         \
                                                      X(set_field, httpSetField) X(get_field, httpGetField)  \
                                                          X(set_length, httpSetLength) X(post, httpPost)     \
                                                              X(get_state, httpGetState) X(flush, httpFlush) \
                                                                  X(reconnect, httpReconnect2)               \
                                                                      X(ipp_write, ippWrite)                 \
                                                                          X(ipp_set_state, ippSetState)

struct Api {
#define BT_CUPS_FIELD(field, function) decltype(&::function) field;
  BT_CUPS_FUNCTIONS(BT_CUPS_FIELD)
#undef BT_CUPS_FIELD
};

// The library, loaded once; null when it is missing or lacks a function.
const Api* api();

// Holds the bound on a connection for the library calls made during its life: they give up
// after Service_limit_ms, or at once on ESC (which is kept for the caller, event.h).
struct Bound {
  int64_t deadline = 0;
  short events = POLLIN;
  Svc how = Svc::answered;
};
class Bounded {
 public:
  Bounded(const Api& c, http_t* h, short events = POLLIN);
  ~Bounded();
  Bounded(const Bounded&) = delete;
  Bounded& operator=(const Bounded&) = delete;
  Svc how() const { return b_.how; }

 private:
  const Api& c_;
  http_t* h_;
  Bound b_;
};

// The server as the library names it now (CUPS_SERVER, client.conf are read again each time).
std::string server_name(const Api& c);
// A new connection to the server, or null; counted against the print command's one wait.
http_t* connect_service(const Api& c);

struct Http_closer {
  void operator()(http_t* h) const;
};
using Http_ptr = std::unique_ptr<http_t, Http_closer>;

// The connection for questions and cancelling, apart from the streams of jobs; dropped after a
// failed request so that the next one starts afresh.
http_t* control();
void drop_control();

std::string queue_uri(const Api& c, const std::string& queue);
// A request on a queue, asking for the attributes wanted.
ipp_t* request(const Api& c, ipp_op_t op, const std::string& uri, const std::vector<const char*>& wanted);
// A request about one job of a queue.
ipp_t* job_request(const Api& c, ipp_op_t op, const std::string& uri, int job);
// Sends a request without awaiting the service's go-ahead; false when it could not be sent.
bool send_ipp(const Api& c, http_t* h, ipp_t* req, const std::string& resource, Svc* how);
// One request and its answer, awaited together with the keyboard. Takes the request.
ipp_t* exchange(const Api& c, http_t* h, ipp_t* req, const std::string& resource, Svc* how);
// One Get-Printer-Attributes on the control connection.
ipp_t* printer_attributes(const Api& c, const std::string& queue, const std::vector<const char*>& wanted,
                          Svc* how);

std::string text_of(const Api& c, ipp_t* resp, const char* name);
std::vector<std::string> keywords_of(const Api& c, ipp_t* resp, const char* name);
int integer_of(const Api& c, ipp_t* resp, const char* name);

// The print command's turn: from its begin to its end, a request that found the service silent
// or was given up with ESC makes every later one of the turn end the same way at once, so that
// the command waits once at most and ESC gives all of it up.
Svc turn_outcome();
void note_outcome(Svc how);

}  // namespace bt::cups

namespace bt::cups {

// What the job part needs to know of a queue before it makes a job there.
struct Queue_info {
  bool known = false;  // the service has the queue
  bool raw = false;    // a raw queue: the bytes go to the printer as they are
  bool accepting = true;
  std::string reason;  // why it refuses jobs, in words
};
// False when the request came to nothing (how says why).
bool queue_info(const Api& c, const std::string& queue, Queue_info* info, Svc* how);

}  // namespace bt::cups
