// The find command: the pattern's two forms, a search that wraps round the end, and the move.
#include "app/find.h"

#include <string_view>

#include "document/convert.h"
#include "platform/files/file_names.h"
#include "platform/kit/message_line.h"
#include "platform/kit/progress.h"
#include "platform/widgets/line_prompt.h"
#include "view/display.h"
#include "view/navigate.h"

namespace bt {

namespace {

// Turns a typed pattern into bytes and looks for them after the cursor, then from the start round
// to the cursor. The command prompts, parses, has the rest of the input read in, searches with
// progress, redraws, then moves the cursor or says why not. The last entry outlives each call, so
// the next prompt starts from it.
constexpr const char* Prompt = "Find (hex 4D 5A or \"text\"): ";
constexpr const char* Bad_form = "Find: hex pairs like 4D 5A, or text in double quotes";
constexpr const char* Not_found = "Not found: ";
constexpr const char* Wrapped_tail = ", after the end wrapped to the start.";
constexpr const char* Wrapped_short = ", wrapped to the start.";
constexpr const char* Finding = "Finding";

// The last pattern confirmed, offered again by the next F7.
std::string Last_pattern;  // written by find_command

// The -1 for a character that is no hex digit is what ends a run in parse_hex.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_separator(char c) { return c == ' ' || c == ','; }

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

std::optional<std::string> parse_hex(std::string_view s) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    // A run of digits, taken as pairs, then separators only when more digits follow.
    const size_t run = i;
    while (i < s.size() && hex_value(s[i]) >= 0) ++i;
    // Each run must be even by itself: "4D5A" passes, but "4 D" fails although it has two digits.
    // An empty run means a stray character or a leading comma.
    if (i == run || (i - run) % 2 != 0) return std::nullopt;
    for (size_t k = run; k < i; k += 2)
      out.push_back(static_cast<char>(hex_value(s[k]) * 16 + hex_value(s[k + 1])));
    if (i == s.size()) break;
    if (!is_separator(s[i])) return std::nullopt;
    while (i < s.size() && is_separator(s[i])) ++i;
    // Blanks at the end are trimmed by the caller, so what arrives here ends in a separator run
    // with a comma, such as "4D,".
    if (i == s.size()) return std::nullopt;
  }
  return out;
}

std::string upper_hex(uint64_t v) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string s;
  // The body runs once even for zero, so offset 0 gives "0" and not an empty string.
  do {
    s.insert(s.begin(), Digits[v % 16]);
    v /= 16;
  } while (v != 0);
  return s;
}

}  // namespace

std::optional<std::string> parse_find_pattern(const std::string& typed) {
  const std::string_view s = trim_blanks(typed);
  if (s.empty()) return std::nullopt;
  if (s.front() == '"') {
    // The size test refuses a lone quote, which is both the first and the last character.
    if (s.size() < 2 || s.back() != '"') return std::nullopt;  // no closing quote
    const std::string_view text = s.substr(1, s.size() - 2);
    if (text.empty()) return std::nullopt;
    return std::string(text);
  }
  return parse_hex(s);
}

std::optional<Find_hit> find_bytes(const Editor_rec* editor, const std::string& needle, uint64_t cursor,
                                   Progress* progress, bool* stopped) {
  const uint64_t size = doc_size(editor);
  const size_t m = needle.size();
  if (stopped) *stopped = false;
  // Also keeps size - m from wrapping round below zero.
  if (m == 0 || m > size) return std::nullopt;
  const uint64_t last_start = size - m;
  // The two stretches together try each start once. With 10 bytes, a 3-byte needle and the cursor
  // at 4, last_start is 7: first 5 to 7, then 0 to 4, 8 starts in all.
  Search_state st{progress, 0, last_start + 1, false};
  std::optional<Find_hit> hit;
  if (cursor < last_start)
    if (const auto at = search_document(editor, needle, cursor + 1, last_start, st))
      hit = Find_hit{*at, false};
  // A match at the cursor itself is found only here, so it counts as wrapped. The minimum matters
  // when the cursor stands past the last place a match can begin.
  if (!hit && !st.stopped)
    if (const auto at = search_document(editor, needle, 0, std::min(cursor, last_start), st))
      hit = Find_hit{*at, true};
  if (stopped) *stopped = st.stopped;
  return hit;
}

void find_command(Editor_rec* editor, Window* win) {
  if (!doc_loaded(editor)) return;
  std::string typed = Last_pattern;
  if (!line_prompt(Prompt, typed)) {
    msg_line(Fkey_line);
    return;
  }
  // Kept before it is parsed, so a mistyped pattern is offered again for correction.
  Last_pattern = typed;
  const auto needle = parse_find_pattern(typed);
  if (!needle) {
    msg_line(Bad_form);
    return;
  }
  doc_need(editor, UINT64_MAX);  // the search runs to the end of the input
  // Three columns belong to one byte: column 7 is byte 2 of its line.
  const uint64_t cursor =
      static_cast<uint64_t>(editor->line) * Bytes_per_line + static_cast<uint64_t>(editor->col / 3);
  Progress progress(Finding);
  bool stopped = false;
  const auto hit = find_bytes(editor, *needle, cursor, &progress, &stopped);
  display_editor(editor, win);  // input read further for the search changed the counts
  // Tested before the missing hit, since a stopped search has none either and must not be reported
  // as not found.
  if (stopped) {
    msg_line(Fkey_line);
    return;
  }
  if (!hit) {
    const std::string pattern = display_name(std::string(trim_blanks(typed)));
    msg_line(Not_found + cut_end(pattern, Msg_cols - std::string(Not_found).size()));
    return;
  }
  goto_byte(editor, win, hit->offset);
  msg_line(found_message(hit->offset, hit->wrapped));
}

// Offset 255 without a wrap reads "Found at byte offset 255 (0xFF)."
std::string found_message(uint64_t offset, bool wrapped) {
  const std::string at = "Found at byte offset " + std::to_string(offset);
  const std::string hex = " (0x" + upper_hex(offset) + ")";
  if (!wrapped) return at + hex + ".";
  // The longest form that fits: the words that say it wrapped always show.
  for (const std::string& s : {at + hex + Wrapped_tail, at + hex + Wrapped_short, at + Wrapped_tail})
    if (s.size() <= Msg_cols) return s;
  return at + Wrapped_tail;
}

void find_reset() { Last_pattern.clear(); }

}  // namespace bt
