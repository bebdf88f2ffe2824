// The print service client: the library's few functions resolved at the first use, the bound
// on every request, the destinations, the status of a queue, and a job streamed and followed.
#include "platform/printing/cups_client.h"

#include <cups/cups.h>
#include <dlfcn.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/files/files.h"
#include "platform/kit/clock.h"
#include "platform/kit/event.h"
#include "platform/kit/keys.h"

namespace bt {

namespace {

// The functions in use, with the library's own signatures; only the types come from its header,
// the functions themselves are looked up at run time.
struct Cups_api {
  decltype(&::cupsServer) server;
  decltype(&::cupsSetServer) set_server;
  decltype(&::ippPort) port;
  decltype(&::cupsEncryption) encryption;
  decltype(&::cupsUser) user;
  decltype(&::httpConnect2) connect;
  decltype(&::httpClose) close;
  decltype(&::httpGetFd) get_fd;
  decltype(&::httpError) error;
  decltype(&::httpSetTimeout) set_timeout;
  decltype(&::httpWait) wait;
  decltype(&::httpWrite2) write2;
  decltype(&::httpAssembleURI) assemble_uri;
  decltype(&::cupsGetDests2) get_dests;
  decltype(&::cupsGetDest) get_dest;
  decltype(&::cupsFreeDests) free_dests;
  decltype(&::cupsAddOption) add_option;
  decltype(&::cupsFreeOptions) free_options;
  decltype(&::cupsCreateJob) create_job;
  decltype(&::cupsStartDocument) start_document;
  decltype(&::cupsWriteRequestData) write_data;
  decltype(&::cupsCancelJob2) cancel_job;
  decltype(&::cupsGetResponse) get_response;
  decltype(&::cupsDoRequest) do_request;
  decltype(&::cupsLastError) last_error;
  decltype(&::cupsLastErrorString) last_error_string;
  decltype(&::ippNewRequest) new_request;
  decltype(&::ippAddString) add_string;
  decltype(&::ippAddStrings) add_strings;
  decltype(&::ippAddInteger) add_integer;
  decltype(&::ippLength) length;
  decltype(&::ippFindAttribute) find_attribute;
  decltype(&::ippGetCount) get_count;
  decltype(&::ippGetInteger) get_integer;
  decltype(&::ippGetBoolean) get_boolean;
  decltype(&::ippGetString) get_string;
  decltype(&::ippGetStatusCode) status_code;
  decltype(&::ippDelete) del;
  decltype(&::httpClearFields) clear_fields;
  decltype(&::httpSetField) set_field;
  decltype(&::httpGetField) get_field;
  decltype(&::httpSetLength) set_length;
  decltype(&::httpPost) post;
  decltype(&::httpGetState) get_state;
  decltype(&::httpFlush) flush;
  decltype(&::httpReconnect2) reconnect;
  decltype(&::ippWrite) ipp_write;
  decltype(&::ippSetState) ipp_set_state;
};

template <typename F>
bool resolve(void* lib, const char* name, F& f) {
  f = reinterpret_cast<F>(dlsym(lib, name));
  return f != nullptr;
}

// The library, loaded once; null when it is missing or lacks a function.
const Cups_api* api() {
  static bool tried = false;
  static Cups_api a{};
  static const Cups_api* loaded = nullptr;
  if (tried) return loaded;
  tried = true;
  void* lib = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return nullptr;
  const bool ok =
      resolve(lib, "cupsServer", a.server) && resolve(lib, "cupsSetServer", a.set_server) &&
      resolve(lib, "ippPort", a.port) && resolve(lib, "cupsEncryption", a.encryption) &&
      resolve(lib, "cupsUser", a.user) && resolve(lib, "httpConnect2", a.connect) &&
      resolve(lib, "httpClose", a.close) && resolve(lib, "httpGetFd", a.get_fd) &&
      resolve(lib, "httpError", a.error) && resolve(lib, "httpSetTimeout", a.set_timeout) &&
      resolve(lib, "httpWait", a.wait) && resolve(lib, "httpWrite2", a.write2) &&
      resolve(lib, "httpAssembleURI", a.assemble_uri) && resolve(lib, "cupsGetDests2", a.get_dests) &&
      resolve(lib, "cupsGetDest", a.get_dest) && resolve(lib, "cupsFreeDests", a.free_dests) &&
      resolve(lib, "cupsAddOption", a.add_option) && resolve(lib, "cupsFreeOptions", a.free_options) &&
      resolve(lib, "cupsCreateJob", a.create_job) && resolve(lib, "cupsStartDocument", a.start_document) &&
      resolve(lib, "cupsWriteRequestData", a.write_data) && resolve(lib, "cupsCancelJob2", a.cancel_job) &&
      resolve(lib, "cupsGetResponse", a.get_response) && resolve(lib, "cupsDoRequest", a.do_request) &&
      resolve(lib, "cupsLastError", a.last_error) &&
      resolve(lib, "cupsLastErrorString", a.last_error_string) &&
      resolve(lib, "ippNewRequest", a.new_request) && resolve(lib, "ippAddString", a.add_string) &&
      resolve(lib, "ippAddStrings", a.add_strings) && resolve(lib, "ippAddInteger", a.add_integer) &&
      resolve(lib, "ippLength", a.length) && resolve(lib, "ippFindAttribute", a.find_attribute) &&
      resolve(lib, "ippGetCount", a.get_count) && resolve(lib, "ippGetInteger", a.get_integer) &&
      resolve(lib, "ippGetBoolean", a.get_boolean) && resolve(lib, "ippGetString", a.get_string) &&
      resolve(lib, "ippGetStatusCode", a.status_code) && resolve(lib, "ippDelete", a.del) &&
      resolve(lib, "httpClearFields", a.clear_fields) && resolve(lib, "httpSetField", a.set_field) &&
      resolve(lib, "httpGetField", a.get_field) && resolve(lib, "httpSetLength", a.set_length) &&
      resolve(lib, "httpPost", a.post) && resolve(lib, "httpGetState", a.get_state) &&
      resolve(lib, "httpFlush", a.flush) && resolve(lib, "httpReconnect2", a.reconnect) &&
      resolve(lib, "ippWrite", a.ipp_write) && resolve(lib, "ippSetState", a.ipp_set_state);
  if (!ok) {
    dlclose(lib);
    return nullptr;
  }
  loaded = &a;
  return loaded;
}

// How long the library waits on its own before it asks the bound again; the bound then waits
// on the connection together with the keyboard.
constexpr double Slice_s = 0.05;

// The bound of one call: its deadline, what the connection is awaited for, and how it went.
struct Bound {
  int64_t deadline = 0;
  short events = POLLIN;
  Svc how = Svc::answered;
};

// The library's time-out callback: 1 to go on waiting, 0 to give the call up.
int on_wait(http_t* h, void* data) {
  auto* b = static_cast<Bound*>(data);
  const Cups_api* c = api();
  if (!b || !c) return 0;
  const int64_t left = b->deadline - clk().now_ms();
  if (left <= 0) {
    b->how = Svc::silent;
    return 0;
  }
  pollfd p{c->get_fd(h), b->events, 0};
  switch (wait_ready({&p, 1}, static_cast<int>(left))) {
    case Wait_end::ready: return 1;
    case Wait_end::escape:
      keep_key(KEY_ESC);
      b->how = Svc::escaped;
      return 0;
    case Wait_end::timeout: break;
  }
  b->how = Svc::silent;
  return 0;
}

// Holds the bound on a connection for the calls made during its life.
class Bounded {
 public:
  Bounded(const Cups_api& c, http_t* h, short events = POLLIN) : c_(c), h_(h) {
    b_.deadline = clk().now_ms() + Service_limit_ms;
    b_.events = events;
    c_.set_timeout(h_, Slice_s, on_wait, &b_);
  }
  ~Bounded() { c_.set_timeout(h_, Slice_s, on_wait, nullptr); }
  Bounded(const Bounded&) = delete;
  Bounded& operator=(const Bounded&) = delete;
  Svc how() const { return b_.how; }

 private:
  const Cups_api& c_;
  http_t* h_;
  Bound b_;
};

// The server is read again for every connection (CUPS_SERVER, client.conf), so that a server
// named after the first request is the one reached.
std::string current_server(const Cups_api& c) {
  c.set_server(nullptr);
  return std::string(c.server()) + ":" + std::to_string(c.port());
}

http_t* connect_service(const Cups_api& c) {
  current_server(c);
  http_t* h =
      c.connect(c.server(), c.port(), nullptr, AF_UNSPEC, c.encryption(), 1, Service_limit_ms, nullptr);
  if (h) c.set_timeout(h, Slice_s, on_wait, nullptr);
  return h;
}

struct Http_closer {
  void operator()(http_t* h) const {
    if (h) api()->close(h);
  }
};
using Http_ptr = std::unique_ptr<http_t, Http_closer>;

// The connection for the destination list, status requests and cancelling, apart from the
// streams of jobs, so that a question never waits behind the bytes of a printout. Left to the
// process's end rather than closed by a static destructor, so that a job cancelled during the
// exit still finds it.
http_t* Control = nullptr;
std::string Control_server;

void drop_control() {
  if (Control) api()->close(Control);
  Control = nullptr;
}

http_t* control() {
  const Cups_api* c = api();
  if (!c) return nullptr;
  const std::string server = current_server(*c);
  if (Control && server != Control_server) drop_control();
  if (!Control) {
    Control = connect_service(*c);
    Control_server = server;
  }
  return Control;
}

std::string queue_uri(const Cups_api& c, const std::string& queue) {
  std::string uri(1024, '\0');
  const std::string resource = "/printers/" + queue;
  if (c.assemble_uri(HTTP_URI_CODING_ALL, uri.data(), static_cast<int>(uri.size()), "ipp", nullptr,
                     "localhost", c.port(), resource.c_str()) < HTTP_URI_STATUS_OK)
    return {};
  uri.resize(uri.find('\0'));
  return uri;
}

ipp_t* request(const Cups_api& c, ipp_op_t op, const std::string& uri,
               const std::vector<const char*>& wanted) {
  ipp_t* req = c.new_request(op);
  c.add_string(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  c.add_string(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, c.user());
  c.add_strings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                static_cast<int>(wanted.size()), nullptr, wanted.data());
  return req;
}

Svc failed_how(Svc bound) { return bound == Svc::answered ? Svc::absent : bound; }

// Sends a request as the library's request functions do, but without asking the service to
// confirm it first: the library awaits that confirmation (an Expect header's) for a second with
// no means to give up, so a stopped service would hold the keyboard. False when not sent.
bool send_ipp(const Cups_api& c, http_t* h, ipp_t* req, const std::string& resource, Svc* how) {
  Bounded bound(c, h, POLLOUT);
  if (c.get_state(h) != HTTP_STATE_WAITING) c.flush(h);
  const char* conn = c.get_field(h, HTTP_FIELD_CONNECTION);
  if (conn && std::string_view(conn) == "close" && c.reconnect(h, Service_limit_ms, nullptr) != 0) {
    *how = failed_how(bound.how());
    return false;
  }
  for (int attempt = 0;; ++attempt) {
    c.clear_fields(h);
    c.set_field(h, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
    c.set_length(h, c.length(req));
    if (c.post(h, resource.c_str()) == 0) break;
    if (attempt > 0 || c.reconnect(h, Service_limit_ms, nullptr) != 0) {
      *how = failed_how(bound.how());
      return false;
    }
  }
  c.ipp_set_state(req, IPP_STATE_IDLE);
  for (ipp_state_t st; (st = c.ipp_write(h, req)) != IPP_STATE_DATA;) {
    if (st == IPP_STATE_ERROR) {
      *how = failed_how(bound.how());
      return false;
    }
  }
  *how = Svc::answered;
  return true;
}

// One request and its answer, awaited together with the keyboard: ESC gives it up at once, and
// after Service_limit_ms it is given up as unanswered. Takes the request.
ipp_t* exchange(const Cups_api& c, http_t* h, ipp_t* req, const std::string& resource, Svc* how) {
  if (!send_ipp(c, h, req, resource, how)) {
    c.del(req);
    return nullptr;
  }
  const int64_t deadline = clk().now_ms() + Service_limit_ms;
  while (!c.wait(h, 0)) {
    pollfd p{c.get_fd(h), POLLIN, 0};
    const int64_t left = deadline - clk().now_ms();
    const Wait_end end = left > 0 ? wait_ready({&p, 1}, static_cast<int>(left)) : Wait_end::timeout;
    if (end == Wait_end::ready) continue;
    if (end == Wait_end::escape) keep_key(KEY_ESC);
    *how = end == Wait_end::escape ? Svc::escaped : Svc::silent;
    c.del(req);
    return nullptr;
  }
  ipp_t* resp;
  {
    Bounded bound(c, h);
    resp = c.get_response(h, resource.c_str());
    *how = resp ? bound.how() : failed_how(bound.how());
  }
  if (!resp && *how == Svc::absent && c.last_error() == IPP_STATUS_ERROR_NOT_AUTHENTICATED) {
    // The library's own request knows how to authenticate: asked again through it.
    Bounded bound(c, h);
    resp = c.do_request(h, req, resource.c_str());
    *how = resp ? bound.how() : failed_how(bound.how());
    req = nullptr;
  }
  if (req) c.del(req);
  if (resp && *how != Svc::answered) {
    c.del(resp);
    resp = nullptr;
  }
  return resp;
}

// One Get-Printer-Attributes on the control connection; a connection the service closed in the
// meantime is opened again once.
ipp_t* printer_attributes(const Cups_api& c, const std::string& queue, const std::vector<const char*>& wanted,
                          Svc* how) {
  *how = Svc::absent;
  const std::string uri = queue_uri(c, queue);
  if (uri.empty()) return nullptr;
  for (int attempt = 0; attempt < 2; ++attempt) {
    http_t* h = control();
    if (!h) return nullptr;
    ipp_t* resp = exchange(c, h, request(c, IPP_OP_GET_PRINTER_ATTRIBUTES, uri, wanted), "/", how);
    if (resp) return resp;
    drop_control();
    if (*how != Svc::absent) return nullptr;
  }
  return nullptr;
}

std::string text_of(const Cups_api& c, ipp_t* resp, const char* name) {
  ipp_attribute_t* a = c.find_attribute(resp, name, IPP_TAG_ZERO);
  const char* s = a ? c.get_string(a, 0, nullptr) : nullptr;
  return s ? s : "";
}

std::vector<std::string> keywords_of(const Cups_api& c, ipp_t* resp, const char* name) {
  std::vector<std::string> v;
  ipp_attribute_t* a = c.find_attribute(resp, name, IPP_TAG_KEYWORD);
  for (int i = 0; a && i < c.get_count(a); ++i)
    if (const char* s = c.get_string(a, i, nullptr)) v.emplace_back(s);
  return v;
}

int integer_of(const Cups_api& c, ipp_t* resp, const char* name) {
  ipp_attribute_t* a = c.find_attribute(resp, name, IPP_TAG_ENUM);
  return a ? c.get_integer(a, 0) : 0;
}

// The reasons other than "none", joined.
std::string joined(const std::vector<std::string>& reasons) {
  std::string out;
  for (const auto& r : reasons) {
    if (r == "none" || r.empty()) continue;
    if (!out.empty()) out += ", ";
    out += r;
  }
  return out;
}

}  // namespace

std::vector<std::string> cups_destinations(Svc* how) {
  *how = Svc::absent;
  std::vector<std::string> names;
  const Cups_api* c = api();
  http_t* h = c ? control() : nullptr;
  if (!h) return names;
  // A question a service that is there answers at once: a stopped one is found out here, where
  // ESC and the time limit act at once, before the library's own requests.
  ipp_t* probe = c->new_request(IPP_OP_CUPS_GET_DEFAULT);
  c->add_string(probe, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, c->user());
  if (ipp_t* resp = exchange(*c, h, probe, "/", how)) {
    c->del(resp);
  } else {
    drop_control();
    return names;
  }
  cups_dest_t* dests = nullptr;
  int n = 0;
  {
    Bounded bound(*c, h);
    n = c->get_dests(h, &dests);
    *how = bound.how();
  }
  if (*how != Svc::answered) {
    c->free_dests(n, dests);
    drop_control();
    return names;
  }
  if (cups_dest_t* def = c->get_dest(nullptr, nullptr, n, dests)) names.emplace_back(def->name);
  for (int i = 0; i < n; ++i) {
    const std::string name = dests[i].name;
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  c->free_dests(n, dests);
  return names;
}

int cups_status_byte(int state, bool accepting, const std::vector<std::string>& reasons) {
  bool paper = false, error = false, offline = state == IPP_PSTATE_STOPPED || !accepting;
  for (const auto& r : reasons) {
    if (r.starts_with("media-empty") || r.starts_with("media-needed"))
      paper = true;
    else if (r.ends_with("-error"))
      error = true;
    if (r.starts_with("offline") || r == "paused" || r.starts_with("shutdown") ||
        r.starts_with("connecting-to-device"))
      offline = true;
  }
  int st = 0;
  if (paper) st |= 0x20;
  if (error) st |= 0x08;
  if (!offline) st |= 0x10;
  if (!offline && !paper && !error) st |= 0x80;
  return st;
}

int cups_queue_status(const std::string& queue, Svc* how) {
  Svc ignored;
  if (!how) how = &ignored;
  *how = Svc::absent;
  const Cups_api* c = api();
  if (!c) return -1;
  ipp_t* resp = printer_attributes(
      *c, queue, {"printer-state", "printer-state-reasons", "printer-is-accepting-jobs"}, how);
  if (!resp) return -1;
  ipp_attribute_t* state = c->find_attribute(resp, "printer-state", IPP_TAG_ENUM);
  ipp_attribute_t* acc = c->find_attribute(resp, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
  int result = 0;  // a queue the service does not know
  if (state)
    result = cups_status_byte(c->get_integer(state, 0), acc ? c->get_boolean(acc, 0) != 0 : true,
                              keywords_of(*c, resp, "printer-state-reasons"));
  c->del(resp);
  return result;
}

Job_report cups_job_report(const Job_attrs& job) {
  const std::string printer = joined(job.printer_reasons);
  auto because = [&](Job_end end, const char* fallback) {
    std::string why = job.printer_message;
    if (why.empty()) why = printer;
    if (why.empty()) why = joined(job.reasons);
    if (why.empty()) why = fallback;
    return Job_report{end, why};
  };
  switch (job.state) {
    case IPP_JSTATE_COMPLETED: {
      bool errors = job.printer_message.starts_with("Unable to");
      for (const auto& r : job.reasons)
        errors = errors || r == "job-completed-with-errors" || r.ends_with("-error");
      return errors ? because(Job_end::failed, "job-completed-with-errors") : Job_report{Job_end::done, ""};
    }
    case IPP_JSTATE_ABORTED: return because(Job_end::failed, "job aborted");
    case IPP_JSTATE_CANCELED: return because(Job_end::failed, "job canceled");
    case IPP_JSTATE_HELD: return because(Job_end::held, "job held");
    case IPP_JSTATE_STOPPED: return because(Job_end::held, "processing stopped");
    default: return Job_report{};
  }
}

Job_report cups_pending_report(int printer_state, const std::string& message,
                               const std::vector<std::string>& reasons) {
  if (printer_state != IPP_PSTATE_STOPPED) return Job_report{};
  std::string why = message;
  if (why.empty()) why = joined(reasons);
  if (why.empty()) why = "printer stopped";
  return Job_report{Job_end::held, why};
}

struct Cups_stream {
  enum class Phase { closed, streaming, ending, waiting, asking, over };
  Http_ptr http;
  std::string queue, uri, resource;
  int job = 0;
  bool text = false;
  Phase phase = Phase::closed;
  int64_t stalled_since = -1;     // the connection last refused a piece since then
  int64_t unanswered_since = -1;  // the oldest request still without an answer was sent then
  int64_t next_ask = 0;
  bool ask_printer = false;  // the next request asks for the printer's state, not the job's
  Job_report report;
};

namespace {

// The job options that keep a printout page on one sheet of Letter (60 lines of 80 columns at
// these settings) and A4 (64 lines of 77), whatever the queue's own defaults say.
constexpr std::pair<const char*, const char*> Text_options[] = {
    {"cpi", "10"},           {"lpi", "6"},       {"columns", "1"},        {"prettyprint", "false"},
    {"page-border", "none"}, {"number-up", "1"}, {"fit-to-page", "false"}};

constexpr const char* Text_format = "text/plain;charset=utf-8";

// The kind of queue, from the make and model the service reports for it; false when the
// request came to nothing.
bool queue_is_raw(const Cups_api& c, const std::string& queue, bool* raw, Svc* how) {
  ipp_t* resp = printer_attributes(c, queue, {"printer-make-and-model", "printer-state"}, how);
  if (!resp) return false;
  const bool known = c.status_code(resp) <= IPP_STATUS_OK_EVENTS_COMPLETE;
  *raw = text_of(c, resp, "printer-make-and-model") == Raw_queue_model;
  c.del(resp);
  return known;
}

void fail(Cups_stream& s, const std::string& reason) {
  s.report = Job_report{Job_end::failed, reason.empty() ? std::string(Service_silent) : reason};
  s.phase = Cups_stream::Phase::over;
  s.http.reset();
}

// Waits for the connection to have an answer ready: true when it has one; false after asking
// wait_event to wake for it (or failing the job once the service has been silent too long).
bool answer_ready(const Cups_api& c, Cups_stream& s) {
  if (c.wait(s.http.get(), 0)) return true;
  const int64_t left = s.unanswered_since + Service_limit_ms - clk().now_ms();
  if (left <= 0) {
    fail(s, Service_silent);
    return false;
  }
  idle_wait_fd(c.get_fd(s.http.get()), POLLIN);
  idle_wait_ms(static_cast<int>(left));
  return false;
}

void note_unanswered(Cups_stream& s) {
  if (s.unanswered_since < 0) s.unanswered_since = clk().now_ms();
}

// Sends the next question about the job (or its printer) on the job's connection.
void ask(const Cups_api& c, Cups_stream& s) {
  note_unanswered(s);
  if (!s.http) s.http.reset(connect_service(c));
  if (!s.http) {
    s.next_ask = clk().now_ms() + Job_poll_ms;
    return;
  }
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
  Svc how;
  const bool sent = send_ipp(c, s.http.get(), req, s.resource, &how);
  c.del(req);
  if (sent) {
    s.phase = Cups_stream::Phase::asking;
    return;
  }
  s.http.reset();  // asked again on a fresh connection at the next turn
  s.next_ask = clk().now_ms() + Job_poll_ms;
}

// Reads the answer to the question asked; the connection is dropped when that fails.
void read_answer(const Cups_api& c, Cups_stream& s) {
  ipp_t* resp;
  Svc how;
  {
    Bounded bound(c, s.http.get());
    resp = c.get_response(s.http.get(), s.resource.c_str());
    how = bound.how();
  }
  if (!resp || how != Svc::answered) {
    if (resp) c.del(resp);
    s.http.reset();
    return;
  }
  s.unanswered_since = -1;
  if (s.ask_printer) {
    s.ask_printer = false;
    s.report =
        cups_pending_report(integer_of(c, resp, "printer-state"), text_of(c, resp, "printer-state-message"),
                            keywords_of(c, resp, "printer-state-reasons"));
  } else if (c.status_code(resp) > IPP_STATUS_OK_EVENTS_COMPLETE) {
    // The service no longer knows the job (its history was purged): nothing tells of a failure.
    s.report = Job_report{Job_end::done, ""};
  } else {
    Job_attrs job;
    job.state = integer_of(c, resp, "job-state");
    job.reasons = keywords_of(c, resp, "job-state-reasons");
    job.printer_message = text_of(c, resp, "job-printer-state-message");
    job.printer_reasons = keywords_of(c, resp, "job-printer-state-reasons");
    if (job.state == IPP_JSTATE_PENDING) {
      s.ask_printer = true;  // held or not, the printer's state tells
    } else {
      s.report = cups_job_report(job);
    }
  }
  c.del(resp);
}

}  // namespace

Cups_job::Cups_job() : s_(std::make_unique<Cups_stream>()) {}

Cups_job::~Cups_job() { cancel(); }

bool Cups_job::start(const std::string& queue, const std::string& title, bool raw, Svc* how) {
  *how = Svc::absent;
  const Cups_api* c = api();
  if (!c) return false;
  s_->queue = queue;
  s_->resource = "/printers/" + queue;
  s_->uri = queue_uri(*c, queue);
  if (s_->uri.empty()) return false;
  // Asked for a raw target too: a queue that is gone, or a service that does not answer, is
  // found out before a job is made.
  bool raw_queue = false;
  if (!queue_is_raw(*c, queue, &raw_queue, how)) return false;
  raw = raw || raw_queue;
  s_->text = !raw;
  s_->http.reset(connect_service(*c));
  *how = Svc::absent;
  if (!s_->http) return false;
  cups_option_t* options = nullptr;
  int n = 0;
  if (s_->text)
    for (const auto& [name, value] : Text_options) n = c->add_option(name, value, n, &options);
  {
    Bounded bound(*c, s_->http.get());
    s_->job = c->create_job(s_->http.get(), queue.c_str(), title.c_str(), n, options);
    *how = bound.how();
  }
  c->free_options(n, options);
  if (s_->job <= 0) {
    s_->http.reset();
    return false;
  }
  http_status_t st;
  {
    Bounded bound(*c, s_->http.get());
    st = c->start_document(s_->http.get(), queue.c_str(), s_->job, title.c_str(),
                           s_->text ? Text_format : CUPS_FORMAT_RAW, 1);
    *how = bound.how();
  }
  s_->phase = Cups_stream::Phase::streaming;
  if (st != HTTP_STATUS_CONTINUE) {
    cancel();
    return false;
  }
  *how = Svc::answered;
  return true;
}

bool Cups_job::text() const { return s_->text; }

ssize_t Cups_job::write_some(const void* buf, size_t n) {
  const Cups_api* c = api();
  if (!streaming() || !c) {
    errno = EPIPE;
    return -1;
  }
  const int fd = c->get_fd(s_->http.get());
  pollfd pfd{fd, POLLOUT, 0};
  if (poll(&pfd, 1, 0) == 0) {
    // A service that takes nothing for this long is as silent as one that does not answer.
    const int64_t now = clk().now_ms();
    if (s_->stalled_since < 0) s_->stalled_since = now;
    const int64_t left = s_->stalled_since + Service_limit_ms - now;
    if (left <= 0) {
      // Nothing is asked of a silent service: the document ends unfinished with the connection.
      fail(*s_, Service_silent);
      return 0;
    }
    idle_wait_fd(fd, POLLOUT);
    idle_wait_ms(static_cast<int>(left));
    return 0;
  }
  s_->stalled_since = -1;
  if (pfd.revents & (POLLERR | POLLHUP | POLLNVAL) && !(pfd.revents & POLLOUT)) {
    report_failure(EPIPE, Fop::write, Fkind::printer);
    return -1;
  }
  http_status_t st;
  Svc how;
  {
    Bounded bound(*c, s_->http.get(), POLLOUT);
    st = c->write_data(s_->http.get(), static_cast<const char*>(buf), n);
    how = bound.how();
  }
  if (how == Svc::silent) {
    fail(*s_, Service_silent);
    return 0;
  }
  if (st != HTTP_STATUS_CONTINUE) {
    if (how == Svc::escaped) return 0;  // the ESC is for the main loop; the piece goes again
    const int err = c->error(s_->http.get());
    report_failure(err ? err : EIO, Fop::write, Fkind::printer);
    return -1;
  }
  return static_cast<ssize_t>(n);
}

void Cups_job::follow() {
  using Phase = Cups_stream::Phase;
  const Cups_api* c = api();
  if (!c) return;
  for (;;) {
    switch (s_->phase) {
      case Phase::closed:
      case Phase::over: return;
      case Phase::streaming: {
        // The end of the document: its last chunk, then the service's answer to the whole.
        Svc how;
        int w;
        {
          Bounded bound(*c, s_->http.get(), POLLOUT);
          w = c->write2(s_->http.get(), "", 0);
          how = bound.how();
        }
        if (how == Svc::escaped) return;  // tried again at the next turn
        if (w < 0 || how != Svc::answered) {
          fail(*s_, how == Svc::silent ? Service_silent : "the print service closed the connection");
          return;
        }
        s_->phase = Phase::ending;
        note_unanswered(*s_);
        continue;
      }
      case Phase::ending: {
        if (!answer_ready(*c, *s_)) return;
        Svc how;
        ipp_t* resp;
        {
          Bounded bound(*c, s_->http.get());
          resp = c->get_response(s_->http.get(), s_->resource.c_str());
          how = bound.how();
        }
        const ipp_status_t st = c->last_error();
        if (resp) c->del(resp);
        if (how == Svc::silent) {
          fail(*s_, Service_silent);
          return;
        }
        if (how == Svc::answered && st > IPP_STATUS_OK_EVENTS_COMPLETE) {
          fail(*s_, c->last_error_string() ? c->last_error_string() : "");
          return;
        }
        // Handed over whole: from now on the job is the service's, and followed.
        s_->unanswered_since = -1;
        if (how != Svc::answered) s_->http.reset();
        s_->phase = Phase::waiting;
        s_->next_ask = clk().now_ms();
        continue;
      }
      case Phase::waiting: {
        const int64_t left = s_->next_ask - clk().now_ms();
        if (s_->unanswered_since >= 0 && clk().now_ms() - s_->unanswered_since >= Service_limit_ms) {
          fail(*s_, Service_silent);
          return;
        }
        if (left > 0) {
          idle_wait_ms(static_cast<int>(left));
          return;
        }
        ask(*c, *s_);
        if (s_->phase == Phase::waiting) {
          idle_wait_ms(Job_poll_ms);
          return;
        }
        continue;
      }
      case Phase::asking: {
        if (!answer_ready(*c, *s_)) return;
        read_answer(*c, *s_);  // a failed read is asked again at the next turn
        const Job_end end = s_->report.end;
        if (end == Job_end::done || end == Job_end::failed) {
          s_->phase = Phase::over;
          s_->http.reset();
          return;
        }
        s_->phase = Phase::waiting;
        s_->next_ask = clk().now_ms() + Job_poll_ms;
        continue;
      }
    }
  }
}

const Job_report& Cups_job::report() const { return s_->report; }

void Cups_job::cancel() {
  if (!s_ || !streaming()) return;
  s_->phase = Cups_stream::Phase::closed;
  s_->http.reset();
  if (const Cups_api* c = api()) {
    if (http_t* h = control()) {
      Bounded bound(*c, h);
      c->cancel_job(h, s_->queue.c_str(), s_->job, 0);
      if (bound.how() != Svc::answered) drop_control();
    }
  }
}

bool Cups_job::streaming() const { return s_->phase == Cups_stream::Phase::streaming; }

std::string Cups_job::name() const { return s_->job > 0 ? s_->queue + "-" + std::to_string(s_->job) : ""; }

}  // namespace bt
