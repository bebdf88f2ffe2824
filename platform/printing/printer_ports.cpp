// The port table and the printer status byte.
#include "platform/printing/printer_ports.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "platform/files/files.h"
#include "platform/printing/cups_client.h"
#include "platform/printing/spooler.h"

namespace bt {

namespace {

System_ports Machine;
Port_source* Source = &Machine;  // written by install_port_source
// Written by scan_ports. The port table as the BIOS kept it; the values are the ports' usual I/O
// base addresses.
Port_targets Targets;
std::array<uint16_t, Port_count> Words{};
constexpr std::array<uint16_t, Port_count> Io_base{0x378, 0x278, 0x3BC};

bool is_char_device(const std::string& path) { return path_kind(path) == Path_kind::char_device; }

}  // namespace

std::string target_queue(const std::string& target, bool* raw) {
  const bool is_raw = target.starts_with(Raw_queue_prefix);
  if (raw) *raw = is_raw;
  if (is_raw) return target.substr(std::string_view(Raw_queue_prefix).size());
  if (target.starts_with(Queue_prefix)) return target.substr(std::string_view(Queue_prefix).size());
  return {};
}

Port_targets System_ports::find() {
  Port_targets t;
  std::array<bool, Port_count> named{};
  bool all_named = true;
  for (size_t n = 0; n < t.size(); ++n) {
    const std::string var = "BYTARAM_LPT" + std::to_string(n + 1);
    if (const char* v = std::getenv(var.c_str())) {
      t[n] = v;  // empty: the port is not installed
      named[n] = true;
    }
    all_named = all_named && named[n];
  }
  if (all_named) return t;  // the print service is not even asked

  Svc how = Svc::absent;
  const std::vector<std::string> dests = cups_destinations(&how);
  // A service that is there but does not answer leaves the ports it would have filled empty.
  const std::string server = how == Svc::silent || how == Svc::absent ? cups_server() : std::string();
  if (!server.empty()) set_print_cause("The print service at " + server + " does not answer");
  if (how == Svc::silent || how == Svc::escaped) return t;
  if (!dests.empty()) {
    size_t d = 0;
    for (size_t n = 0; n < t.size(); ++n) {
      if (named[n]) continue;
      for (; d < dests.size(); ++d) {
        const std::string target = Queue_prefix + dests[d];
        bool used = false;
        for (const auto& s : t) used = used || s == target;
        if (!used) {
          t[n] = target;
          ++d;
          break;
        }
      }
    }
    return t;
  }
  for (size_t n = 0; n < t.size(); ++n) {
    const std::string dev = "/dev/lp" + std::to_string(n);
    if (!named[n] && is_char_device(dev)) t[n] = dev;
  }
  return t;
}

int lp_status_byte(int raw) { return (raw & 0xF8) ^ 0x48; }

int System_ports::status(const std::string& target) {
  const std::string queue = target_queue(target);
  reason_.clear();
  if (!queue.empty()) {
    Svc how = Svc::absent;
    const int st = cups_queue_status(queue, &how, &reason_);
    if (st >= 0) return st;
    // No service where there was one: a printer off-line.
    return how == Svc::absent ? 0 : -1;
  }
  if (!is_char_device(target)) return Lp_ready;
  // The spooler's own descriptor when it prints there; opening a parallel port without
  // O_NONBLOCK would make the driver test (and wait for) the printer.
  int fd = spooler_device_fd(target);
  File own;
  if (fd < 0) {
    if (!own.open(target, O_WRONLY | O_NONBLOCK | O_NOCTTY, 0, Fkind::printer)) return Lp_io_error;
    fd = own.fd();
  }
  int raw = 0;
  if (::ioctl(fd, LPGETSTATUS, &raw) == 0) return lp_status_byte(raw);
  return Lp_ready;  // a character device that is no printer port takes output as it comes
}

Port_source& port_source() { return *Source; }

void install_port_source(Port_source* s) { Source = s ? s : &Machine; }

void ports_reset() {
  Source = &Machine;
  Targets = {};
  Words = {};
}

const uint16_t* scan_ports() {
  Targets = port_source().find();
  for (size_t n = 0; n < Words.size(); ++n) Words[n] = Targets[n].empty() ? 0 : Io_base[n];
  return Words.data();
}

const std::string& port_target(int port) {
  static const std::string none;
  return port >= 0 && port < Port_count ? Targets[static_cast<size_t>(port)] : none;
}

int port_index(const char* device) {
  const std::string d = device ? device : "";
  for (int n = 0; n < Port_count; ++n)
    if (d == "LPT" + std::to_string(n + 1)) return n;
  return -1;
}

int port_status(int port) {
  const std::string& t = port_target(port);
  if (t.empty()) return 0;
  return port_source().status(t);
}

std::string port_reason() { return port_source().last_reason(); }

}  // namespace bt
