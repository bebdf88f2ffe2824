// The print service's destinations, the state of a queue as a printer status byte, and the
// state of a queue or job told in words.
#include <algorithm>
#include <string_view>

#include "platform/printing/cups_api.h"

namespace bt {

using namespace cups;

namespace {

// The service's keywords in words. A keyword is matched with its "-error", "-warning" or
// "-report" ending taken off; an empty text marks a keyword that says nothing a user can act on.
constexpr std::pair<std::string_view, std::string_view> Reason_words[] = {
    {"none", ""},
    {"processing-to-stop-point", ""},
    {"job-incoming", ""},
    {"job-printing", ""},
    {"job-queued", ""},
    {"job-data-insufficient", ""},
    {"job-canceled-by-user", "canceled"},
    {"job-canceled-by-operator", "canceled by the operator"},
    {"job-canceled-at-device", "canceled at the printer"},
    {"canceled", "canceled"},
    {"aborted-by-system", "aborted by the print service"},
    {"job-aborted-by-system", "aborted by the print service"},
    {"job-completed-with-errors", "completed with errors"},
    {"job-hold-until-specified", "held until released"},
    {"job-held-for-review", "held for review"},
    {"printer-stopped", "the printer is stopped"},
    {"job-printer-stopped", "the printer is stopped"},
    {"paused", "the printer is stopped"},
    {"not-accepting-jobs", "the queue refuses jobs"},
    {"media-empty", "out of paper"},
    {"media-needed", "out of paper"},
    {"media-jam", "paper jam"},
    {"toner-empty", "out of toner"},
    {"marker-supply-empty", "out of ink or toner"},
    {"door-open", "a cover is open"},
    {"cover-open", "a cover is open"},
    {"offline", "the printer is off-line"},
    {"shutdown", "the printer is shut down"},
    {"connecting-to-device", "the printer does not answer"},
    {"timed-out", "the printer does not answer"},
    {"document-format-not-supported", "the printer cannot print this kind of document"},
    {"document-unprintable", "the printer cannot print the document"},
    {"document-format", "the printer cannot print the document"},
    {"cups-missing-filter", "no filter for the document"},
    {"cups-insecure-filter", "a filter of the print service is unsafe"},
    {"other", "a printer fault"},
};

// Cuts at most one ending, the first that matches: "media-jam-warning" gives "media-jam", and a
// keyword without one comes back whole. The result is a view into the caller's characters and must
// not outlive them.
std::string_view stem(std::string_view r) {
  for (std::string_view end : {"-error", "-warning", "-report"})
    if (r.ends_with(end)) return r.substr(0, r.size() - end.size());
  return r;
}

// A keyword the table does not hold, in words all the same: its hyphens become blanks.
std::string words_of(std::string_view r) {
  const std::string_view s = stem(r);
  // A keyword found with empty words returns an empty string, which cups_reason drops. That
  // differs from a keyword not found, which falls through to be spelled out:
  // "spool-area-full-report" becomes "spool area full".
  for (const auto& [key, words] : Reason_words)
    if (s == key || r == key) return std::string(words);
  std::string out(s);
  std::replace(out.begin(), out.end(), '-', ' ');
  return out;
}

}  // namespace

// A message from the printer wins over the keywords, which are then not looked at. Otherwise their
// words are joined in the order given: "media-empty-error", "media-needed", "door-open-warning"
// give "out of paper, a cover is open". The result is empty when no keyword has words, so callers
// that need a text bring their own.
std::string cups_reason(const std::string& message, const std::vector<std::string>& reasons) {
  if (!message.empty()) return message;
  std::vector<std::string> told;
  for (const auto& r : reasons) {
    std::string w = words_of(r);
    // Duplicates are judged by the words, not the keyword, since several keywords share one text,
    // such as "paused" and "printer-stopped".
    if (!w.empty() && std::find(told.begin(), told.end(), w) == told.end()) told.push_back(std::move(w));
  }
  std::string out;
  for (const auto& w : told) out += (out.empty() ? "" : ", ") + w;
  return out;
}

std::string cups_server() {
  const Api* c = api();
  return c ? server_name(*c) : std::string();
}

// The default queue comes first and the others keep the service's order: A, B, C with B the
// default gives B, A, C. System_ports::find hands the names to its free ports in this order. An
// empty list with *how at answered means a service without queues; any other *how means the list
// could not be had.
std::vector<std::string> cups_destinations(Svc* how) {
  *how = Svc::absent;
  std::vector<std::string> names;
  const Api* c = api();
  http_t* h = c ? control() : nullptr;
  if (!h) {
    // Without a connection the outcome can't be answered, so that value is not passed on and
    // absent stands; a silent service or an ESC is still told apart from one that is not there.
    if (c && turn_outcome() != Svc::answered) *how = turn_outcome();
    return names;
  }
  // A question a service that is there answers at once: a stopped one is found out here, where
  // ESC and the time limit act at once, before the library's own requests.
  ipp_t* probe = c->new_request(IPP_OP_CUPS_GET_DEFAULT);
  c->add_string(probe, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, c->user());
  // Only the arrival of a response counts, so it is freed unread, and one with an error status
  // serves as well.
  if (ipp_t* resp = exchange(*c, h, probe, "/", how)) {
    c->del(resp);
  } else {
    drop_control();
    return names;
  }
  cups_dest_t* dests = nullptr;
  int n = 0;
  {
    // The bound covers get_dests alone. Its verdict must be read inside the block, while the
    // object still lives.
    Bounded bound(*c, h);
    n = c->get_dests(h, &dests);
    *how = bound.how();
  }
  // A request that was cut short may have left part of a list. It is freed but not used, so the
  // ports are not filled from half the queues.
  if (*how != Svc::answered) {
    c->free_dests(n, dests);
    drop_control();
    return names;
  }
  // With no name and no instance, get_dest looks for the default destination in the list.
  if (cups_dest_t* def = c->get_dest(nullptr, nullptr, n, dests)) names.emplace_back(def->name);
  for (int i = 0; i < n; ++i) {
    const std::string name = dests[i].name;
    // The default is already in, and CUPS lists a queue's saved instances as further entries under
    // the same name. The names are copies, so the list can be freed afterwards.
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  c->free_dests(n, dests);
  return names;
}

// An idle, accepting queue without reasons gives 0x10 | 0x80 = 0x90, the value of Lp_ready. With
// "media-empty-error" it gives 0x20 | 0x10 = 0x30, and a stopped queue without reasons gives 0.
int cups_status_byte(int state, bool accepting, const std::vector<std::string>& reasons) {
  bool paper = false, error = false, offline = state == IPP_PSTATE_STOPPED || !accepting;
  for (const auto& r : reasons) {
    // Lack of paper is tested first, so "media-empty-error" sets the paper bit and not the error
    // bit as well.
    if (r.starts_with("media-empty") || r.starts_with("media-needed"))
      paper = true;
    else if (r.ends_with("-error"))
      error = true;
    // This test stands apart from the chain above: "connecting-to-device-error" counts both as an
    // error and as off-line, giving 0x08.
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

// Returns -1 when there is no response, with *how telling why, and 0 for a queue whose response
// holds no state. Both how and reason may be null.
int cups_queue_status(const std::string& queue, Svc* how, std::string* reason) {
  Svc ignored;
  if (!how) how = &ignored;
  *how = Svc::absent;
  const Api* c = api();
  if (!c) return -1;
  ipp_t* resp = printer_attributes(
      *c, queue,
      {"printer-state", "printer-state-reasons", "printer-state-message", "printer-is-accepting-jobs"}, how);
  if (!resp) return -1;
  ipp_attribute_t* state = c->find_attribute(resp, "printer-state", IPP_TAG_ENUM);
  ipp_attribute_t* acc = c->find_attribute(resp, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
  // A response that leaves the attribute out counts as accepting, so its absence does not turn the
  // printer off-line.
  const bool accepting = acc ? c->get_boolean(acc, 0) != 0 : true;
  std::vector<std::string> reasons = keywords_of(*c, resp, "printer-state-reasons");
  int result = 0;  // a queue the service does not know
  if (state) result = cups_status_byte(c->get_integer(state, 0), accepting, reasons);
  if (reason) {
    // Added only after the status byte is made, which takes accepting as an argument of its own.
    // It goes in front so that its words lead, though a printer message still replaces them all.
    if (!accepting) reasons.insert(reasons.begin(), "not-accepting-jobs");
    *reason = state ? cups_reason(text_of(*c, resp, "printer-state-message"), reasons) : "no such queue";
  }
  // The attributes found above belong to the response, so it is freed only after their last use.
  c->del(resp);
  return result;
}

namespace cups {

// False means no response came and info is untouched. A response that refuses the request still
// returns true, with known false.
bool queue_info(const Api& c, const std::string& queue, Queue_info* info, Svc* how) {
  ipp_t* resp = printer_attributes(c, queue,
                                   {"printer-make-and-model", "printer-state", "printer-state-message",
                                    "printer-state-reasons", "printer-is-accepting-jobs"},
                                   how);
  if (!resp) return false;
  // The successful IPP statuses end at this value; errors such as not-found, 0x0406, lie above it.
  info->known = c.status_code(resp) <= IPP_STATUS_OK_EVENTS_COMPLETE;
  info->raw = text_of(c, resp, "printer-make-and-model") == Raw_queue_model;
  ipp_attribute_t* acc = c.find_attribute(resp, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
  info->accepting = !acc || c.get_boolean(acc, 0) != 0;
  std::vector<std::string> reasons = keywords_of(c, resp, "printer-state-reasons");
  if (!info->accepting) reasons.insert(reasons.begin(), "not-accepting-jobs");
  info->reason = cups_reason(text_of(c, resp, "printer-state-message"), reasons);
  c.del(resp);
  return true;
}

}  // namespace cups

namespace {

// The printer's reasons go before the job's, so "out of paper" is told ahead of "aborted by the
// print service". The fallback serves when neither they nor the message give any words, as with
// "job-printing" alone.
Job_report because(Job_end end, const Job_attrs& job, const char* fallback) {
  std::vector<std::string> reasons = job.printer_reasons;
  reasons.insert(reasons.end(), job.reasons.begin(), job.reasons.end());
  std::string why = cups_reason(job.printer_message, reasons);
  if (why.empty()) why = fallback;
  return Job_report{end, why};
}

}  // namespace

Job_report cups_job_report(const Job_attrs& job) {
  switch (job.state) {
    case IPP_JSTATE_COMPLETED: {
      // A completed job can still have failed: a message with this beginning counts as a failure
      // and then becomes the reason itself.
      bool errors = job.printer_message.starts_with("Unable to");
      // Only the job's own reasons are searched, so a printer fault alone does not fail a finished
      // job. "job-completed-with-errors" is compared whole because it does not end in "-error".
      for (const auto& r : job.reasons)
        errors = errors || r == "job-completed-with-errors" || r.ends_with("-error");
      return errors ? because(Job_end::failed, job, "completed with errors") : Job_report{Job_end::done, ""};
    }
    case IPP_JSTATE_ABORTED: return because(Job_end::failed, job, "aborted");
    case IPP_JSTATE_CANCELED: return because(Job_end::failed, job, "canceled");
    case IPP_JSTATE_HELD: return because(Job_end::held, job, "held");
    // A stopped job is held, not failed, because it can still go on once the printer does.
    case IPP_JSTATE_STOPPED: return because(Job_end::held, job, "the printer is stopped");
    case IPP_JSTATE_PROCESSING:
      // A printer that stopped answering while the service goes on trying to reach it.
      for (const auto& r : job.printer_reasons)
        if (r.starts_with("connecting-to-device") || r.starts_with("offline") || r.starts_with("timed-out"))
          return because(Job_end::held, job, "the printer does not answer");
      return Job_report{};
    // Any other state, a pending job included, reads as running; cups_pending_report tells from
    // the printer's state whether such a job is stuck.
    default: return Job_report{};
  }
}

Job_report cups_pending_report(int printer_state, const std::string& message,
                               const std::vector<std::string>& reasons) {
  // Reasons alone do not hold a waiting job: with "media-empty" on a printer that is not stopped
  // it stays running.
  if (printer_state != IPP_PSTATE_STOPPED) return Job_report{};
  std::string why = cups_reason(message, reasons);
  if (why.empty()) why = "the printer is stopped";
  return Job_report{Job_end::held, why};
}

}  // namespace bt
