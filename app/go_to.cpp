// The go-to command: the offset's two forms and the move.
#include "app/go_to.h"

#include <limits>
#include <string_view>

#include "platform/files/file_names.h"
#include "platform/kit/message_line.h"
#include "platform/widgets/line_prompt.h"
#include "view/navigate.h"

namespace bt {

namespace {

// Turns a typed offset into a cursor move. The prompt's text goes through parse_offset, the
// document is read far enough to hold that byte, and only an offset below its size reaches
// goto_byte; a malformed or too large one ends in a message and the cursor stays. Last_offset
// carries the confirmed text over to the next prompt until go_to_reset clears it.
constexpr const char* Prompt = "Go to byte offset (decimal, or 0x hex): ";
constexpr const char* Not_a_number = "Go to: a byte offset like 4096 or 0x1000";

// The last offset confirmed, offered again by the next F5.
std::string Last_offset;  // written by go_to_command

int digit_value(char c, int base) {
  int v = -1;
  if (c >= '0' && c <= '9') v = c - '0';
  if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
  return v < base ? v : -1;
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<uint64_t> parse_offset(const std::string& typed) {
  std::string_view s = trim_blanks(typed);
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return std::nullopt;
  constexpr uint64_t Max = std::numeric_limits<uint64_t>::max();
  uint64_t v = 0;
  for (const char c : s) {
    const int d = digit_value(c, base);
    if (d < 0) return std::nullopt;
    const auto digit = static_cast<uint64_t>(d), radix = static_cast<uint64_t>(base);
    // The test divides before anything is multiplied, so v stops at Max instead of wrapping. 0x1F
    // gives 1, then 1 * 16 + 15 = 31. Once at Max it stays there, yet a later character that is no
    // digit still gives nothing.
    v = v > (Max - digit) / radix ? Max : v * radix + digit;
  }
  return v;
}

std::string past_end_message(const std::string& typed, uint64_t size) {
  const std::string before = "Offset ", after = " is past the end (" + std::to_string(size) + " bytes).";
  return before +
         cut_end(display_name(std::string(trim_blanks(typed))), Msg_cols - before.size() - after.size()) +
         after;
}

void go_to_command(Editor_rec* editor, Window* win) {
  if (!doc_loaded(editor)) return;
  std::string typed = Last_offset;
  if (!line_prompt(Prompt, typed)) {
    msg_line(Fkey_line);
    return;
  }
  // Stored before it is parsed, so a mistyped entry is offered again for correction.
  Last_offset = typed;
  const auto offset = parse_offset(typed);
  if (!offset) {
    msg_line(Not_a_number);
    return;
  }
  // The byte at offset n needs n + 1 bytes; for the largest value the + 1 would wrap to 0.
  doc_need(editor, *offset == UINT64_MAX ? *offset : *offset + 1);
  const uint64_t size = doc_size(editor);
  if (*offset >= size) {
    msg_line(past_end_message(typed, size));
    return;
  }
  goto_byte(editor, win, *offset);
  msg_line(Fkey_line);
}

void go_to_reset() { Last_offset.clear(); }

}  // namespace bt
