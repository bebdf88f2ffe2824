// The print command and the page layout of the printout.
#include "output/print.h"

#include <string_view>
#include <vector>

#include "output/printer_port.h"
#include "output/printout.h"
#include "platform/files/file_names.h"
#include "platform/printing/printer_ports.h"
#include "platform/printing/spool_file.h"
#include "platform/kit/event.h"
#include "platform/kit/glyphs.h"
#include "platform/kit/keys.h"
#include "platform/kit/message_line.h"
#include "platform/kit/screen.h"
#include "platform/kit/terminal.h"

namespace bt {

namespace {

constexpr int Form_feed = 12;
constexpr const char* Cut_mark = "...";
constexpr const char* Failed_prefix = "Printing failed: ";
constexpr const char* Failed_suffix = "  F3 Prints. ESC Quits.";
constexpr const char* Held_prefix = "Printing held: ";
constexpr const char* Held_suffix = "  ESC Quits.";
constexpr size_t Message_width = 80;
constexpr const char* Pages_prefix = "The printout has ";
constexpr const char* Pages_suffix = " pages. Print them all? Y/N";

std::string glyph_utf8(uint8_t b) { return utf8_encode(cp437_glyph(b)); }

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

// Asks until the printer is ready (1), a few times a second, with msg shown while it is not.
// Keys typed meanwhile are kept for the main loop; ESC gives the wait up.
template <typename Ready>
Waited wait_for(Ready ready, const char* msg) {
  int r = ready();
  if (r == 0) msg_line(msg);
  while (r == 0) {
    if (wait_ready({}, Printer_poll_ms) == Wait_end::escape) return Waited::escape;
    r = ready();
  }
  if (r < 0) return take_kept_escape() ? Waited::escape : Waited::silent;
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

// The report last told on the message line, and the text it was told with.
Job_report Told;
std::string Told_msg;

void tell(const Job_report& r) {
  if (r == Told) return;
  const std::string& now = msg_text();
  if (now != Printing_msg && now != Fkey_line && now != Told_msg) return;  // told once the line is free
  Told = r;
  Told_msg = r.end == Job_end::running ? Printing_msg : job_message(r);
  msg_line(Told_msg);
}

}  // namespace

std::string text_line(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    const auto b = static_cast<uint8_t>(ch);
    if ((b >= 32 && b <= 126) || b == '\r' || b == '\n' || b == Form_feed)
      out += ch;
    else
      out += glyph_utf8(b);
  }
  return out;
}

std::string text_name(const std::string& name) {
  std::vector<std::string> chars;  // one entry a column
  for (size_t i = 0; i < name.size();) {
    const auto b = static_cast<uint8_t>(name[i]);
    const size_t step = char_step(name, i);
    if (b < 32)
      chars.emplace_back("?");
    else if (b >= 127 && step == 1)  // DEL, or a byte that begins no UTF-8 character
      chars.push_back(glyph_utf8(b));
    else
      chars.push_back(name.substr(i, step));
    i += step;
  }
  const size_t room = Page_columns - Margin_width;
  size_t from = 0;
  std::string out;
  if (chars.size() > room) {
    out = Cut_mark;
    from = chars.size() - (room - std::string_view(Cut_mark).size());
  }
  for (size_t i = from; i < chars.size(); ++i) out += chars[i];
  return out;
}

std::string job_message(const Job_report& r) {
  const char* prefix = r.end == Job_end::failed ? Failed_prefix : Held_prefix;
  const char* suffix = r.end == Job_end::failed ? Failed_suffix : Held_suffix;
  if (r.end == Job_end::done) return Done_msg;
  if (r.end == Job_end::running) return Printing_msg;
  // The service's words as the screen can show them, one cell a character.
  // The service speaks UTF-8 whatever the locale: its words are decoded as such.
  std::string reason = display_name(r.reason, true);
  const size_t room = Message_width - std::string_view(prefix).size() - std::string_view(suffix).size();
  if (reason.size() > room) reason.resize(room);
  return prefix + reason + suffix;
}

void print_hex(Editor_rec* editor, Print_rec* p) {
  if (Print_stat == 0 || !p->st) return;
  // A record whose line store is gone holds no document to print.
  if (editor->lines > 0 && !doc_loaded(editor)) return;
  const bool text = print_as_text(p) != 0;
  print_source(p, make_printout(printout_doc(editor), text ? text_name(Fullname) : Fullname, text));
}

void print_command() {
  doc_need(&Editor, UINT64_MAX);  // input read as far as needed is read to its end
  const int64_t pages = printout_pages(Editor.lines);
  if (pages > Pages_unasked && !print_all_pages(pages)) {
    msg_line(Fkey_line);
    return;
  }
  msg_line(Init_printer_msg);
  term().present(Screen);  // finding the printer may take a moment: say so first
  int error = 0;           // every F3 starts afresh, so a printer that is there now is used
  const int port = ready_printer(&error);
  if (error != 0) {
    // ESC while the print service was asked gives the F3 up, as in the printer waits.
    msg_line(take_kept_escape() ? Fkey_line : No_printer_msg);
    return;
  }
  print_hex(&Editor, &Print);
  msg_line(Printing_msg);
  Waited w = wait_for([port] { return online(port); }, Offline_msg);
  if (w == Waited::ready) w = wait_for([port] { return has_paper(port); }, Paper_msg);
  if (w != Waited::ready) {
    end_printer(&Print);
    del_print_buff();
    msg_line(w == Waited::escape ? Fkey_line : job_message({Job_end::failed, Service_silent}));
    return;
  }
  msg_line(Printing_msg);
  Told = Job_report{};
  Told_msg = Printing_msg;
  set_idle_func(print_idle);
}

int print_idle() {
  const int more = print_in_bkgrnd();
  if (Print.st) tell(print_report(&Print));
  return more;
}

}  // namespace bt
