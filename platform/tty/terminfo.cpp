// Terminfo through libtinfo: the description is read once, its strings copied, and the
// library's own copy freed again. term.h defines macros with common names, so it stays here.
#include "platform/tty/terminfo.h"

#include <term.h>
#include <unistd.h>

#include <ctime>

// Where terminfo is linked in, the link sends its calls of time() here (--wrap=time): its
// database search asks the time once at start. The C library's time() is chosen at load time
// from a stretch of its code that nothing else at start runs, and the program would pay for that
// stretch (64 KiB of resident memory, a page fault) just to bind a call it makes once.
extern "C" time_t __wrap_time(time_t* t) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  if (t != nullptr) *t = now.tv_sec;
  return now.tv_sec;
}

namespace bt {

namespace {

std::string str_cap(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return {};
  return strip_padding(s);
}

bool flag_cap(const char* name) { return tigetflag(name) > 0; }

}  // namespace

std::string strip_padding(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '<') {
      const size_t end = s.find('>', i + 2);
      if (end != std::string_view::npos) {
        i = end;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

Caps_error load_caps(const char* name, const std::vector<const char*>& key_names, Term_caps& caps) {
  int err = 0;
  if (setupterm(name, STDOUT_FILENO, &err) != 0) return Caps_error::unknown;
  caps = Term_caps{};
  caps.name = name;
  caps.colours = tigetnum("colors");
  caps.bce = flag_cap("bce");
  caps.am = flag_cap("am");
  caps.xenl = flag_cap("xenl");
  struct Named {
    const char* cap;
    std::string* to;
  };
  const Named strings[] = {
      {"clear", &caps.clear}, {"el", &caps.el},       {"sgr0", &caps.sgr0},   {"bold", &caps.bold},
      {"rev", &caps.rev},     {"civis", &caps.civis}, {"cnorm", &caps.cnorm}, {"smcup", &caps.smcup},
      {"rmcup", &caps.rmcup}, {"smkx", &caps.smkx},   {"rmkx", &caps.rmkx},   {"cr", &caps.cr},
      {"home", &caps.home},   {"cuf1", &caps.cuf1},   {"cub1", &caps.cub1},   {"cud1", &caps.cud1},
      {"cuu1", &caps.cuu1},   {"ind", &caps.ind},     {"ri", &caps.ri},       {"cup", &caps.cup},
      {"hpa", &caps.hpa},     {"vpa", &caps.vpa},     {"cuf", &caps.cuf},     {"cub", &caps.cub},
      {"cud", &caps.cud},     {"cuu", &caps.cuu},     {"csr", &caps.csr},     {"ech", &caps.ech},
      {"indn", &caps.indn},   {"rin", &caps.rin},     {"setaf", &caps.setaf}, {"setab", &caps.setab},
  };
  for (const Named& n : strings) *n.to = str_cap(n.cap);
  for (const char* k : key_names) {
    std::string seq = str_cap(k);
    if (!seq.empty()) caps.keys.emplace_back(k, std::move(seq));
  }
  del_curterm(cur_term);
  cur_term = nullptr;
  return caps.cup.empty() ? Caps_error::no_cup : Caps_error::none;
}

size_t param_floor(std::string_view s) {
  // The parameter language of terminfo(5): % followed by an operation. Text inside %? ... %;
  // may not be written, and %c, %s may write nothing.
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  size_t n = 0;
  int depth = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      n += depth == 0;
      continue;
    }
    if (++i == s.size()) break;
    const char c = s[i];
    if (c == '%') {
      n += depth == 0;
    } else if (c == '?') {
      ++depth;
    } else if (c == ';') {
      depth -= depth > 0;
    } else if (c == 'p' || c == 'P' || c == 'g') {
      ++i;  // the parameter or variable named
    } else if (c == '\'') {
      i += 2;  // %'c'
    } else if (c == '{') {
      const size_t end = s.find('}', i);
      i = end == std::string_view::npos ? s.size() : end;
    } else if (c == ':' || c == '#' || c == ' ' || c == '.' || digit(c) || c == 'd' || c == 'o' || c == 'x' ||
               c == 'X') {
      // %[[:]flags][width[.precision]][doxXs]: a number is one digit at least.
      size_t j = i + (c == ':');
      while (j < s.size() && (s[j] == '-' || s[j] == '+' || s[j] == '#' || s[j] == ' ')) ++j;
      while (j < s.size() && (digit(s[j]) || s[j] == '.')) ++j;
      if (j < s.size() && (s[j] == 'd' || s[j] == 'o' || s[j] == 'x' || s[j] == 'X')) n += depth == 0;
      i = j < s.size() ? j : s.size();
    }
    // Everything else (%c, %s, %t, %e, %i, %l and the arithmetic and logic) may write nothing.
  }
  return n;
}

std::string param(const std::string& cap, int p1, int p2) {
  if (cap.empty()) return {};
  const char* s = tiparm(cap.c_str(), p1, p2);
  return s ? std::string(s) : std::string();
}

}  // namespace bt
