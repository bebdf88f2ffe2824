// The print service's library loaded at run time, the bound on its calls, and the requests that
// every part of the client sends.
#include "platform/printing/cups_api.h"

#include <dlfcn.h>
#include <sys/socket.h>

#include <algorithm>
#include <string_view>

#include "platform/kit/clock.h"
#include "platform/kit/event.h"
#include "platform/kit/keys.h"

namespace bt::cups {

namespace {

template <typename F>
bool resolve(void* lib, const char* name, F& f) {
  f = reinterpret_cast<F>(dlsym(lib, name));
  return f != nullptr;
}

// How long the library waits on its own before it asks the bound again; the bound then waits
// on the connection together with the keyboard.
constexpr double Slice_s = 0.05;

// The print command's turn; written by cups_turn and note_outcome.
bool Turn_on = false;
Svc Turn_how = Svc::answered;

bool turn_over() { return Turn_on && (Turn_how == Svc::silent || Turn_how == Svc::escaped); }

int to_ms(int64_t ms) { return static_cast<int>(std::clamp<int64_t>(ms, 0, Service_limit_ms)); }

// The library's time-out callback: 1 to go on waiting, 0 to give the call up.
int on_wait(http_t* h, void* data) {
  auto* b = static_cast<Bound*>(data);
  const Api* c = api();
  if (!b || !c) return 0;
  if (turn_over()) {
    b->how = Turn_how;
    return 0;
  }
  const int64_t left = b->deadline - clk().now_ms();
  b->how = Svc::silent;
  if (left > 0) {
    pollfd p{c->get_fd(h), b->events, 0};
    switch (wait_ready({&p, 1}, to_ms(left))) {
      case Wait_end::ready: b->how = Svc::answered; return 1;
      case Wait_end::escape:
        keep_key(KEY_ESC);
        b->how = Svc::escaped;
        break;
      case Wait_end::timeout: break;
    }
  }
  note_outcome(b->how);
  return 0;
}

Svc failed_how(Svc bound) { return bound == Svc::answered ? Svc::absent : bound; }

// The connection for questions, the server it was made to, and the way there.
http_t* Control = nullptr;
std::string Control_server;

}  // namespace

const Api* api() {
  static bool tried = false;
  static Api a{};
  static const Api* loaded = nullptr;
  if (tried) return loaded;
  tried = true;
  void* lib = dlopen("libcups.so.2", RTLD_NOW | RTLD_LOCAL);
  if (!lib) return nullptr;
  bool ok = true;
#define BT_CUPS_RESOLVE(field, function) ok = ok && resolve(lib, #function, a.field);
  BT_CUPS_FUNCTIONS(BT_CUPS_RESOLVE)
#undef BT_CUPS_RESOLVE
  if (!ok) {
    dlclose(lib);
    return nullptr;
  }
  loaded = &a;
  return loaded;
}

Bounded::Bounded(const Api& c, http_t* h, short events) : c_(c), h_(h) {
  b_.deadline = clk().now_ms() + Service_limit_ms;
  b_.events = events;
  c_.set_timeout(h_, Slice_s, on_wait, &b_);
}

Bounded::~Bounded() { c_.set_timeout(h_, Slice_s, on_wait, nullptr); }

std::string server_name(const Api& c) {
  c.set_server(nullptr);
  return c.server();
}

http_t* connect_service(const Api& c) {
  if (turn_over()) return nullptr;
  server_name(c);
  http_t* h =
      c.connect(c.server(), c.port(), nullptr, AF_UNSPEC, c.encryption(), 1, Service_limit_ms, nullptr);
  if (h) c.set_timeout(h, Slice_s, on_wait, nullptr);
  return h;
}

void Http_closer::operator()(http_t* h) const {
  if (h) api()->close(h);
}

void drop_control() {
  if (Control) api()->close(Control);
  Control = nullptr;
}

// Left to the process's end rather than closed by a static destructor, so that a job cancelled
// during the exit still finds it.
http_t* control() {
  const Api* c = api();
  if (!c) return nullptr;
  const std::string server = server_name(*c) + ":" + std::to_string(c->port());
  if (Control && server != Control_server) drop_control();
  if (!Control) {
    Control = connect_service(*c);
    Control_server = server;
  }
  return Control;
}

std::string queue_uri(const Api& c, const std::string& queue) {
  std::string uri(1024, '\0');
  const std::string resource = "/printers/" + queue;
  if (c.assemble_uri(HTTP_URI_CODING_ALL, uri.data(), static_cast<int>(uri.size()), "ipp", nullptr,
                     "localhost", c.port(), resource.c_str()) < HTTP_URI_STATUS_OK)
    return {};
  uri.resize(uri.find('\0'));
  return uri;
}

ipp_t* request(const Api& c, ipp_op_t op, const std::string& uri, const std::vector<const char*>& wanted) {
  ipp_t* req = c.new_request(op);
  c.add_string(req, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri.c_str());
  c.add_string(req, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, c.user());
  if (!wanted.empty())
    c.add_strings(req, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(wanted.size()), nullptr, wanted.data());
  return req;
}

ipp_t* job_request(const Api& c, ipp_op_t op, const std::string& uri, int job) {
  ipp_t* req = request(c, op, uri, {});
  c.add_integer(req, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job);
  return req;
}

// Sends as the library's request functions do, but without asking the service to confirm it
// first: the library awaits that confirmation (an Expect header's) for a second with no means to
// give up, so a stopped service would hold the keyboard.
bool send_ipp(const Api& c, http_t* h, ipp_t* req, const std::string& resource, Svc* how) {
  if (turn_over()) {
    *how = Turn_how;
    return false;
  }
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

namespace {

// Waits for the answer together with the keyboard: true when it is there to read.
bool await_answer(const Api& c, http_t* h, Svc* how) {
  const int64_t deadline = clk().now_ms() + Service_limit_ms;
  while (!c.wait(h, 0)) {
    pollfd p{c.get_fd(h), POLLIN, 0};
    const int64_t left = deadline - clk().now_ms();
    const Wait_end end = left > 0 ? wait_ready({&p, 1}, to_ms(left)) : Wait_end::timeout;
    if (end == Wait_end::ready) continue;
    if (end == Wait_end::escape) keep_key(KEY_ESC);
    *how = end == Wait_end::escape ? Svc::escaped : Svc::silent;
    note_outcome(*how);
    return false;
  }
  return true;
}

}  // namespace

ipp_t* exchange(const Api& c, http_t* h, ipp_t* req, const std::string& resource, Svc* how) {
  if (!send_ipp(c, h, req, resource, how) || !await_answer(c, h, how)) {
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

// A connection the service closed in the meantime is opened again once.
ipp_t* printer_attributes(const Api& c, const std::string& queue, const std::vector<const char*>& wanted,
                          Svc* how) {
  *how = Svc::absent;
  const std::string uri = queue_uri(c, queue);
  if (uri.empty()) return nullptr;
  for (int attempt = 0; attempt < 2; ++attempt) {
    http_t* h = control();
    if (!h) {
      if (turn_over()) *how = Turn_how;
      return nullptr;
    }
    ipp_t* resp = exchange(c, h, request(c, IPP_OP_GET_PRINTER_ATTRIBUTES, uri, wanted), "/", how);
    if (resp) return resp;
    drop_control();
    if (*how != Svc::absent) return nullptr;
  }
  return nullptr;
}

std::string text_of(const Api& c, ipp_t* resp, const char* name) {
  ipp_attribute_t* a = c.find_attribute(resp, name, IPP_TAG_ZERO);
  const char* s = a ? c.get_string(a, 0, nullptr) : nullptr;
  return s ? s : "";
}

std::vector<std::string> keywords_of(const Api& c, ipp_t* resp, const char* name) {
  std::vector<std::string> v;
  ipp_attribute_t* a = c.find_attribute(resp, name, IPP_TAG_KEYWORD);
  for (int i = 0; a && i < c.get_count(a); ++i)
    if (const char* s = c.get_string(a, i, nullptr)) v.emplace_back(s);
  return v;
}

int integer_of(const Api& c, ipp_t* resp, const char* name) {
  ipp_attribute_t* a = c.find_attribute(resp, name, IPP_TAG_ENUM);
  return a ? c.get_integer(a, 0) : 0;
}

Svc turn_outcome() { return Turn_on ? Turn_how : Svc::answered; }

void note_outcome(Svc how) {
  if (Turn_on && (how == Svc::silent || how == Svc::escaped) && !turn_over()) Turn_how = how;
}

}  // namespace bt::cups

namespace bt {

void cups_turn(bool on) {
  cups::Turn_on = on;
  cups::Turn_how = Svc::answered;
}

Svc cups_turn_outcome() { return cups::turn_outcome(); }

}  // namespace bt
