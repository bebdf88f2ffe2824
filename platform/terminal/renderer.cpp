// The renderer: a model of the terminal's cells, cursor, colours and scroll region, and the
// cheapest bytes from what it shows to what screen memory holds.
#include "platform/terminal/renderer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/terminal/colour_choice.h"
#include "platform/terminal/glyphs.h"

namespace bt {

namespace {

// Bits of a style: foreground, background, bold, reverse, and the terminal's own colours.
constexpr uint16_t Fg_mask = 0x000F;
constexpr uint16_t Bg_mask = 0x00F0;
constexpr uint16_t Bold = 0x0100;
constexpr uint16_t Rev = 0x0200;
constexpr uint16_t Default = 0x0400;

// The roles that stay marked on a screen without colour: the message line and status row,
// and the highlighted character.
constexpr bool marked_in_mono(uint8_t att) { return att == Att_message || att == Att_highlight; }

// Cells of unchanged text worth writing again instead of a cursor motion.
constexpr int Max_overwrite = 8;
// Furthest shift tried when looking for rows that scrolled.
constexpr int Max_shift = 12;

// The parameters of a plain "ESC [ params m", or false for any other form.
bool sgr_params(std::string_view s, std::string& params) {
  if (s.size() < 3 || s[0] != '\x1b' || s[1] != '[' || s.back() != 'm') return false;
  const std::string_view p = s.substr(2, s.size() - 3);
  for (char c : p)
    if ((c < '0' || c > '9') && c != ';') return false;
  params = p.empty() ? "0" : std::string(p);
  return true;
}

// sgr0 without the character set selections around it, which the renderer never changes.
std::string bare_sgr0(std::string s) {
  if (s.rfind("\x1b(B", 0) == 0) s.erase(0, 3);
  if (!s.empty() && s.back() == '\x0f') s.pop_back();
  if (s.size() >= 3 && s.compare(s.size() - 3, 3, "\x1b(B") == 0) s.erase(s.size() - 3);
  return s;
}

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

}  // namespace

Colour_mode colour_mode_for(const Term_caps& caps) {
  const bool can = !caps.setaf.empty() && !caps.setab.empty();
  switch (colour_choice()) {
    case Colour_choice::never: return Colour_mode::mono;
    case Colour_choice::always:
      if (!can) return Colour_mode::mono;
      return caps.colours >= 16 ? Colour_mode::sixteen : Colour_mode::eight;
    case Colour_choice::automatic: break;
  }
  if (!can || caps.colours < 8) return Colour_mode::mono;
  return caps.colours >= 16 ? Colour_mode::sixteen : Colour_mode::eight;
}

Renderer::Renderer(Term_caps caps, bool utf8, Colour_mode mode)
    : caps_(std::move(caps)),
      floor_{param_floor(caps_.cup), param_floor(caps_.vpa), param_floor(caps_.hpa), param_floor(caps_.cuf),
             param_floor(caps_.cub), param_floor(caps_.cud), param_floor(caps_.cuu)},
      mode_(mode),
      glyph_(&glyph_bytes(utf8)),
      canon_(&first_alike(utf8)) {
  static_assert(Blank_mask == static_cast<uint16_t>(~(Fg_mask | Bold)));
  if (caps_.sgr0.empty()) caps_.sgr0 = "\x1b[m";
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    blank_[b] = (*glyph_)[b].blank();
    if (mode_ == Colour_mode::mono) {
      style_of_[b] = static_cast<uint16_t>(Default | (marked_in_mono(byte) ? Rev : 0));
    } else {
      const Term_colours c = attr_colours(byte, mode_ == Colour_mode::sixteen ? 16 : 8);
      style_of_[b] = static_cast<uint16_t>((c.fg & 15) | (c.bg & 15) << 4 | (c.bold ? Bold : 0));
    }
  }
  invalidate();
}

void Renderer::set_size(int cols, int rows) {
  cols_ = cols;
  rows_ = rows;
  invalidate();
}

void Renderer::invalidate() {
  shown_.fill(Unknown);
  side_shown_.fill(Unknown);
  cleared_ = false;
  cx_ = cy_ = -1;
  style_ = No_style;
  cursor_on_ = -1;
  top_ = bot_ = -1;
}

std::string Renderer::begin() {
  invalidate();
  return caps_.smcup + caps_.smkx;
}

std::string Renderer::end() const {
  std::string s = caps_.sgr0;
  if (!caps_.csr.empty()) s += cached(caps_.csr, 0, rows_ - 1);
  s += caps_.cnorm + caps_.rmkx + caps_.rmcup;
  return s;
}

Renderer::Look Renderer::blank_look(uint16_t style) const {
  return static_cast<Look>((*canon_)[' ']) << 16 | (style & Blank_mask);
}

bool Renderer::row_done(int y) const {
  const size_t at = static_cast<size_t>(y * Scr_cols);
  return std::memcmp(&shown_[at], &want_[at], Scr_cols * sizeof(Look)) == 0;
}

const std::string& Renderer::cached(const std::string& cap, int p1, int p2) const {
  // Formatting a capability is most of a small frame's work, and a frame asks for the same
  // few again and again.
  const size_t slot = (reinterpret_cast<uintptr_t>(&cap) / sizeof(std::string) * 31 +
                       static_cast<size_t>(p1) * 131 + static_cast<size_t>(p2) * 7) %
                      cache_.size();
  Cached& c = cache_[slot];
  if (c.cap != &cap || c.p1 != p1 || c.p2 != p2) {
    c.cap = &cap;
    c.p1 = p1;
    c.p2 = p2;
    c.bytes = param(cap, p1, p2);
  }
  return c.bytes;
}

bool Renderer::vertical_ok(int from, int to) const {
  // Relative moves stop at a margin of the scroll region, and a line feed there scrolls: they
  // are used only between rows on the same side of the margins.
  if (top_ < 0) return false;
  auto zone = [&](int y) { return y < top_ ? 0 : y <= bot_ ? 1 : 2; };
  return zone(from) == zone(to);
}

void Renderer::clear_all() {
  out_ += caps_.sgr0;
  style_ = Default;
  if (!caps_.csr.empty()) {
    out_ += cached(caps_.csr, 0, rows_ - 1);
    top_ = 0;
    bot_ = rows_ - 1;
  }
  if (!caps_.clear.empty()) {
    out_ += caps_.clear;
    shown_.fill(blank_look(Default));
    side_shown_.fill(blank_look(Default));
    cx_ = cy_ = 0;
  } else {
    shown_.fill(Unknown);
    side_shown_.fill(Unknown);
    cx_ = cy_ = -1;
  }
  cleared_ = true;
}

size_t Renderer::bytes_of(const Piece& p) const {
  if (p.cap == nullptr) return 0;
  return p.param ? cached(*p.cap, p.p1, p.p2).size() : p.floor;
}

void Renderer::append(std::string& out, const Motion& m) const {
  for (const Piece& p : m.piece) {
    if (p.cap == nullptr) continue;
    if (p.param)
      out += cached(*p.cap, p.p1, p.p2);
    else
      for (int i = 0; i < p.times; ++i) out += *p.cap;
  }
}

Renderer::Motion Renderer::plan_motion(int x, int y) const {
  if (x == cx_ && y == cy_) return {};
  // The ways there, in the order of preference: of the shortest, the first is taken. Each is up
  // to three pieces: the vertical part, then the horizontal part (one or two pieces).
  const Piece cup = with_params(caps_.cup, floor_.cup, y, x);
  const Piece home = plain(caps_.home, 1);
  std::array<Piece, 3> vert{};
  size_t nv = 0;
  std::array<std::array<Piece, 2>, 4> horiz{};
  size_t nh = 0;
  constexpr size_t Most = 2 + 3 * 4;
  std::array<std::array<const Piece*, 3>, Most> way{};
  size_t ways = 0;
  way[ways++] = {&cup, nullptr, nullptr};
  if (x == 0 && y == 0 && !caps_.home.empty()) way[ways++] = {&home, nullptr, nullptr};
  if (cx_ >= 0 && cy_ >= 0) {
    if (y == cy_) {
      vert[nv++] = {};
    } else {
      if (!caps_.vpa.empty()) vert[nv++] = with_params(caps_.vpa, floor_.vpa, y);
      if (vertical_ok(cy_, y)) {
        const int n = std::abs(y - cy_);
        const std::string& one = y < cy_ ? caps_.cuu1 : caps_.cud1;
        const std::string& many = y < cy_ ? caps_.cuu : caps_.cud;
        if (!one.empty()) vert[nv++] = plain(one, n);
        if (!many.empty()) vert[nv++] = with_params(many, y < cy_ ? floor_.cuu : floor_.cud, n);
      }
    }
    if (x == cx_) {
      horiz[nh++] = {};
    } else {
      if (!caps_.hpa.empty()) horiz[nh++] = {with_params(caps_.hpa, floor_.hpa, x), Piece{}};
      if (!caps_.cr.empty()) {
        if (x == 0)
          horiz[nh++] = {plain(caps_.cr, 1), Piece{}};
        else if (!caps_.cuf.empty())
          horiz[nh++] = {plain(caps_.cr, 1), with_params(caps_.cuf, floor_.cuf, x)};
      }
      const int n = std::abs(x - cx_);
      const std::string& one = x < cx_ ? caps_.cub1 : caps_.cuf1;
      const std::string& many = x < cx_ ? caps_.cub : caps_.cuf;
      if (!one.empty()) horiz[nh++] = {plain(one, n), Piece{}};
      if (!many.empty()) horiz[nh++] = {with_params(many, x < cx_ ? floor_.cub : floor_.cuf, n), Piece{}};
    }
    for (size_t v = 0; v < nv; ++v)
      for (size_t h = 0; h < nh; ++h) way[ways++] = {&vert[v], &horiz[h][0], &horiz[h][1]};
  }
  // Formatting the parameters is most of the cost: the ways are tried from the smallest floor
  // up (then in their order), and once the next cannot come out shorter than the best so far,
  // nor as short and earlier, none of the rest can.
  std::array<size_t, Most> floor{};
  for (size_t i = 0; i < ways; ++i)
    for (const Piece* p : way[i])
      if (p) floor[i] += p->floor;
  size_t best = 0, best_bytes = SIZE_MAX;
  uint32_t tried = 0;
  for (;;) {
    size_t next = Most;
    for (size_t i = 0; i < ways; ++i)
      if (!(tried >> i & 1) && (next == Most || floor[i] < floor[next])) next = i;
    if (next == Most || floor[next] > best_bytes || (floor[next] == best_bytes && next > best)) break;
    tried |= 1u << next;
    size_t bytes = 0;
    for (const Piece* p : way[next])
      if (p) bytes += bytes_of(*p);
    if (bytes < best_bytes || (bytes == best_bytes && next < best)) {
      best = next;
      best_bytes = bytes;
    }
  }
  Motion m;
  for (size_t k = 0; k < 3; ++k)
    if (way[best][k]) m.piece[k] = *way[best][k];
  m.bytes = best_bytes;
  return m;
}

std::string Renderer::motion(int x, int y) const {
  std::string out;
  append(out, plan_motion(x, y));
  return out;
}

void Renderer::move_to(int x, int y) {
  if (x == cx_ && y == cy_) return;
  append(out_, plan_motion(x, y));
  cx_ = x;
  cy_ = y;
}

std::string Renderer::style_change(uint16_t from, uint16_t t) const {
  if (from == t) return {};
  // At most: the reset, bold, reverse, foreground and background.
  std::array<const std::string*, 5> parts{};
  size_t n = 0;
  std::array<std::string, 2> owned;  // short: no allocation
  size_t n_owned = 0;
  uint16_t cur = from;
  const bool reset = cur == No_style || ((cur & Bold) && !(t & Bold)) || ((cur & Rev) && !(t & Rev)) ||
                     ((t & Default) && !(cur & Default));
  if (reset) {
    parts[n++] = &caps_.sgr0;
    cur = Default;
  }
  if ((t & Bold) && !(cur & Bold)) parts[n++] = &caps_.bold;
  if ((t & Rev) && !(cur & Rev)) parts[n++] = &caps_.rev;
  if (!(t & Default)) {
    if ((cur & Default) || (cur & Fg_mask) != (t & Fg_mask))
      owned[n_owned++] = cached(caps_.setaf, t & Fg_mask);
    if ((cur & Default) || (cur & Bg_mask) != (t & Bg_mask))
      owned[n_owned++] = cached(caps_.setab, (t & Bg_mask) >> 4);
  }
  for (size_t i = 0; i < n_owned; ++i) parts[n++] = &owned[i];
  // Foreground, background and the rest in one sequence where every part is a plain SGR.
  std::string merged = "\x1b[";
  bool mergeable = true;
  for (size_t i = 0; i < n && mergeable; ++i) {
    std::string p;
    const std::string s = parts[i] == &caps_.sgr0 ? bare_sgr0(caps_.sgr0) : *parts[i];
    mergeable = sgr_params(s, p);
    if (i) merged += ';';
    merged += p;
  }
  if (mergeable && n > 1) return merged + "m";
  std::string out;
  for (size_t i = 0; i < n; ++i) out += *parts[i];
  return out;
}

void Renderer::set_style(uint16_t t) {
  if (t == style_) return;
  out_ += style_change(style_, t);
  style_ = t;
}

bool Renderer::can_erase(uint16_t t) const {
  // Erasing fills with the current background only where the terminal says so (bce);
  // elsewhere only the terminal's own colours are certain.
  if (t & Rev) return false;
  return caps_.bce || (t & Default);
}

void Renderer::put_cell(int x, int y, const Cell& c) {
  move_to(x, y);
  set_style(style_of_[c.att]);
  out_ += (*glyph_)[c.ch].view();
  shown_[static_cast<size_t>(y * Scr_cols + x)] = want_[static_cast<size_t>(y * Scr_cols + x)];
  if (++cx_ >= cols_) cx_ = cy_ = -1;  // the terminal may wrap now or with the next character
}

void Renderer::draw_range(const Screen_mem& scr, int y, int x, int last) {
  Look* row = &shown_[static_cast<size_t>(y * Scr_cols)];
  const Look* wrow = &want_[static_cast<size_t>(y * Scr_cols)];
  while (x <= last) {
    const Cell& c = scr.at(x, y);
    const Look want = wrow[x];
    if (row[x] == want) {
      ++x;
      continue;
    }
    const uint16_t st = style_of_[c.att];
    if (blank_[c.ch] && can_erase(st)) {
      int n = 0, changed = 0;
      while (x + n < Scr_cols && wrow[x + n] == want) changed += row[x + n++] != want;
      // An erase is one byte at least, and worth it only where it saves more than two: the
      // sequence is looked up only for runs that long.
      std::string erase;
      if (changed > 3) {
        if (x + n == Scr_cols && cols_ == Scr_cols && !caps_.el.empty())
          erase = caps_.el;
        else if (!caps_.ech.empty())
          erase = cached(caps_.ech, n);
      }
      if (!erase.empty() && static_cast<size_t>(changed) > erase.size() + 2) {
        move_to(x, y);
        set_style(st);
        out_ += erase;
        std::fill(row + x, row + x + n, want);
        x += n;
        continue;
      }
    }
    // Unchanged cells just before this one that are cheaper to write again than to skip.
    if (cy_ == y && cx_ >= 0 && cx_ < x && x - cx_ <= Max_overwrite) {
      size_t bytes = 0;
      bool same = true;
      for (int i = cx_; i < x && same; ++i) {
        const Cell& u = scr.at(i, y);
        same = row[i] == wrow[i] && style_of_[u.att] == style_ && style_ != No_style;
        bytes += (*glyph_)[u.ch].n;
      }
      if (same && bytes < plan_motion(x, y).bytes) {
        for (int i = cx_; i < x; ++i) out_ += (*glyph_)[scr.at(i, y).ch].view();
        cx_ = x;
      }
    }
    put_cell(x, y, c);
    ++x;
  }
}

void Renderer::scroll(const Screen_mem& scr) {
  const bool up_ok = !caps_.csr.empty() && (!caps_.ind.empty() || !caps_.indn.empty());
  const bool down_ok = !caps_.csr.empty() && (!caps_.ri.empty() || !caps_.rin.empty());
  if (!up_ok && !down_ok) return;
  const auto want = [&](int y, int x) { return want_[static_cast<size_t>(y * Scr_cols + x)]; };
  const auto shown = [&](int y, int x) { return shown_[static_cast<size_t>(y * Scr_cols + x)]; };
  std::array<int, Scr_rows + 1> d0{};  // prefix sums of the cells that differ in place
  int rows_changed = 0;
  for (int y = 0; y < Scr_rows; ++y) {
    int d = 0;
    if (!row_done(y))
      for (int x = 0; x < Scr_cols; ++x) d += shown(y, x) != want(y, x);
    rows_changed += d > 0;
    d0[y + 1] = d0[y] + d;
  }
  // A cursor moved by a line changes three rows (the status row and the two it leaves and
  // enters); only more can be a scroll worth its sequences.
  if (rows_changed < 4) return;
  std::array<uint64_t, Scr_rows> want_hash{}, shown_hash{};
  for (int y = 0; y < Scr_rows; ++y) {
    uint64_t hw = 14695981039346656037u, hs = hw;
    for (int x = 0; x < Scr_cols; ++x) {
      hw = (hw ^ want(y, x)) * 1099511628211u;
      hs = (hs ^ shown(y, x)) * 1099511628211u;
    }
    want_hash[static_cast<size_t>(y)] = hw;
    shown_hash[static_cast<size_t>(y)] = hs;
  }
  // What a row that scrolling brings in holds: blanks in the current colours where erasing
  // uses them, in the terminal's own colours where the current ones are those, else unknown.
  Look fill = Unknown;
  if (style_ != No_style && !(style_ & Rev) && (caps_.bce || (style_ & Default))) fill = blank_look(style_);
  std::array<int, Scr_rows + 1> fillc{};
  for (int y = 0; y < Scr_rows; ++y) {
    int d = 0;
    for (int x = 0; x < Scr_cols; ++x) d += want(y, x) != fill;
    fillc[y + 1] = fillc[y] + d;
  }
  int best_gain = 0, best_top = 0, best_bot = 0, best_k = 0;
  const std::string csr_bytes = cached(caps_.csr, 0, rows_ - 1);
  for (int k = -Max_shift; k <= Max_shift; ++k) {
    if (k == 0 || (k > 0 && !up_ok) || (k < 0 && !down_ok)) continue;
    // Worth a closer look only where at least two changed rows are found again k rows away.
    int found = 0;
    for (int y = 0; y < Scr_rows; ++y) {
      const int src = y + k;
      found += src >= 0 && src < Scr_rows &&
               want_hash[static_cast<size_t>(y)] != shown_hash[static_cast<size_t>(y)] &&
               want_hash[static_cast<size_t>(y)] == shown_hash[static_cast<size_t>(src)];
    }
    if (found < 2) continue;
    // dk: cells of the new row y that differ from the shown row it would come from.
    std::array<int, Scr_rows + 1> dk{};
    for (int y = 0; y < Scr_rows; ++y) {
      const int src = y + k;
      int d = Scr_cols;
      if (src >= 0 && src < Scr_rows) {
        d = 0;
        for (int x = 0; x < Scr_cols; ++x) d += shown(src, x) != want(y, x);
      }
      dk[y + 1] = dk[y] + d;
    }
    const int a = std::abs(k);
    for (int top = 0; top < Scr_rows; ++top)
      for (int bot = top + a; bot < Scr_rows; ++bot) {
        // Up: rows top..bot-a receive the shown rows a below, bot-a+1..bot come in blank.
        // Down: rows top+a..bot receive the shown rows a above, top..top+a-1 come in blank.
        const int moved_from = k > 0 ? top : top + a;
        const int moved_to = k > 0 ? bot - a : bot;
        const int fill_from = k > 0 ? bot - a + 1 : top;
        const int fill_to = k > 0 ? bot : top + a - 1;
        const int after = dk[moved_to + 1] - dk[moved_from] + fillc[fill_to + 1] - fillc[fill_from];
        const int before = d0[bot + 1] - d0[top];
        const int overhead = (top == top_ && bot == bot_ ? 0 : static_cast<int>(csr_bytes.size())) + 8;
        const int gain = before - after - overhead;
        if (gain > best_gain) {
          best_gain = gain;
          best_top = top;
          best_bot = bot;
          best_k = k;
        }
      }
  }
  if (best_k == 0) return;
  if (best_top != top_ || best_bot != bot_) {
    out_ += cached(caps_.csr, best_top, best_bot);
    top_ = best_top;
    bot_ = best_bot;
    cx_ = cy_ = -1;  // setting the region moves the cursor
  }
  const int a = std::abs(best_k);
  const bool up = best_k > 0;
  // The rows that come in are filled with the current colours where erasing uses them: choose
  // the colours most of their blanks have, when that saves more than it costs.
  const int fill_from = up ? best_bot - a + 1 : best_top, fill_to = up ? best_bot : best_top + a - 1;
  std::map<uint16_t, int> blanks;
  for (int y = fill_from; y <= fill_to; ++y)
    for (int x = 0; x < Scr_cols; ++x) {
      const Cell& c = scr.at(x, y);
      const uint16_t st = style_of_[c.att];
      if (blank_[c.ch] && can_erase(st)) ++blanks[static_cast<uint16_t>(st & Blank_mask)];
    }
  int now = 0;
  if (fill != Unknown)
    for (const auto& [st, n] : blanks)
      if (blank_look(st) == fill) now = n;
  uint16_t best_fill = No_style;
  int best_saving = 0;
  for (const auto& [st, n] : blanks) {
    const int saving = n - now - static_cast<int>(style_change(style_, st).size());
    if (saving > best_saving) {
      best_saving = saving;
      best_fill = st;
    }
  }
  if (best_fill != No_style) {
    set_style(best_fill);
    fill = blank_look(best_fill);
  }
  const std::string& many = up ? caps_.indn : caps_.rin;
  const std::string& one = up ? caps_.ind : caps_.ri;
  const int edge = up ? best_bot : best_top;
  std::string by_many = many.empty() ? std::string() : param(many, a);
  std::string by_one;
  if (!one.empty()) by_one = motion(cx_ >= 0 && cy_ >= 0 ? cx_ : 0, edge) + repeat(one, a);
  if (!by_many.empty() && (by_one.empty() || by_many.size() <= by_one.size())) {
    out_ += by_many;
  } else {
    move_to(cx_ >= 0 && cy_ >= 0 ? cx_ : 0, edge);
    out_ += repeat(one, a);
  }
  // The whole width of the terminal scrolls, what stands beside the screen included.
  const auto shift = [&](auto& cells, int width) {
    const auto row = [&](int y) { return cells.begin() + y * width; };
    if (up) {
      std::copy(row(best_top + a), row(best_bot + 1), row(best_top));
      std::fill(row(best_bot - a + 1), row(best_bot + 1), fill);
    } else {
      std::copy_backward(row(best_top), row(best_bot - a + 1), row(best_bot + 1));
      std::fill(row(best_top), row(best_top + a), fill);
    }
  };
  shift(shown_, Scr_cols);
  shift(side_shown_, Side_cols);
  // The rows that came in are filled to the terminal's right edge: right of the screen the
  // terminal's own blanks are put back.
  if (cols_ > Scr_cols && fill != blank_look(Default)) {
    for (int y = fill_from; y <= fill_to; ++y) {
      const auto side_row = side_shown_.begin() + y * Side_cols;
      if (caps_.el.empty()) {
        std::fill(side_row, side_row + Side_cols, Unknown);
        continue;
      }
      move_to(Scr_cols, y);
      set_style(Default);
      out_ += caps_.el;
      std::fill(side_row, side_row + Side_cols, blank_look(Default));
    }
  }
}

void Renderer::draw_side(const Screen_mem& scr) {
  if (cols_ < Scr_cols + Side_cols) return;
  // While the side area is not shown the terminal's own blanks stand there, as a clear leaves them.
  const Cell blank{' ', Att_blank};
  for (int y = 0; y < Scr_rows; ++y)
    for (int x = 0; x < Side_cols; ++x) {
      const size_t i = static_cast<size_t>(y * Side_cols + x);
      const Cell& c = scr.side_shown ? scr.side[i] : blank;
      const uint16_t st = scr.side_shown ? style_of_[c.att] : Default;
      const Look want = static_cast<Look>((*canon_)[c.ch]) << 16 | (blank_[c.ch] ? st & Blank_mask : st);
      if (side_shown_[i] == want) continue;
      move_to(Scr_cols + x, y);
      set_style(st);
      out_ += (*glyph_)[c.ch].view();
      side_shown_[i] = want;
      if (++cx_ >= cols_) cx_ = cy_ = -1;
    }
}

const std::string& Renderer::frame(const Screen_mem& scr) {
  out_.clear();
  // A cell's look depends on the cell alone: it is made again only for the rows that changed.
  static_assert(sizeof(Cell) == 2);
  for (int y = 0; y < Scr_rows; ++y) {
    const size_t at = static_cast<size_t>(y * Scr_cols);
    if (want_made_ && std::memcmp(&scr.cells[at], &made_from_[at], Scr_cols * sizeof(Cell)) == 0) continue;
    for (size_t i = at; i < at + Scr_cols; ++i) want_[i] = look(scr.cells[i]);
    std::memcpy(&made_from_[at], &scr.cells[at], Scr_cols * sizeof(Cell));
  }
  want_made_ = true;
  if (!cleared_)
    clear_all();
  else
    scroll(scr);
  // The changed cells in groups close enough to draw as one, in the order that costs least in
  // motions and colour changes (when there are few; a repaint goes row by row).
  std::vector<Group>& groups = groups_;
  groups.clear();
  for (int y = 0; y < Scr_rows; ++y) {
    if (row_done(y)) continue;
    const Look* row = &shown_[static_cast<size_t>(y * Scr_cols)];
    const Look* wrow = &want_[static_cast<size_t>(y * Scr_cols)];
    for (int x = 0; x < Scr_cols; ++x) {
      if (row[x] == wrow[x]) continue;
      if (!groups.empty() && groups.back().y == y && x - groups.back().x1 <= Max_overwrite)
        groups.back().x1 = x;
      else
        groups.push_back({y, x, x});
    }
  }
  constexpr size_t Max_ordered = 12;
  if (groups.size() > Max_ordered) {
    for (const Group& g : groups) draw_range(scr, g.y, g.x0, g.x1);
  } else {
    while (!groups.empty()) {
      size_t best = 0, best_cost = SIZE_MAX;
      for (size_t i = 0; i < groups.size(); ++i) {
        const Cell& c = scr.at(groups[i].x0, groups[i].y);
        const uint16_t st = style_of_[c.att];
        const size_t cost = plan_motion(groups[i].x0, groups[i].y).bytes +
                            (st == style_ ? 0 : style_change(style_, st).size());
        if (cost < best_cost) {
          best_cost = cost;
          best = i;
        }
      }
      draw_range(scr, groups[best].y, groups[best].x0, groups[best].x1);
      groups.erase(groups.begin() + static_cast<ptrdiff_t>(best));
    }
  }
  draw_side(scr);
  const int want_cursor = scr.cur_visible && Screen_mem::inside(scr.cur_x, scr.cur_y) ? 1 : 0;
  if (want_cursor) move_to(scr.cur_x, scr.cur_y);
  if (want_cursor != cursor_on_) {
    out_ += want_cursor ? caps_.cnorm : caps_.civis;
    cursor_on_ = want_cursor;
  }
  return out_;
}

std::string Renderer::notice() {
  constexpr std::string_view Long = "Please make the terminal at least 80 x 25";
  constexpr std::string_view Short = "80 x 25 needed";
  invalidate();
  std::string_view text = static_cast<int>(Long.size()) <= cols_ ? Long : Short;
  if (static_cast<int>(text.size()) > cols_) text = text.substr(0, static_cast<size_t>(std::max(cols_, 0)));
  std::string s = caps_.sgr0 + caps_.clear;
  s += cached(caps_.cup, rows_ / 2, (cols_ - static_cast<int>(text.size())) / 2);
  s += text;
  s += caps_.civis;
  return s;
}

}  // namespace bt
