// How a printout stands once it has left the program: still on its way, printed, failed, held by
// the print service, or no longer known because the service stopped answering.
#pragma once
#include <string>

namespace bt {

enum class Job_end { running, done, failed, held, unknown };

struct Job_report {
  Job_end end = Job_end::running;
  std::string reason;      // in words, for failed and held
  bool unprinted = false;  // failed before any of it could reach the printer
  int job = 0;             // the service's job id, for unknown
  bool operator==(const Job_report&) const = default;
};

// The reason of a job whose print service stopped answering.
constexpr const char* Service_silent = "the print service does not answer";
constexpr const char* Service_closed = "the print service closed the connection";

}  // namespace bt
