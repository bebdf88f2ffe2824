// The print command's sequence and its keys; the printout itself and its following are output's.
#include "app/print_keys.h"

#include <string>

#include "document/convert.h"
#include "document/editor.h"
#include "output/print.h"
#include "output/printer_port.h"
#include "output/printout.h"
#include "platform/kit/event.h"
#include "platform/kit/keys.h"
#include "platform/kit/message_line.h"
#include "platform/kit/screen.h"
#include "platform/kit/terminal.h"
#include "platform/printing/cups_client.h"
#include "platform/printing/printer_ports.h"
#include "platform/printing/spool_file.h"

namespace bt {

namespace {

constexpr const char* Pages_prefix = "The printout has ";
constexpr const char* Pages_suffix = " pages. Print them all? Y/N";
constexpr size_t Message_width = 80;

// One status request: 1 when the status byte has a bit of mask, 0 when not, -1 when the print
// service gave no answer.
int ask(int mask, int port) {
  const int st = port_status(port);
  return st < 0 ? -1 : (st & mask & 0xFF) != 0 ? 1 : 0;
}

int online(int port) {
  const int selected = ask(Lp_selected, port);
  if (selected <= 0) return selected;
  const int io_error = ask(Lp_io_error, port);
  return io_error < 0 ? -1 : !io_error;
}

int has_paper(int port) {
  const int out = ask(Lp_paper_out, port);
  return out < 0 ? -1 : !out;
}

enum class Waited { ready, escape, silent };

bool escaped() { return take_kept_escape() || cups_turn_outcome() == Svc::escaped; }

// The wait's message with the printer's own reason after it, as far as the line holds.
std::string with_reason(const char* msg) {
  std::string line = msg;
  const std::string why = port_reason();
  if (!why.empty()) line += "  " + why;
  if (line.size() > Message_width) line.resize(Message_width);
  return line;
}

// Asks until the printer is ready (1), a few times a second, with msg shown while it is not.
// Keys typed meanwhile are kept for the main loop; ESC gives the wait up.
template <typename Ready>
Waited wait_for(Ready ready, const char* msg) {
  int r = ready();
  while (r == 0) {
    msg_line(with_reason(msg));
    if (wait_ready({}, Printer_poll_ms) == Wait_end::escape) return Waited::escape;
    r = ready();
  }
  if (r < 0) return escaped() ? Waited::escape : Waited::silent;
  return Waited::ready;
}

// Asks whether a printout of that many pages is to be printed: Y or y yes; N, n or ESC no; other
// keys are passed over. An earlier printout goes on meanwhile.
bool print_all_pages(int64_t pages) {
  msg_line(Pages_prefix + std::to_string(pages) + Pages_suffix);
  for (;;) {
    wait_event();
    if (Event.type != 0) continue;
    switch (Event.key) {
      case 'Y':
      case 'y': return true;
      case 'N':
      case 'n':
      case KEY_ESC: return false;
      default: break;
    }
  }
}

// The cause of a failure, for Cause_ms or until a key (which only ends it), then msg.
void tell_failure(const std::string& msg) {
  if (!print_cause().empty()) {
    msg_line(print_cause().substr(0, Message_width));
    wait_key(Cause_ms);
  }
  msg_line(msg);
}

// The printer's waits and the making of the job; false when the F3 ends there.
bool printer_ready(int port) {
  Waited w = wait_for([port] { return online(port); }, Offline_msg);
  if (w == Waited::ready) w = wait_for([port] { return has_paper(port); }, Paper_msg);
  Job_report failed{Job_end::failed, Service_silent, true};
  if (w == Waited::ready && !print_start_job(&Print, job_name(Editor.name))) {
    w = escaped() ? Waited::escape : Waited::silent;
    if (print_report(&Print).end == Job_end::failed) failed = print_report(&Print);  // the service's refusal
  }
  if (w == Waited::ready) return true;
  end_printer(&Print);
  del_print_buff();
  msg_line(w == Waited::escape ? Fkey_line : job_message(failed));
  return false;
}

struct Turn {
  Turn() { cups_turn(true); }
  ~Turn() { cups_turn(false); }
  Turn(const Turn&) = delete;
  Turn& operator=(const Turn&) = delete;
};

}  // namespace

void print_command() {
  doc_need(&Editor, UINT64_MAX);  // input read as far as needed is read to its end
  const int64_t pages = printout_pages(Editor.lines);
  if (pages > Pages_unasked && !print_all_pages(pages)) {
    msg_line(Fkey_line);
    return;
  }
  msg_line(Init_printer_msg);
  term().present(Screen);  // finding the printer may take a moment: say so first
  Turn turn;
  int error = 0;  // every F3 starts afresh, so a printer that is there now is used
  const int port = ready_printer(&error);
  if (error != 0 || cups_turn_outcome() == Svc::escaped) {
    // ESC while the print service was asked gives the F3 up, as in the printer waits.
    const bool gave_up = escaped();
    end_printer(&Print);
    del_print_buff();
    if (gave_up)
      msg_line(Fkey_line);
    else
      tell_failure(No_printer_msg);
    return;
  }
  print_hex(&Editor, &Print);
  msg_line(Printing_msg);
  if (printer_ready(port)) follow_printout();
}

}  // namespace bt
