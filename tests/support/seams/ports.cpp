// Scripted printer ports.
#include "tests/support/seams/ports.h"

namespace bt {

namespace {
// Owns the port source the program uses in tests; replacing it keeps the old one alive until the
// new one is installed.
std::unique_ptr<Port_source> Source;
}

int Scripted_ports::status(const std::string& target) {
  ++requests;
  last_target = target;
  const int st = statuses.empty() ? Lp_ready : statuses.front();
  // With two statuses scripted, the first request gets the first and all later ones the second.
  if (statuses.size() > 1) statuses.pop_front();
  return st;
}

void set_port_source(std::unique_ptr<Port_source> s) {
  std::unique_ptr<Port_source> old = std::move(Source);
  Source = std::move(s);
  install_port_source(Source.get());
}

}  // namespace bt
