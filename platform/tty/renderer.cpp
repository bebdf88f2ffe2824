// The renderer: a model of the terminal's cells, cursor, colours and scroll region, and the
// cheapest bytes from what it shows to what screen memory holds.
#include "platform/tty/renderer.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/kit/glyphs.h"
#include "platform/tty/colour_choice.h"
#include "platform/tty/scroll_choice.h"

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
      utf8_(utf8),
      glyph_(&glyph_bytes(utf8)),
      canon_(&first_alike(utf8)) {
  static_assert(Blank_mask == static_cast<uint16_t>(~(Fg_mask | Bold)));
  if (caps_.sgr0.empty()) caps_.sgr0 = "\x1b[m";
  for (size_t b = 0; b < 256; ++b) {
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
  first_ = first_shown_row(rows);
  n_rows_ = Scr_rows - first_;
  want_made_ = false;
  invalidate();
}

void Renderer::invalidate() {
  static_assert(Unknown == 0xFFFFFFFFu, "filled byte by byte");
  std::memset(shown_.data(), 0xFF, sizeof shown_);
  std::memset(side_shown_.data(), 0xFF, sizeof side_shown_);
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

Renderer::Look Renderer::text_look(const Cell& c) const {
  const bool tail = c.text == Text_tail;
  if (!utf8_) return look(Cell{static_cast<uint8_t>(tail ? ' ' : '?'), c.att, 0});
  return static_cast<Look>(tail ? 0xFFFFu : 0x100u + c.text) << 16 | style_of_[c.att];
}

Renderer::Look Renderer::blank_look(uint16_t style) const {
  return static_cast<Look>((*canon_)[' ']) << 16 | (style & Blank_mask);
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

void Renderer::change_style(uint16_t t) {
  Style_step& step = style_steps_[(static_cast<size_t>(style_) * 31 + t) % style_steps_.size()];
  if (step.from != style_ || step.to != t) step = {style_, t, style_change(style_, t)};
  out_ += step.bytes;
  style_ = t;
}

bool Renderer::can_erase(uint16_t t) const {
  // Erasing fills with the current background only where the terminal says so (bce);
  // elsewhere only the terminal's own colours are certain.
  if (t & Rev) return false;
  return caps_.bce || (t & Default);
}

Renderer::Look Renderer::scroll_fill() const {
  // What a row that scrolling brings in holds: blanks in the current colours where erasing
  // uses them, in the terminal's own colours where the current ones are those, else unknown.
  if (style_ != No_style && !(style_ & Rev) && (caps_.bce || (style_ & Default))) return blank_look(style_);
  return Unknown;
}

uint16_t Renderer::fill_style(const Screen_mem& scr, int from, int to, Look fill) const {
  // The rows that come in are filled with the current colours where erasing uses them: the
  // colours most of their blanks have, when that saves more than it costs.
  std::map<uint16_t, int> blanks;
  for (int y = from; y <= to; ++y)
    for (int x = 0; x < Scr_cols; ++x) {
      const Cell& c = scr.at(x, y);
      const uint16_t st = style_of_[c.att];
      if (!c.text && blank_[c.ch] && can_erase(st)) ++blanks[static_cast<uint16_t>(st & Blank_mask)];
    }
  int now = 0;
  if (fill != Unknown)
    for (const auto& [st, n] : blanks)
      if (blank_look(st) == fill) now = n;
  uint16_t best = No_style;
  int best_saving = 0;
  for (const auto& [st, n] : blanks) {
    const int saving = n - now - static_cast<int>(style_change(style_, st).size());
    if (saving > best_saving) {
      best_saving = saving;
      best = st;
    }
  }
  return best;
}

void Renderer::emit_scroll(int top, int bot, int shift, Look fill) {
  const int a = std::abs(shift);
  const bool up = shift > 0;
  const std::string& many = up ? caps_.indn : caps_.rin;
  const std::string& one = up ? caps_.ind : caps_.ri;
  const int edge = up ? bot : top;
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
  const auto shift_rows = [&](auto& cells, int width) {
    const auto row = [&](int y) { return cells.begin() + y * width; };
    if (up) {
      std::copy(row(top + a), row(bot + 1), row(top));
      std::fill(row(bot - a + 1), row(bot + 1), fill);
    } else {
      std::copy_backward(row(top), row(bot - a + 1), row(bot + 1));
      std::fill(row(top), row(top + a), fill);
    }
  };
  shift_rows(shown_, Scr_cols);
  shift_rows(side_shown_, Side_cols);
  // The rows that came in are filled to the terminal's right edge: right of the screen the
  // terminal's own blanks are put back.
  if (cols_ > Scr_cols && fill != blank_look(Default)) {
    const int fill_from = up ? bot - a + 1 : top, fill_to = up ? bot : top + a - 1;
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

void Renderer::scroll(const Screen_mem& scr) {
  Scroll_view v;
  v.up_ok = !caps_.csr.empty() && (!caps_.ind.empty() || !caps_.indn.empty());
  v.down_ok = !caps_.csr.empty() && (!caps_.ri.empty() || !caps_.rin.empty());
  if (!v.up_ok && !v.down_ok) return;
  v.shown = shown_.data();
  v.want = want_.data();
  v.fill = scroll_fill();
  v.top = top_;
  v.bot = bot_;
  v.rows = n_rows_;
  v.csr_bytes = cached(caps_.csr, 0, rows_ - 1).size();
  const Scroll_choice c = choose_scroll(v);
  if (c.shift == 0) return;
  if (c.top != top_ || c.bot != bot_) {
    out_ += cached(caps_.csr, c.top, c.bot);
    top_ = c.top;
    bot_ = c.bot;
    cx_ = cy_ = -1;  // setting the region moves the cursor
  }
  const int a = std::abs(c.shift);
  Look fill = v.fill;
  const uint16_t st =
      c.shift > 0 ? fill_style(scr, c.bot - a + 1, c.bot, fill) : fill_style(scr, c.top, c.top + a - 1, fill);
  if (st != No_style) {
    set_style(st);
    fill = blank_look(st);
  }
  emit_scroll(c.top, c.bot, c.shift, fill);
}

void Renderer::draw_side(const Screen_mem& scr) {
  if (cols_ < Scr_cols + Side_cols) return;
  // While the side area is not shown the terminal's own blanks stand there, as a clear leaves them.
  const Cell blank{' ', Att_blank};
  // Its rows move up with the screen's on a terminal of 24 rows.
  for (int y = 0; y < n_rows_; ++y)
    for (int x = 0; x < Side_cols; ++x) {
      const size_t i = static_cast<size_t>(y * Side_cols + x);
      const Cell& c = scr.side_shown ? scr.side[i + static_cast<size_t>(first_ * Side_cols)] : blank;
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

std::string Renderer::notice() {
  constexpr std::string_view Long = "Please make the terminal at least 80 x 24";
  constexpr std::string_view Short = "80 x 24 needed";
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
