// The print service client: the library's few functions resolved at the first use, the
// destinations, the status of a queue and a streamed raw job.
#include "platform/printing/cups_client.h"

#include <cups/cups.h>
#include <dlfcn.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <string_view>

#include "platform/files/files.h"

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
  decltype(&::httpAssembleURI) assemble_uri;
  decltype(&::cupsGetDests2) get_dests;
  decltype(&::cupsGetDest) get_dest;
  decltype(&::cupsFreeDests) free_dests;
  decltype(&::cupsCreateJob) create_job;
  decltype(&::cupsStartDocument) start_document;
  decltype(&::cupsWriteRequestData) write_data;
  decltype(&::cupsFinishDocument) finish_document;
  decltype(&::cupsCancelJob2) cancel_job;
  decltype(&::ippNewRequest) new_request;
  decltype(&::ippAddString) add_string;
  decltype(&::ippAddStrings) add_strings;
  decltype(&::cupsDoRequest) do_request;
  decltype(&::ippFindAttribute) find_attribute;
  decltype(&::ippGetCount) get_count;
  decltype(&::ippGetInteger) get_integer;
  decltype(&::ippGetBoolean) get_boolean;
  decltype(&::ippGetString) get_string;
  decltype(&::ippDelete) del;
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
      resolve(lib, "httpError", a.error) && resolve(lib, "httpAssembleURI", a.assemble_uri) &&
      resolve(lib, "cupsGetDests2", a.get_dests) && resolve(lib, "cupsGetDest", a.get_dest) &&
      resolve(lib, "cupsFreeDests", a.free_dests) && resolve(lib, "cupsCreateJob", a.create_job) &&
      resolve(lib, "cupsStartDocument", a.start_document) &&
      resolve(lib, "cupsWriteRequestData", a.write_data) &&
      resolve(lib, "cupsFinishDocument", a.finish_document) && resolve(lib, "cupsCancelJob2", a.cancel_job) &&
      resolve(lib, "ippNewRequest", a.new_request) && resolve(lib, "ippAddString", a.add_string) &&
      resolve(lib, "ippAddStrings", a.add_strings) && resolve(lib, "cupsDoRequest", a.do_request) &&
      resolve(lib, "ippFindAttribute", a.find_attribute) && resolve(lib, "ippGetCount", a.get_count) &&
      resolve(lib, "ippGetInteger", a.get_integer) && resolve(lib, "ippGetBoolean", a.get_boolean) &&
      resolve(lib, "ippGetString", a.get_string) && resolve(lib, "ippDelete", a.del);
  if (!ok) {
    dlclose(lib);
    return nullptr;
  }
  loaded = &a;
  return loaded;
}

// A connect that gives up after a few seconds: it runs inside a command, never in the background.
constexpr int Connect_ms = 5000;

http_t* connect_service(const Cups_api& c) {
  return c.connect(c.server(), c.port(), nullptr, AF_UNSPEC, c.encryption(), 1, Connect_ms, nullptr);
}

struct Http_closer {
  void operator()(http_t* h) const {
    if (h) api()->close(h);
  }
};
using Http_ptr = std::unique_ptr<http_t, Http_closer>;

// The connection for status requests and cancelling, apart from the streams of jobs, so that a
// question never waits behind the bytes of a printout. Left to the process's end rather than
// closed by a static destructor, so that a job cancelled during the exit still finds it.
http_t* Control = nullptr;

http_t* control() {
  const Cups_api* c = api();
  if (!c) return nullptr;
  if (!Control) Control = connect_service(*c);
  return Control;
}

void drop_control() {
  if (Control) api()->close(Control);
  Control = nullptr;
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

// One Get-Printer-Attributes on the control connection; a connection the service closed in the
// meantime is opened again once.
ipp_t* printer_attributes(const Cups_api& c, const std::string& queue) {
  const std::string uri = queue_uri(c, queue);
  if (uri.empty()) return nullptr;
  static const char* const wanted[] = {"printer-state", "printer-state-reasons", "printer-is-accepting-jobs"};
  for (int attempt = 0; attempt < 2; ++attempt) {
    http_t* h = control();
    if (!h) return nullptr;
    ipp_t* req = c.new_request(IPP_OP_GET_PRINTER_ATTRIBUTES);
    c.add_string(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
    c.add_string(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, c.user());
    c.add_strings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
    if (ipp_t* resp = c.do_request(h, req, "/")) return resp;
    drop_control();
  }
  return nullptr;
}

bool starts_with(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }
bool ends_with(std::string_view s, std::string_view p) {
  return s.size() >= p.size() && s.substr(s.size() - p.size()) == p;
}

}  // namespace

void cups_reset() {
  drop_control();
  if (const Cups_api* c = api()) c->set_server(nullptr);
}

std::vector<std::string> cups_destinations(bool* answered) {
  *answered = false;
  std::vector<std::string> names;
  const Cups_api* c = api();
  http_t* h = c ? control() : nullptr;
  if (!h) return names;
  cups_dest_t* dests = nullptr;
  const int n = c->get_dests(h, &dests);
  *answered = true;
  if (cups_dest_t* def = c->get_dest(nullptr, nullptr, n, dests)) names.emplace_back(def->name);
  for (int i = 0; i < n; ++i) {
    const std::string name = dests[i].name;
    bool seen = false;
    for (const auto& s : names) seen = seen || s == name;
    if (!seen) names.push_back(name);
  }
  c->free_dests(n, dests);
  return names;
}

int cups_status_byte(int state, bool accepting, const std::vector<std::string>& reasons) {
  bool paper = false, error = false, offline = state == IPP_PSTATE_STOPPED || !accepting;
  for (const auto& r : reasons) {
    if (starts_with(r, "media-empty") || starts_with(r, "media-needed"))
      paper = true;
    else if (ends_with(r, "-error"))
      error = true;
    if (starts_with(r, "offline") || r == "paused" || starts_with(r, "shutdown") ||
        starts_with(r, "connecting-to-device"))
      offline = true;
  }
  int st = 0;
  if (paper) st |= 0x20;
  if (error) st |= 0x08;
  if (!offline) st |= 0x10;
  if (!offline && !paper && !error) st |= 0x80;
  return st;
}

int cups_queue_status(const std::string& queue) {
  const Cups_api* c = api();
  if (!c) return -1;
  ipp_t* resp = printer_attributes(*c, queue);
  if (!resp) return -1;
  ipp_attribute_t* state = c->find_attribute(resp, "printer-state", IPP_TAG_ENUM);
  ipp_attribute_t* acc = c->find_attribute(resp, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
  ipp_attribute_t* rs = c->find_attribute(resp, "printer-state-reasons", IPP_TAG_KEYWORD);
  int result = -1;
  if (state) {
    std::vector<std::string> reasons;
    for (int i = 0; rs && i < c->get_count(rs); ++i)
      if (const char* s = c->get_string(rs, i, nullptr)) reasons.emplace_back(s);
    result = cups_status_byte(c->get_integer(state, 0), acc ? c->get_boolean(acc, 0) != 0 : true, reasons);
  }
  c->del(resp);
  return result;
}

struct Cups_stream {
  Http_ptr http;
  std::string queue;
  int job = 0;
  bool streaming = false;
};

Cups_job::Cups_job() : s_(std::make_unique<Cups_stream>()) {}

Cups_job::~Cups_job() { cancel(); }

bool Cups_job::start(const std::string& queue, const std::string& title) {
  const Cups_api* c = api();
  if (!c) return false;
  s_->queue = queue;
  s_->http.reset(connect_service(*c));
  if (!s_->http) return false;
  s_->job = c->create_job(s_->http.get(), queue.c_str(), title.c_str(), 0, nullptr);
  if (s_->job <= 0) {
    s_->http.reset();
    return false;
  }
  if (c->start_document(s_->http.get(), queue.c_str(), s_->job, title.c_str(), CUPS_FORMAT_RAW, 1) !=
      HTTP_STATUS_CONTINUE) {
    s_->streaming = true;
    cancel();
    return false;
  }
  s_->streaming = true;
  return true;
}

ssize_t Cups_job::write_some(const void* buf, size_t n) {
  const Cups_api* c = api();
  if (!s_->streaming || !c) {
    errno = EPIPE;
    return -1;
  }
  pollfd pfd{c->get_fd(s_->http.get()), POLLOUT, 0};
  if (poll(&pfd, 1, 0) == 0) return 0;
  if (pfd.revents & (POLLERR | POLLHUP | POLLNVAL) && !(pfd.revents & POLLOUT)) {
    report_failure(EPIPE, Fop::write, Fkind::printer);
    return -1;
  }
  if (c->write_data(s_->http.get(), static_cast<const char*>(buf), n) != HTTP_STATUS_CONTINUE) {
    const int err = c->error(s_->http.get());
    report_failure(err ? err : EIO, Fop::write, Fkind::printer);
    return -1;
  }
  return static_cast<ssize_t>(n);
}

bool Cups_job::finish() {
  const Cups_api* c = api();
  if (!s_->streaming || !c) return false;
  const ipp_status_t st = c->finish_document(s_->http.get(), s_->queue.c_str());
  s_->streaming = false;
  s_->http.reset();
  if (st > IPP_STATUS_OK_EVENTS_COMPLETE) {
    report_failure(EIO, Fop::close, Fkind::printer);
    return false;
  }
  return true;
}

void Cups_job::cancel() {
  if (!s_ || !s_->streaming) return;
  s_->streaming = false;
  if (const Cups_api* c = api()) {
    if (http_t* h = control()) c->cancel_job(h, s_->queue.c_str(), s_->job, 0);
  }
  s_->http.reset();
}

bool Cups_job::streaming() const { return s_->streaming; }
int Cups_job::id() const { return s_->job; }

}  // namespace bt
