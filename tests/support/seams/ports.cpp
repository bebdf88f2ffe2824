// Scripted printer ports.
#include "tests/support/seams/ports.h"

namespace bt {

int Scripted_ports::status(const std::string& target) {
  ++requests;
  last_target = target;
  const int st = statuses.empty() ? Lp_ready : statuses.front();
  if (statuses.size() > 1) statuses.pop_front();
  return st;
}

}  // namespace bt
