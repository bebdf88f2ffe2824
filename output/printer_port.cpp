// Printer port detection and status.
#include "output/printer_port.h"

#include <string>

#include "platform/printing/printer_ports.h"
#include "platform/printing/spool_file.h"
#include "platform/printing/spooler.h"

namespace bt {

namespace {
// Turns the port table into a device name for the spooler: index 0 becomes LPT1. Failure shows in
// the caller's error flag together with a cause text. Status queries stand apart and ask the port
// anew.
constexpr const char* No_port_cause =
    "No printer port: BYTARAM_LPT1 to 3 are unset and no print queue is found";
}  // namespace

int Print_stat = 0;

void printer_port_reset() { Print_stat = 0; }

int printer_type(const uint16_t* word) { return *word != 0 ? 1 : 0; }

int printer_error(int mask, int port) {
  const int st = port_status(port);
  // The sign is tested first because -1 has every bit set and would match any mask with a non-zero
  // low byte.
  return st >= 0 && (st & mask & 0xFF) != 0 ? 1 : 0;
}

int ready_printer(int* error) {
  // The spool file is removed only once the spooler no longer holds it.
  end_printer(&Print);
  del_print_buff();
  set_print_cause("");

  const uint16_t* table = scan_ports();
  int port = 0;
  std::string device;
  for (int n = 0; n < Port_count; ++n) {
    if (printer_type(&table[n])) {
      port = n;
      device = "LPT" + std::to_string(n + 1);
      break;
    }
  }
  if (device.empty()) {
    *error = 1;
    // A cause set since the clearing above is kept; this general text only fills an empty one.
    if (print_cause().empty()) set_print_cause(No_port_cause);
  }

  if (*error == 0) {
    if (init_printer(device.c_str(), Spool_file, Print_queue_size, Print_queue_size, &Print))
      Print_stat = 1;
    else
      *error = 1;
  }
  return port;
}

}  // namespace bt
