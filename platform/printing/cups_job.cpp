// A print service job: made held, its document streamed on a connection of its own, released
// once the service has all of it, then followed to its end; a broken one is cancelled.
#include <algorithm>
#include <cerrno>

#include "platform/files/files.h"
#include "platform/kit/clock.h"
#include "platform/kit/event.h"
#include "platform/printing/cups_api.h"

namespace bt {

using namespace cups;

struct Cups_stream {
  // known: the queue learned, no job yet; streaming: the held job takes the document; ending:
  // the document's end awaits the service's answer; releasing: the release awaits its answer;
  // waiting and asking: the job is the service's and is followed; cancelling and
  // cancel_asking: the stream broke and the held job is being cancelled.
  enum class Phase {
    closed,
    known,
    streaming,
    ending,
    releasing,
    waiting,
    asking,
    cancelling,
    cancel_asking,
    over
  };
  Http_ptr http;
  std::string queue, uri, resource, cause;
  Queue_info info;
  int job = 0;
  bool text = false;
  Phase phase = Phase::closed;
  int64_t stalled_since = -1;     // the connection last refused a piece since then
  int64_t unanswered_since = -1;  // the oldest request still without an answer was sent then
  int64_t next_ask = 0;
  bool ask_printer = false;  // the next request asks for the printer's state, not the job's
  bool released = false;     // the release was answered, or sent without an answer
  Job_report report;
};

namespace {

using Phase = Cups_stream::Phase;

// The job options that keep a printout page on one sheet of Letter (60 lines of 80 columns at
// these settings) and A4 (64 lines of 77), whatever the queue's own defaults say.
constexpr std::pair<const char*, const char*> Text_options[] = {
    {"cpi", "10"},           {"lpi", "6"},       {"columns", "1"},        {"prettyprint", "false"},
    {"page-border", "none"}, {"number-up", "1"}, {"fit-to-page", "false"}};
// Every job waits for its release, which follows the last byte.
constexpr std::pair<const char*, const char*> Hold_option{"job-hold-until", "indefinite"};

constexpr const char* Text_format = "text/plain;charset=utf-8";

int64_t now() { return clk().now_ms(); }

int wait_ms(int64_t ms) { return static_cast<int>(std::clamp<int64_t>(ms, 0, Service_limit_ms)); }

// The stream broke: the held job is cancelled from now on, and nothing of it is printed.
void break_stream(Cups_stream& s, const std::string& reason) {
  s.report = Job_report{Job_end::failed, reason.empty() ? std::string(Service_silent) : reason, true, s.job};
  s.http.reset();
  s.phase = s.job > 0 ? Phase::cancelling : Phase::over;
  s.next_ask = now();
  s.unanswered_since = -1;
}

void note_unanswered(Cups_stream& s) {
  if (s.unanswered_since < 0) s.unanswered_since = now();
}

enum class Answer { ready, awaited, silent };

// Whether the connection has an answer ready; else wait_event is asked to wake for it.
Answer answer_ready(const Api& c, Cups_stream& s) {
  if (c.wait(s.http.get(), 0)) return Answer::ready;
  const int64_t left = s.unanswered_since + Service_limit_ms - now();
  if (left <= 0) return Answer::silent;
  idle_wait_fd(c.get_fd(s.http.get()), POLLIN);
  idle_wait_ms(wait_ms(left));
  return Answer::awaited;
}

// Reads the answer to the request sent last: its status, or -1 when none could be read.
int read_status(const Api& c, Cups_stream& s, ipp_t** keep = nullptr) {
  ipp_t* resp;
  Svc how;
  {
    Bounded bound(c, s.http.get());
    resp = c.get_response(s.http.get(), s.resource.c_str());
    how = bound.how();
  }
  if (!resp || how != Svc::answered) {
    if (resp) c.del(resp);
    return how == Svc::answered ? static_cast<int>(c.last_error()) : -1;
  }
  const int st = static_cast<int>(c.status_code(resp));
  if (keep)
    *keep = resp;
  else
    c.del(resp);
  return st;
}

bool failed_status(int st) { return st > IPP_STATUS_OK_EVENTS_COMPLETE; }

std::string last_error(const Api& c) {
  const char* e = c.last_error_string();
  return e && *e ? e : Service_closed;
}

// Sends a request about the job on the job's own connection, made afresh when there is none.
bool send_on_job(const Api& c, Cups_stream& s, ipp_t* req, Svc* how_out = nullptr) {
  if (!s.http) s.http.reset(connect_service(c));
  Svc how = Svc::absent;
  const bool sent = s.http && send_ipp(c, s.http.get(), req, s.resource, &how);
  if (how_out) *how_out = how;
  c.del(req);
  if (!sent) s.http.reset();
  return sent;
}

// The last chunk of the document, then its answer, then the release.
void end_document(const Api& c, Cups_stream& s) {
  Svc how;
  ssize_t w;
  {
    Bounded bound(c, s.http.get(), POLLOUT);
    w = c.write2(s.http.get(), "", 0);
    how = bound.how();
  }
  if (how == Svc::escaped) return;  // tried again at the next turn
  if (w < 0 || how != Svc::answered)
    return break_stream(s, how == Svc::silent ? Service_silent : Service_closed);
  s.phase = Phase::ending;
  note_unanswered(s);
}

void await_document(const Api& c, Cups_stream& s) {
  const Answer a = answer_ready(c, s);
  if (a == Answer::awaited) return;
  if (a == Answer::silent) return break_stream(s, Service_silent);
  const int st = read_status(c, s);
  if (st < 0 || failed_status(st)) return break_stream(s, st < 0 ? Service_silent : last_error(c));
  s.unanswered_since = -1;
  Svc how = Svc::absent;
  if (!send_on_job(c, s, job_request(c, IPP_OP_RELEASE_JOB, s.uri, s.job), &how))
    return break_stream(s, how == Svc::silent ? Service_silent : Service_closed);
  s.phase = Phase::releasing;
  note_unanswered(s);
}

// The job is the service's from now on: followed until its end.
void handed_over(Cups_stream& s) {
  s.released = true;
  s.unanswered_since = -1;
  s.phase = Phase::waiting;
  s.next_ask = now();
}

// A release the service took without a word may have gone through: the job is followed.
void not_known(Cups_stream& s) {
  s.released = true;
  s.report = Job_report{Job_end::unknown, Service_silent, false, s.job};
  s.http.reset();
  s.unanswered_since = -1;
  s.phase = Phase::waiting;
  s.next_ask = now() + Job_poll_ms;
}

void await_release(const Api& c, Cups_stream& s) {
  const Answer a = answer_ready(c, s);
  if (a == Answer::awaited) return;
  if (a == Answer::silent) return not_known(s);
  const int st = read_status(c, s);
  if (st < 0) return not_known(s);
  if (failed_status(st)) return break_stream(s, last_error(c));
  handed_over(s);
}

// The next question about the job, or about its printer while the job is pending.
void ask(const Api& c, Cups_stream& s) {
  note_unanswered(s);
  ipp_t* req;
  if (s.ask_printer) {
    req = request(c, IPP_OP_GET_PRINTER_ATTRIBUTES, s.uri,
                  {"printer-state", "printer-state-reasons", "printer-state-message"});
  } else {
    req =
        request(c, IPP_OP_GET_JOB_ATTRIBUTES, s.uri,
                {"job-state", "job-state-reasons", "job-printer-state-message", "job-printer-state-reasons"});
    c.add_integer(req, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", s.job);
  }
  if (send_on_job(c, s, req)) {
    s.phase = Phase::asking;
    return;
  }
  s.next_ask = now() + Job_poll_ms;
}

void take_answer(const Api& c, Cups_stream& s, ipp_t* resp) {
  if (s.ask_printer) {
    s.ask_printer = false;
    s.report =
        cups_pending_report(integer_of(c, resp, "printer-state"), text_of(c, resp, "printer-state-message"),
                            keywords_of(c, resp, "printer-state-reasons"));
    return;
  }
  if (failed_status(static_cast<int>(c.status_code(resp)))) {
    // The service no longer knows the job (its history was purged): nothing tells of a failure.
    s.report = Job_report{Job_end::done, ""};
    return;
  }
  Job_attrs job;
  job.state = integer_of(c, resp, "job-state");
  job.reasons = keywords_of(c, resp, "job-state-reasons");
  job.printer_message = text_of(c, resp, "job-printer-state-message");
  job.printer_reasons = keywords_of(c, resp, "job-printer-state-reasons");
  if (job.state == IPP_JSTATE_PENDING || job.state == IPP_JSTATE_STOPPED)
    s.ask_printer = true;  // held or not, the printer's state and its own message tell
  else
    s.report = cups_job_report(job);
}

// Waits for the time of the next question; a service silent for too long is said so, and the
// job is followed all the same until it answers.
void wait_turn(const Api& c, Cups_stream& s) {
  if (s.unanswered_since >= 0 && now() - s.unanswered_since >= Service_limit_ms) not_known(s);
  const int64_t left = s.next_ask - now();
  if (left > 0) return idle_wait_ms(wait_ms(left));
  ask(c, s);
  if (s.phase == Phase::waiting) idle_wait_ms(Job_poll_ms);
}

void await_state(const Api& c, Cups_stream& s) {
  const Answer a = answer_ready(c, s);
  if (a == Answer::awaited) return;
  ipp_t* resp = nullptr;
  if (a == Answer::ready && read_status(c, s, &resp) >= 0 && resp) {
    s.unanswered_since = -1;
    take_answer(c, s, resp);
    c.del(resp);
  } else {
    s.http.reset();  // asked again on a fresh connection
    if (a == Answer::silent) not_known(s);
  }
  const Job_end end = s.report.end;
  if (end == Job_end::done || end == Job_end::failed) {
    s.phase = Phase::over;
    s.http.reset();
    return;
  }
  s.phase = Phase::waiting;
  s.next_ask = now() + Job_poll_ms;
}

// The held job of a broken stream, cancelled without holding the keyboard: asked again every
// Job_poll_ms until the service answers.
void send_cancel(const Api& c, Cups_stream& s) {
  const int64_t left = s.next_ask - now();
  if (left > 0) return idle_wait_ms(wait_ms(left));
  s.unanswered_since = now();
  if (send_on_job(c, s, job_request(c, IPP_OP_CANCEL_JOB, s.uri, s.job))) {
    s.phase = Phase::cancel_asking;
    return;
  }
  s.next_ask = now() + Job_poll_ms;
  idle_wait_ms(Job_poll_ms);
}

void await_cancel(const Api& c, Cups_stream& s) {
  const Answer a = answer_ready(c, s);
  if (a == Answer::awaited) return;
  if (a == Answer::ready && read_status(c, s) >= 0) {
    s.phase = Phase::over;
  } else {
    s.phase = Phase::cancelling;
    s.next_ask = now() + Job_poll_ms;
  }
  s.http.reset();
}

}  // namespace

Cups_job::Cups_job() : s_(std::make_unique<Cups_stream>()) {}

Cups_job::~Cups_job() { cancel(); }

bool Cups_job::start(const std::string& queue, bool raw, Svc* how) {
  *how = Svc::absent;
  const Api* c = api();
  if (!c) return false;
  s_->queue = queue;
  s_->resource = "/printers/" + queue;
  s_->uri = queue_uri(*c, queue);
  if (s_->uri.empty()) return false;
  // Asked for a raw target too: a queue that is gone, or a service that does not answer, is
  // found out before a job is made.
  if (!queue_info(*c, queue, &s_->info, how)) return false;
  if (!s_->info.known) {
    s_->cause = "no such queue";
    return false;
  }
  s_->text = !(raw || s_->info.raw);
  s_->phase = Phase::known;
  return true;
}

const std::string& Cups_job::cause() const { return s_->cause; }

bool Cups_job::accepting() const { return s_->info.accepting; }

bool Cups_job::create(const std::string& name, Svc* how) {
  *how = Svc::absent;
  const Api* c = api();
  if (!c || s_->phase != Phase::known) return s_->phase == Phase::streaming;
  s_->http.reset(connect_service(*c));
  if (!s_->http) {
    if (cups_turn_outcome() != Svc::answered) *how = cups_turn_outcome();
    s_->report = Job_report{Job_end::failed, Service_silent, true};
    s_->phase = Phase::over;
    return false;
  }
  cups_option_t* options = nullptr;
  int n = c->add_option(Hold_option.first, Hold_option.second, 0, &options);
  if (s_->text)
    for (const auto& [option, value] : Text_options) n = c->add_option(option, value, n, &options);
  {
    Bounded bound(*c, s_->http.get());
    s_->job = c->create_job(s_->http.get(), s_->queue.c_str(), name.c_str(), n, options);
    *how = bound.how();
  }
  c->free_options(n, options);
  if (s_->job <= 0) {
    break_stream(*s_, *how == Svc::answered ? last_error(*c) : Service_silent);
    return false;
  }
  http_status_t st;
  {
    Bounded bound(*c, s_->http.get());
    st = c->start_document(s_->http.get(), s_->queue.c_str(), s_->job, name.c_str(),
                           s_->text ? Text_format : CUPS_FORMAT_RAW, 1);
    *how = bound.how();
  }
  if (st != HTTP_STATUS_CONTINUE) {
    break_stream(*s_, *how == Svc::answered ? last_error(*c) : Service_silent);
    return false;
  }
  s_->phase = Phase::streaming;
  *how = Svc::answered;
  return true;
}

bool Cups_job::text() const { return s_->text; }

ssize_t Cups_job::write_some(const void* buf, size_t n) {
  const Api* c = api();
  Svc how;
  if (c && s_->phase == Phase::known && !create(std::string(), &how)) return -1;
  if (!streaming() || !c) {
    errno = EPIPE;
    return -1;
  }
  const int fd = c->get_fd(s_->http.get());
  pollfd pfd{fd, POLLOUT, 0};
  if (poll(&pfd, 1, 0) == 0) {
    // A service that takes nothing for this long is as silent as one that does not answer.
    if (s_->stalled_since < 0) s_->stalled_since = now();
    const int64_t left = s_->stalled_since + Service_limit_ms - now();
    if (left <= 0) {
      break_stream(*s_, Service_silent);
      return -1;
    }
    idle_wait_fd(fd, POLLOUT);
    idle_wait_ms(wait_ms(left));
    return 0;
  }
  s_->stalled_since = -1;
  http_status_t st = HTTP_STATUS_ERROR;
  how = Svc::answered;
  if (!(pfd.revents & (POLLERR | POLLHUP | POLLNVAL)) || (pfd.revents & POLLOUT)) {
    Bounded bound(*c, s_->http.get(), POLLOUT);
    st = c->write_data(s_->http.get(), static_cast<const char*>(buf), n);
    how = bound.how();
  }
  if (st == HTTP_STATUS_CONTINUE) return static_cast<ssize_t>(n);
  if (how == Svc::escaped) return 0;  // the ESC is for the main loop; the piece goes again
  break_stream(*s_, how == Svc::silent ? Service_silent : Service_closed);
  // A connection closed or reset is a printer that needs checking, whatever the socket said.
  if (how != Svc::silent) report_failure(EPIPE, Fop::write, Fkind::printer);
  errno = EPIPE;
  return -1;
}

void Cups_job::follow() {
  const Api* c = api();
  if (!c) return;
  for (;;) {
    const Phase before = s_->phase;
    switch (s_->phase) {
      case Phase::closed:
      case Phase::known:
      case Phase::over: return;
      case Phase::streaming: end_document(*c, *s_); break;
      case Phase::ending: await_document(*c, *s_); break;
      case Phase::releasing: await_release(*c, *s_); break;
      case Phase::waiting: wait_turn(*c, *s_); break;
      case Phase::asking: await_state(*c, *s_); break;
      case Phase::cancelling: send_cancel(*c, *s_); break;
      case Phase::cancel_asking: await_cancel(*c, *s_); break;
    }
    // Goes on while a step moved the job on; a step that waits asks wait_event to wake it.
    if (s_->phase == before) return;
  }
}

const Job_report& Cups_job::report() const { return s_->report; }

void Cups_job::cancel() {
  if (!s_) return;
  const Phase p = s_->phase;
  if (p != Phase::streaming && p != Phase::ending && p != Phase::releasing && p != Phase::cancelling &&
      p != Phase::cancel_asking)
    return;
  s_->phase = Phase::over;
  s_->http.reset();
  const Api* c = api();
  http_t* h = c ? control() : nullptr;
  if (!h) return;
  Svc how;
  if (ipp_t* resp = exchange(*c, h, job_request(*c, IPP_OP_CANCEL_JOB, s_->uri, s_->job), "/", &how))
    c->del(resp);
  else
    drop_control();
}

bool Cups_job::taking() const { return s_->phase == Phase::known || s_->phase == Phase::streaming; }

bool Cups_job::streaming() const { return s_->phase == Phase::streaming; }

int Cups_job::id() const { return s_->job; }

bool Cups_job::released() const { return s_->released; }

}  // namespace bt
