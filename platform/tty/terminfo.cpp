// Terminfo through libtinfo: the description is read once and its strings copied; parameters
// are formatted here. term.h defines macros with common names, so it stays here.
#include "platform/tty/terminfo.h"

#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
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
  // The library's copy of a description stays until another is read: freeing it runs the
  // cleanup of the library's parameter formatter, whose 20 kB of code would then be mapped at
  // start for a description the program reads once (the strings are copied out below).
  if (cur_term != nullptr) {
    del_curterm(cur_term);
    cur_term = nullptr;
  }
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

namespace {

// The stack machine of a capability's parameters. Numbers are ints; popping an empty stack gives
// 0 and pushing onto a full one is ignored, as the terminal library does.
class Param_machine {
 public:
  void push(int64_t v) {
    if (n_ < stack_.size()) stack_[n_++] = static_cast<int>(v);  // wraps as the library's int does
  }
  int pop() { return n_ ? stack_[--n_] : 0; }

 private:
  std::array<int, 20> stack_{};
  size_t n_ = 0;
};

// After a false %t (to_else) or a finished branch: the position just past the %e or %; that ends
// it, at the same depth of nesting.
size_t skip_branch(std::string_view s, size_t i, bool to_else) {
  int depth = 0;
  while (i < s.size()) {
    if (s[i++] != '%' || i == s.size()) continue;
    const char c = s[i++];
    if (c == '?') {
      ++depth;
    } else if (c == ';') {
      if (depth-- == 0) return i;
    } else if (c == 'e' && to_else && depth == 0) {
      return i;
    }
  }
  return i;
}

bool is_conversion(char c) { return c == 'd' || c == 'o' || c == 'x' || c == 'X' || c == 's'; }

}  // namespace

// The terminal library formats parameters too, but its formatter is 20 kB of code on the pages
// that start-up touches, and formatting the first screen's motions through it took more of the
// start than the screen's cells. This is the same language, for the two numbers a motion or a
// colour takes, with the library's readings of its corners: a character 0 is written as 0x80,
// '+' is never a flag, and the character after the flags that is not a conversion is the
// operation it names.
std::string param(const std::string& cap, int p1, int p2) {
  // A string in the old termcap style names no parameter: the library stacks them for it, by
  // rules of its own. Such strings are rare enough to leave to it.
  if (cap.find("%p") == std::string::npos) {
    const char* s = cap.empty() ? nullptr : tiparm(cap.c_str(), p1, p2);
    return s ? std::string(s) : std::string();
  }
  std::string out;
  std::array<int, 9> p{p1, p2};
  std::array<int, 26> dynamic{};
  static std::array<int, 26> fixed{};  // the static variables keep their values from call to call
  bool incremented = false;
  Param_machine m;
  const std::string_view s = cap;
  auto binary = [&m](auto op) {
    const int64_t y = m.pop(), x = m.pop();
    m.push(op(x, y));
  };
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] != '%') {
      out += s[i++];
      continue;
    }
    if (++i == s.size()) break;
    char c = s[i++];
    // %[[:]flags][width[.precision]]: '-' is a flag only after the colon.
    std::string spec = "%";
    if (c == ':' || c == '#' || c == ' ' || c == '.' || (c >= '0' && c <= '9')) {
      if (c != ':') spec += c;
      while (i < s.size() && (s[i] == '#' || s[i] == ' ' || (c == ':' && s[i] == '-'))) spec += s[i++];
      while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == '.')) spec += s[i++];
      if (i == s.size()) break;
      c = s[i++];
    }
    if (is_conversion(c)) {
      const int v = m.pop();
      char buf[64];
      // A number where a string belongs writes no text.
      const int n = spec.size() > 16 ? 0
                    : c == 's'       ? std::snprintf(buf, sizeof buf, (spec + 's').c_str(), "")
                                     : std::snprintf(buf, sizeof buf, (spec + c).c_str(), v);
      if (n > 0) out.append(buf, std::min(static_cast<size_t>(n), sizeof buf - 1));
      continue;
    }
    switch (c) {
      case '%': out += '%'; break;
      case 'c': {
        const int v = m.pop();
        out += static_cast<char>(v == 0 ? 0x80 : v);  // a 0 would end the library's string
        break;
      }
      case 'p':
        if (i < s.size() && s[i] >= '1' && s[i] <= '9') m.push(p[static_cast<size_t>(s[i] - '1')]);
        i += i < s.size();
        break;
      case 'P':
      case 'g':
        if (i < s.size() && ((s[i] >= 'a' && s[i] <= 'z') || (s[i] >= 'A' && s[i] <= 'Z'))) {
          const bool low = s[i] >= 'a';
          int& var = low ? dynamic[static_cast<size_t>(s[i] - 'a')] : fixed[static_cast<size_t>(s[i] - 'A')];
          if (c == 'P')
            var = m.pop();
          else
            m.push(var);
        }
        i += i < s.size();
        break;
      case '\'':
        if (i < s.size()) m.push(static_cast<unsigned char>(s[i]));
        i += 2;  // the character and the closing quote
        break;
      case '{': {  // digits only, and the character after them is taken for the '}'
        int64_t v = 0;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
          if (v < 1'000'000'000'000) v = v * 10 + (s[i] - '0');
        i += i < s.size();
        m.push(v);
        break;
      }
      case 'l':  // the length of a string: numbers have none
        m.pop();
        m.push(0);
        break;
      case '+': binary([](int64_t x, int64_t y) { return x + y; }); break;
      case '-': binary([](int64_t x, int64_t y) { return x - y; }); break;
      case '*': binary([](int64_t x, int64_t y) { return x * y; }); break;
      case '/': binary([](int64_t x, int64_t y) { return y ? x / y : 0; }); break;
      case 'm': binary([](int64_t x, int64_t y) { return y ? x % y : 0; }); break;
      case '&': binary([](int64_t x, int64_t y) { return x & y; }); break;
      case '|': binary([](int64_t x, int64_t y) { return x | y; }); break;
      case '^': binary([](int64_t x, int64_t y) { return x ^ y; }); break;
      case '=': binary([](int64_t x, int64_t y) { return x == y; }); break;
      case '<': binary([](int64_t x, int64_t y) { return x < y; }); break;
      case '>': binary([](int64_t x, int64_t y) { return x > y; }); break;
      case 'A': binary([](int64_t x, int64_t y) { return x && y; }); break;
      case 'O': binary([](int64_t x, int64_t y) { return x || y; }); break;
      case '!': m.push(!m.pop()); break;
      case '~': m.push(~m.pop()); break;
      case 'i':  // once, however often it stands
        if (!incremented) {
          ++p[0];
          ++p[1];
        }
        incremented = true;
        break;
      case 't':
        if (!m.pop()) i = skip_branch(s, i, true);
        break;
      case 'e': i = skip_branch(s, i, false); break;
      default: break;  // %? and %; mark places only; anything else is not of the language
    }
  }
  // The library's result is a C string: a character 0 (256 written with %c) ends it.
  if (const size_t nul = out.find('\0'); nul != std::string::npos) out.resize(nul);
  return out;
}

}  // namespace bt
