// The print command and the page layout of the printout.
#include "output/print.h"

#include "output/printer_port.h"
#include "platform/terminal/clock.h"
#include "platform/printing/spool_file.h"
#include "platform/terminal/event.h"
#include "platform/terminal/message_line.h"
#include "platform/terminal/keys.h"
#include "platform/printing/printer_ports.h"
#include "platform/terminal/screen.h"
#include "platform/terminal/terminal.h"

namespace bt {

namespace {

constexpr const char* Margin = "          ";
constexpr const char* Rule = "_____________________________________________________\r\n";
constexpr int Lines_per_page = 50;
constexpr int Form_feed = 12;

void queue_header(Print_rec* p) {
  print_printf(p, "%s", Margin);
  print_printf(p, "%s", Rule);
  print_printf(p, "%s", Margin);
  print_printf(p, "%s\r\n", Fullname.c_str());
  print_printf(p, "%s", Margin);
  print_printf(p, "%s", Rule);
  print_printf(p, "\r\n");
  print_printf(p, "\r\n");
}

// Waits ms while the terminal stays live; false when ESC gives the printout up. Other keys are
// no commands while the printer is awaited and are passed over.
bool wait_or_escape(int ms) {
  const int64_t until = clk().now_ms() + ms;
  for (;;) {
    const int64_t left = until - clk().now_ms();
    if (left <= 0) return true;
    if (wait_key(static_cast<int>(left)) == KEY_ESC) return false;
  }
}

bool online(int port) { return printer_error(Lp_selected, port) && !printer_error(Lp_io_error, port); }

// Asks until the condition holds, a few times a second; false on ESC.
template <typename Ready>
bool wait_for(Ready ready, const char* msg) {
  if (ready()) return true;
  msg_line(msg);
  do {
    if (!wait_or_escape(Printer_poll_ms)) return false;
  } while (!ready());
  return true;
}

void give_up() {
  end_printer(&Print);
  del_print_buff();
  msg_line(Fkey_line);
}

}  // namespace

void print_hex(Editor_rec* editor, Print_rec* p) {
  if (Print_stat == 0) return;
  // A record whose line store is gone holds no document to print.
  if (editor->lines > 0 && !doc_loaded(editor)) return;
  queue_header(p);
  int page = 0;
  for (int i = 0; i < editor->lines; ++i) {
    print_printf(p, "%s", Margin);
    print_printf(p, "%s\r\n", line_text(editor, i).c_str());
    if (i % Lines_per_page == 0 && page != 0) {
      print_printf(p, "\r\n");
      print_printf(p, "\r\n");
      print_printf(p, "%s", Margin);
      print_printf(p, "Page: %d\r\n", page);
      print_char(Form_feed, p);
      queue_header(p);
      ++page;
    }
    if (page == 0) page = 1;
  }
  print_char(Form_feed, p);
}

void print_command() {
  msg_line(Init_printer_msg);
  term().present(Screen);  // finding the printer may take a moment: say so first
  int error = 0;           // every F3 starts afresh, so a printer that is there now is used
  const int port = ready_printer(&error);
  if (error != 0) {
    msg_line(No_printer_msg);
    return;
  }
  print_hex(&Editor, &Print);
  msg_line(Printing_msg);
  if (!wait_for([port] { return online(port); }, Offline_msg) ||
      !wait_for([port] { return !printer_error(Lp_paper_out, port); }, Paper_msg)) {
    give_up();
    return;
  }
  msg_line(Printing_msg);
  set_idle_func(print_in_bkgrnd);
}

}  // namespace bt
