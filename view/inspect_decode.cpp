// Decoding the bytes at the cursor into the texts the inspector shows.
#include "view/inspect_decode.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/kit/glyphs.h"

namespace bt {

namespace {

constexpr const char* None = "-";
constexpr size_t Indent = 4;  // further lines of a value start under the value, past its label

// The n bytes from the start as one number, least significant first (little) or last.
uint64_t number(std::span<const uint8_t> b, size_t n, bool little) {
  uint64_t v = 0;
  for (size_t i = 0; i < n; ++i) v = v << 8 | b[little ? n - 1 - i : i];
  return v;
}

// "u / s": the unsigned value, then the signed one where it differs ("-" where it does not).
std::vector<std::string> int_atoms(uint64_t u, size_t n) {
  const unsigned bits = static_cast<unsigned>(n * 8);
  const bool negative = (u >> (bits - 1)) & 1;
  std::string s = None;
  if (negative) {
    const uint64_t magnitude = bits == 64 ? ~u + 1 : (uint64_t{1} << bits) - u;
    s = "-" + std::to_string(magnitude);
  }
  return {std::to_string(u), "/ " + s};
}

// The value of the first n bytes in each byte order, little-endian first, as atoms(value) words;
// `-` where the document has fewer than n bytes left.
template <class Atoms>
Inspect_item both_orders(const char* label, std::span<const uint8_t> b, size_t n, Atoms atoms) {
  Inspect_item item;
  for (const bool little : {true, false}) {
    Inspect_group g;
    if (little) g.atoms.push_back(label);
    g.atoms.push_back(little ? "LE" : "BE");
    if (b.size() < n) {
      g.atoms.push_back(None);
    } else {
      for (std::string& a : atoms(number(b, n, little))) g.atoms.push_back(std::move(a));
    }
    item.groups.push_back(std::move(g));
  }
  return item;
}

Inspect_item integer_item(const char* label, std::span<const uint8_t> b, size_t n) {
  return both_orders(label, b, n, [n](uint64_t u) { return int_atoms(u, n); });
}

// The shortest form that reads back as the same value.
template <class F>
std::string shortest(F v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

template <class F, class U>
Inspect_item float_item(const char* label, std::span<const uint8_t> b) {
  return both_orders(label, b, sizeof(F), [](uint64_t u) {
    const U bits = static_cast<U>(u);
    F v;
    std::memcpy(&v, &bits, sizeof v);
    return std::vector<std::string>{shortest(v)};
  });
}

// The length of the UTF-8 character that starts the bytes and its code point, or 0 where no
// character starts there (a continuation byte, an invalid or overlong form, a surrogate, a code
// point past U+10FFFF, or bytes missing at the end).
size_t utf8_char(std::span<const uint8_t> b, char32_t& cp) {
  if (b.empty()) return 0;
  const uint8_t lead = b[0];
  size_t n;
  char32_t least;
  if (lead < 0x80) {
    cp = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2, least = 0x80, cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3, least = 0x800, cp = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4, least = 0x10000, cp = lead & 0x07;
  } else {
    return 0;
  }
  if (b.size() < n) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((b[i] & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (b[i] & 0x3F);
  }
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

Inspect_item utf8_item(std::span<const uint8_t> b) {
  char32_t cp = 0;
  if (utf8_char(b, cp) == 0) return {{{{"UTF-8", None}}}};
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
  Inspect_group g{{"UTF-8", code}};
  // The character itself where the screen has its glyph; control characters show none.
  int glyph = -1;
  if (cp >= 0x20 && cp < 0x7F)
    glyph = static_cast<int>(cp);
  else if (cp >= 0xA0)
    glyph = cp437_from_unicode(cp);
  if (glyph >= 0) g.atoms.emplace_back(1, static_cast<char>(glyph));
  return {{g}};
}

bool leap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int month_days(int64_t y, int m) {
  static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : Days[m - 1];
}

std::vector<std::string> date_time_atoms(int64_t y, int mo, int d, int h, int mi, int s) {
  char date[32], time[16];
  std::snprintf(date, sizeof date, "%04lld-%02d-%02d", static_cast<long long>(y), mo, d);
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", h, mi, s);
  return {date, time};
}

Inspect_item dos_item(std::span<const uint8_t> b) {
  if (b.size() >= 4) {
    const unsigned t = static_cast<unsigned>(b[0] | b[1] << 8), dt = static_cast<unsigned>(b[2] | b[3] << 8);
    const int sec = static_cast<int>(t & 31) * 2, min = static_cast<int>(t >> 5 & 63),
              hour = static_cast<int>(t >> 11);
    const int day = static_cast<int>(dt & 31), mon = static_cast<int>(dt >> 5 & 15);
    const int64_t year = 1980 + (dt >> 9);
    if (sec < 60 && min < 60 && hour < 24 && mon >= 1 && mon <= 12 && day >= 1 &&
        day <= month_days(year, mon)) {
      Inspect_group g{{"DOS"}};
      for (std::string& a : date_time_atoms(year, mon, day, hour, min, sec)) g.atoms.push_back(std::move(a));
      return {{g}};
    }
  }
  return {{{{"DOS", None}}}};
}

// Seconds since 1970-01-01 00:00:00 UTC as a date and time (the proleptic Gregorian calendar).
std::vector<std::string> unix_atoms(int64_t t) {
  int64_t days = t / 86400, secs = t % 86400;
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  // Days to a civil date, counted in eras of 400 years from 0000-03-01.
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  const int64_t y = yoe + era * 400 + (m <= 2);
  std::vector<std::string> a = date_time_atoms(y, m, d, static_cast<int>(secs / 3600),
                                               static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60));
  a.push_back("UTC");
  return a;
}

Inspect_item time_item(const char* label, std::span<const uint8_t> b, size_t n) {
  Inspect_group g{{label}};
  // The 64-bit count is shown only where it is a plausible time: years 1970 to 9999.
  constexpr int64_t Last_second = 253402300799;  // 9999-12-31 23:59:59
  bool shown = b.size() >= n;
  int64_t t = 0;
  if (shown) {
    const uint64_t u = number(b, n, true);
    t = n == 4 ? static_cast<int32_t>(static_cast<uint32_t>(u)) : static_cast<int64_t>(u);
    if (n == 8) shown = t >= 0 && t <= Last_second;
  }
  if (!shown) {
    g.atoms.push_back(None);
  } else {
    for (std::string& a : unix_atoms(t)) g.atoms.push_back(std::move(a));
  }
  return {{g}};
}

std::string join(const std::vector<std::string>& parts, const char* sep) {
  std::string s;
  for (const std::string& p : parts) {
    if (!s.empty()) s += sep;
    s += p;
  }
  return s;
}

std::string group_text(const Inspect_group& g) { return join(g.atoms, " "); }

}  // namespace

Inspection inspect_bytes(uint64_t offset, std::span<const uint8_t> b) {
  Inspection r;
  char hex[32];
  std::snprintf(hex, sizeof hex, "(0x%llX)", static_cast<unsigned long long>(offset));
  r.offset = {{{{"Offset", std::to_string(offset), hex}}}};
  if (b.empty()) {
    r.byte = {{{{"Byte", None}}}};
  } else {
    const uint8_t v = b[0];
    char h[4];
    std::snprintf(h, sizeof h, "%02X", v);
    std::string bin;
    for (int i = 7; i >= 0; --i) bin += (v >> i & 1) ? '1' : '0';
    r.byte = {{{{"Byte", h}},
               {{bin}},
               {{"u8", std::to_string(v)}},
               {{"i8", std::to_string(static_cast<int8_t>(v))}}}};
  }
  r.b16 = integer_item("16 ", b, 2);
  r.b32 = integer_item("32 ", b, 4);
  r.b64 = integer_item("64 ", b, 8);
  r.f32 = float_item<float, uint32_t>("f32", b);
  r.f64 = float_item<double, uint64_t>("f64", b);
  r.utf8 = utf8_item(b);
  r.dos = dos_item(b);
  r.time32 = time_item("time_t", b, 4);
  r.time64 = time_item("time64", b, 8);
  return r;
}

std::string item_text(const Inspect_item& item) {
  std::vector<std::string> groups;
  for (const Inspect_group& g : item.groups) groups.push_back(group_text(g));
  return join(groups, "  ");
}

std::vector<std::string> wrap_item(const Inspect_item& item, int width) {
  const size_t w = static_cast<size_t>(width > 0 ? width : 1);
  std::vector<std::string> lines;
  std::string cur;    // the line being filled
  bool fresh = true;  // it holds nothing yet but its indent
  auto new_line = [&] {
    if (!fresh) lines.push_back(cur);
    cur = std::string(Indent, ' ');
    fresh = true;
  };
  // A piece after sep on the line, or at the start of a further one where it does not fit.
  auto put = [&](const std::string& piece, std::string_view sep) {
    if (!fresh && cur.size() + sep.size() + piece.size() > w) new_line();
    if (!fresh) cur += sep;
    cur += piece;
    fresh = false;
  };
  bool broken = false;  // the group before was broken: the next one starts a line of its own
  for (const Inspect_group& g : item.groups) {
    const std::string t = group_text(g);
    if (broken) new_line();
    broken = false;
    if ((fresh ? cur.size() : cur.size() + 2) + t.size() <= w || Indent + t.size() <= w) {
      put(t, "  ");
    } else {
      // Too wide for a line of its own: broken between its words, from a line of its own.
      if (!fresh) new_line();
      for (size_t i = 0; i < g.atoms.size(); ++i) put(g.atoms[i], i == 0 ? "  " : " ");
      broken = true;
    }
  }
  if (!fresh) lines.push_back(cur);
  for (std::string& l : lines)
    if (l.size() > w) l.resize(w);  // a single word wider than the row: never for these values
  return lines;
}

}  // namespace bt
