// How a printout stands once it has left the program: still on its way, printed, failed, or
// held by the print service.
#pragma once
#include <string>

namespace bt {

enum class Job_end { running, done, failed, held };

struct Job_report {
  Job_end end = Job_end::running;
  std::string reason;  // the service's own words, for failed and held
  bool operator==(const Job_report&) const = default;
};

// The reason of a failed job whose print service stopped answering.
constexpr const char* Service_silent = "the print service does not answer";

}  // namespace bt
