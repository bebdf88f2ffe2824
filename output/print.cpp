// The print command and the page layout of the printout.
#include "output/print.h"

#include <string_view>
#include <vector>

#include "document/convert.h"
#include "output/printer_port.h"
#include "output/printout.h"
#include "platform/files/file_names.h"
#include "platform/kit/event.h"
#include "platform/kit/glyphs.h"
#include "platform/kit/keys.h"
#include "platform/kit/message_line.h"
#include "platform/kit/screen.h"
#include "platform/kit/terminal.h"
#include "platform/printing/printer_ports.h"
#include "platform/printing/spool_file.h"

namespace bt {

namespace {

constexpr int Form_feed = 12;
constexpr const char* Cut_mark = "...";
constexpr const char* Failed_prefix = "Printing failed: ";
constexpr const char* Failed_suffix = "  F3 Prints. ESC Quits.";
constexpr const char* Held_prefix = "Printing held: ";
constexpr const char* Held_suffix = "  ESC Quits.";
constexpr size_t Message_width = 80;
constexpr const char* Unprinted_suffix = "; nothing was printed";
constexpr const char* Unknown_prefix = "Printing: ";
constexpr const char* Done_words = "Printing done.";

std::string glyph_utf8(uint8_t b) { return utf8_encode(cp437_glyph(b)); }

// The code point of the UTF-8 character of step bytes at s[i].
char32_t decode_utf8(const std::string& s, size_t i, size_t step) {
  const auto b = static_cast<uint8_t>(s[i]);
  char32_t cp = step == 1 ? b : step == 2 ? (b & 0x1Fu) : step == 3 ? (b & 0x0Fu) : (b & 0x07u);
  for (size_t k = 1; k < step; ++k) cp = (cp << 6) | (static_cast<uint8_t>(s[i + k]) & 0x3Fu);
  return cp;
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

// The words of an ended or held report around reason, which the caller has made fit.
std::string outcome(const Job_report& r, const std::string& reason) {
  if (r.end == Job_end::done) return Done_words;
  if (r.end == Job_end::running) return Printing_msg;
  if (r.end == Job_end::unknown)
    return Unknown_prefix + std::string(Service_silent) + "; job " + std::to_string(r.job) +
           " may still print";
  return (r.end == Job_end::failed ? Failed_prefix : Held_prefix) + reason +
         (r.unprinted ? Unprinted_suffix : "");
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

std::string cp437_name(const std::string& name) {
  std::string out;
  for (size_t i = 0; i < name.size();) {
    const auto b = static_cast<uint8_t>(name[i]);
    const size_t step = char_step(name, i);
    if (b < 32)
      out += '?';
    else if (b < 128 || step == 1)  // ASCII, or a byte that begins no UTF-8 character: as it is
      out += name[i];
    else if (const int c = cp437_from_unicode(decode_utf8(name, i, step)); c >= 0)
      out += static_cast<char>(c);
    else
      out += '?';
    i += step;
  }
  return out;
}

std::string job_message(const Job_report& r) {
  if (r.end == Job_end::done) return Done_msg;
  if (r.end != Job_end::failed && r.end != Job_end::held) return outcome(r, "");
  const size_t fixed = outcome(r, "").size();
  std::string suffix = r.end == Job_end::failed ? Failed_suffix : Held_suffix;
  // The service's words as the screen can show them, cut by cells.
  // The service speaks UTF-8 whatever the locale: its words are decoded as such.
  const std::string reason = display_name(r.reason, true);
  // The keys' hint gives way to the reason when nothing was printed.
  if (r.unprinted && fixed + text_cells(reason) + suffix.size() > Message_width) suffix.clear();
  const size_t room = Message_width - fixed - suffix.size();
  return outcome(r, std::string(text_head(reason, room))) + suffix;
}

std::string job_outcome(const Job_report& r) { return outcome(r, r.reason); }

std::unique_ptr<Print_source> hex_printout(Editor_rec* editor, const Print_rec* p) {
  if (Print_stat == 0 || !p->st) return nullptr;
  // A record whose line store is gone holds no document to print.
  if (editor->lines > 0 && !doc_loaded(editor)) return nullptr;
  const bool text = print_as_text(p) != 0;
  return make_printout(printout_doc(editor), text ? text_name(Fullname) : cp437_name(Fullname), text);
}

void print_hex(Editor_rec* editor, Print_rec* p) {
  if (auto src = hex_printout(editor, p)) print_source(p, std::move(src));
}

std::string job_name(const std::string& file) {
  if (file == Stdin_name) return Stdin_title;
  const size_t slash = file.find_last_of('/');
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

void follow_printout() {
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
