// The printer ports LPT1 to LPT3 on this machine, and the status byte of the printer behind each.
// What stood in the PC's port table comes from the settings BYTARAM_LPT1 to BYTARAM_LPT3, the
// print service's destinations, or the parallel printer devices, in that order.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace bt {

constexpr int Port_count = 3;
// A port target that names a print service queue: "cups:QUEUE" takes the printout as the queue
// wants it (raw or text for the filters); "cups-raw:QUEUE" always takes the exact bytes.
constexpr const char* Queue_prefix = "cups:";
constexpr const char* Raw_queue_prefix = "cups-raw:";

// Where each port leads: a device path (printer device, FIFO or file), a queue target as above,
// or empty for a port that is not installed.
using Port_targets = std::array<std::string, Port_count>;

// The queue a target names, or empty for a device; raw is set for the cups-raw: form.
std::string target_queue(const std::string& target, bool* raw = nullptr);

// Printer status bits as the PC printer service reported them.
constexpr int Lp_timeout = 0x01;
constexpr int Lp_io_error = 0x08;
constexpr int Lp_selected = 0x10;
constexpr int Lp_paper_out = 0x20;
constexpr int Lp_ack = 0x40;
constexpr int Lp_not_busy = 0x80;
// A printer that takes output: a file, a FIFO, a device that is no parallel port.
constexpr int Lp_ready = Lp_selected | Lp_not_busy;

// The seam between the ports and the machine; tests install a scripted one.
class Port_source {
 public:
  virtual ~Port_source() = default;
  virtual Port_targets find() = 0;
  // The status byte of the printer behind a target, or -1 when the print service gave no
  // answer (it is silent, or ESC gave the request up); a request never resets the printer.
  virtual int status(const std::string& target) = 0;
  // The printer's state in words at the last status request, where it gives one.
  virtual std::string last_reason() { return {}; }
};

// The machine's own ports: settings, the print service, then /dev/lp0 to /dev/lp2.
class System_ports : public Port_source {
 public:
  Port_targets find() override;
  int status(const std::string& target) override;
  std::string last_reason() override { return reason_; }

 private:
  std::string reason_;
};

// The ports in use: the machine's own unless another source is installed.
Port_source& port_source();
// The seam: makes s the source of the ports; null puts the machine's own back. The caller keeps s
// alive while it is installed.
void install_port_source(Port_source* s);
// Puts the ports as they are at start-up: none found yet, the machine's own source in use.
void ports_reset();

// Looks the ports up again and returns the port table: one word per port, nonzero when
// installed. The table and the targets stay as found until the next scan.
const uint16_t* scan_ports();
// The target found for a port (0 to 2) at the last scan.
const std::string& port_target(int port);
// The port number of a device name "LPT1" to "LPT3", or -1.
int port_index(const char* device);
// The status byte of the printer on a port, or -1 as Port_source::status.
int port_status(int port);
// The printer's state in words at the last port_status, or empty.
std::string port_reason();

// Parallel port status register (as LPGETSTATUS reads it) to the printer service's status byte.
int lp_status_byte(int raw);

}  // namespace bt
