// The find command: the pattern's two forms, a search that wraps round the end, and the move.
#include "app/find.h"

#include <cstring>
#include <string_view>
#include <vector>
// The C library's view of the processor (its header does not build as C++ under clang).
#if defined(__x86_64__) && defined(__GLIBC__) && !defined(__clang__) && __has_include(<sys/platform/x86.h>)
#include <immintrin.h>
#include <sys/platform/x86.h>
#define BT_WIDE_COMPARE 1
#endif

#include "document/convert.h"
#include "platform/files/file_names.h"
#include "platform/kit/message_line.h"
#include "platform/kit/progress.h"
#include "platform/widgets/line_prompt.h"
#include "view/display.h"
#include "view/navigate.h"

namespace bt {

namespace {

constexpr const char* Prompt = "Find (hex 4D 5A or \"text\"): ";
constexpr const char* Bad_form = "Find: hex pairs like 4D 5A, or text in double quotes";
constexpr const char* Not_found = "Not found: ";
constexpr const char* Wrapped_tail = ", after the end wrapped to the start.";
constexpr const char* Wrapped_short = ", wrapped to the start.";
// Memory stays the same whatever the document's size.
constexpr size_t Chunk = Find_chunk;
constexpr const char* Finding = "Finding";

// The last pattern confirmed, offered again by the next F7.
std::string Last_pattern;  // written by find_command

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
    if (i == run || (i - run) % 2 != 0) return std::nullopt;
    for (size_t k = run; k < i; k += 2)
      out.push_back(static_cast<char>(hex_value(s[k]) * 16 + hex_value(s[k + 1])));
    if (i == s.size()) break;
    if (!is_separator(s[i])) return std::nullopt;
    while (i < s.size() && is_separator(s[i])) ++i;
    if (i == s.size()) return std::nullopt;
  }
  return out;
}

// How far a search has come over the whole document, for its progress.
struct Search_state {
  Progress* progress = nullptr;
  uint64_t done = 0, total = 0;
  bool stopped = false;
};

// The two places of needle whose bytes the sample holds least often, the rarest first (the same
// place twice for a single byte): the search looks for the two together, which a run of
// repeated bytes, a text or random bytes rarely hold.
struct Rare_pair {
  size_t first = 0, second = 0;
};

Rare_pair rare_pair(const std::string& needle, const uint8_t* sample, size_t n) {
  size_t count[256] = {};
  for (size_t i = 0; i < n; ++i) ++count[sample[i]];
  const auto rarer = [&](size_t a, size_t b) {
    return count[static_cast<uint8_t>(needle[a])] < count[static_cast<uint8_t>(needle[b])];
  };
  Rare_pair at{needle.size() - 1, needle.size() - 1};
  for (size_t i = needle.size(); i-- > 0;)
    if (rarer(i, at.first)) at.first = i;
  for (size_t i = needle.size(); i-- > 0;)
    if (i != at.first && (at.second == at.first || rarer(i, at.second))) at.second = i;
  return at;
}

#ifdef BT_WIDE_COMPARE
// The first i < starts where hay[i + at.first] and hay[i + at.second] are needle's bytes at
// those places, or starts: 32 places compared at once. Every hay[i + k] read has i < starts and
// k < the needle's size.
__attribute__((target("avx2"))) size_t pair_scan(const uint8_t* hay, size_t starts, const uint8_t* needle,
                                                 Rare_pair at) {
  const __m256i a = _mm256_set1_epi8(static_cast<char>(needle[at.first]));
  const __m256i b = _mm256_set1_epi8(static_cast<char>(needle[at.second]));
  size_t i = 0;
  for (; i + 32 <= starts; i += 32) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hay + i + at.first));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(hay + i + at.second));
    const auto both = static_cast<uint32_t>(
        _mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(x, a), _mm256_cmpeq_epi8(y, b))));
    if (both != 0) return i + static_cast<size_t>(__builtin_ctz(both));
  }
  for (; i < starts; ++i)
    if (hay[i + at.first] == needle[at.first] && hay[i + at.second] == needle[at.second]) return i;
  return starts;
}

// The first match from the places where needle's two rarest bytes stand together.
const uint8_t* find_wide(const uint8_t* hay, size_t n, const std::string& needle, Rare_pair at) {
  const size_t m = needle.size();
  const size_t starts = n - m + 1;
  const auto* bytes = reinterpret_cast<const uint8_t*>(needle.data());
  size_t misses = 0;
  for (size_t from = 0; from < starts;) {
    const size_t i = from + pair_scan(hay + from, starts - from, bytes, at);
    if (i == starts) return nullptr;
    if (std::memcmp(hay + i, bytes, m) == 0) return hay + i;
    if (++misses > 64 && misses * 64 > i)
      return static_cast<const uint8_t*>(memmem(hay + i + 1, n - i - 1, bytes, m));
    from = i + 1;
  }
  return nullptr;
}

// The C library has looked at the processor already; it is asked at the first search.
bool has_wide_compare() {
  static const bool has = CPU_FEATURE_ACTIVE(AVX2);
  return has;
}
#endif

// The first match from the places of needle's rarest byte, found at memchr's pace.
const uint8_t* find_narrow(const uint8_t* hay, size_t n, const std::string& needle, size_t rare) {
  const size_t m = needle.size();
  const int c = static_cast<uint8_t>(needle[rare]);
  const uint8_t* p = hay + rare;
  const uint8_t* const end = hay + (n - m) + rare + 1;  // past the last place the byte can stand
  size_t misses = 0;
  while (p < end) {
    p = static_cast<const uint8_t*>(std::memchr(p, c, static_cast<size_t>(end - p)));
    if (p == nullptr) return nullptr;
    const uint8_t* start = p - rare;
    if (std::memcmp(start, needle.data(), m) == 0) return start;
    if (++misses > 64 && misses * 64 > static_cast<size_t>(p - hay)) {
      const size_t from = static_cast<size_t>(start - hay) + 1;
      return static_cast<const uint8_t*>(memmem(hay + from, n - from, needle.data(), m));
    }
    ++p;
  }
  return nullptr;
}

// The first match of needle in hay[0, n). Where the candidates come too thick for a filter to
// pay, the rest is left to memmem, whose time stays linear whatever the bytes.
const uint8_t* find_in(const uint8_t* hay, size_t n, const std::string& needle, Rare_pair at) {
  if (n < needle.size()) return nullptr;
#ifdef BT_WIDE_COMPARE
  if (Find_wide_compare && has_wide_compare()) return find_wide(hay, n, needle, at);
#endif
  return find_narrow(hay, n, needle, at.first);
}

// First start in [lo, hi] where needle matches, reading the document a chunk at a time.
std::optional<uint64_t> search(const Editor_rec* e, const std::string& needle, uint64_t lo, uint64_t hi,
                               Search_state& st) {
  const size_t m = needle.size();
  std::vector<uint8_t> buf(Chunk + m - 1);
  std::optional<Rare_pair> rare;  // chosen from the first chunk read
  for (uint64_t pos = lo; pos <= hi;) {
    if (st.progress && !st.progress->step(st.done, st.total)) {
      st.stopped = true;
      return std::nullopt;
    }
    const uint64_t last = std::min<uint64_t>(hi, pos + Chunk - 1);
    const size_t got = doc_read(e, pos, buf.data(), static_cast<size_t>(last - pos) + m);
    if (got < m) return std::nullopt;
    // got never reaches past a match starting at last, so a hit is inside [pos, last].
    if (!rare) rare = rare_pair(needle, buf.data(), got);
    if (const uint8_t* p = find_in(buf.data(), got, needle, *rare))
      return pos + static_cast<uint64_t>(p - buf.data());
    st.done += last + 1 - pos;
    pos = last + 1;
  }
  return std::nullopt;
}

std::string upper_hex(uint64_t v) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  std::string s;
  do {
    s.insert(s.begin(), Digits[v % 16]);
    v /= 16;
  } while (v != 0);
  return s;
}

}  // namespace

bool Find_wide_compare = true;

std::optional<std::string> parse_find_pattern(const std::string& typed) {
  const std::string_view s = trim_blanks(typed);
  if (s.empty()) return std::nullopt;
  if (s.front() == '"') {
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
  if (m == 0 || m > size) return std::nullopt;
  const uint64_t last_start = size - m;
  Search_state st{progress, 0, last_start + 1, false};
  std::optional<Find_hit> hit;
  if (cursor < last_start)
    if (const auto at = search(editor, needle, cursor + 1, last_start, st)) hit = Find_hit{*at, false};
  if (!hit && !st.stopped)
    if (const auto at = search(editor, needle, 0, std::min(cursor, last_start), st))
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
  Last_pattern = typed;
  const auto needle = parse_find_pattern(typed);
  if (!needle) {
    msg_line(Bad_form);
    return;
  }
  doc_need(editor, UINT64_MAX);  // the search runs to the end of the input
  const uint64_t cursor =
      static_cast<uint64_t>(editor->line) * Bytes_per_line + static_cast<uint64_t>(editor->col / 3);
  Progress progress(Finding);
  bool stopped = false;
  const auto hit = find_bytes(editor, *needle, cursor, &progress, &stopped);
  display_editor(editor, win);  // input read further for the search changed the counts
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
