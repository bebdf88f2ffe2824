// Printer ports for tests: fixed targets and a scripted sequence of status bytes.
#pragma once
#include <deque>
#include <memory>
#include <string>

#include "platform/printing/printer_ports.h"

namespace bt {

// The last status byte repeats; requests counts the status requests.
class Scripted_ports : public Port_source {
 public:
  Port_targets find() override { return targets; }
  int status(const std::string& target) override;
  Port_targets targets;
  std::deque<int> statuses{Lp_ready};
  int requests = 0;
  std::string last_target;
};

// Installs s as the source of the ports and keeps it until the next call; null puts the
// machine's own ports back.
void set_port_source(std::unique_ptr<Port_source> s);

}  // namespace bt
