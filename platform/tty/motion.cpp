// Cursor motion planning for the renderer: every way the terminal's capabilities offer from
// where the cursor is to where it must go, and the one that takes the fewest bytes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/tty/renderer.h"

namespace bt {

// The ways there, in the order of preference: of the shortest, the first is taken. Each is up to
// three pieces: the vertical part, then the horizontal part (one or two pieces). Ways point into
// the pieces, so a Ways is filled where it stays.
struct Renderer::Ways {
  static constexpr size_t Most = 2 + 3 * 4;
  Piece cup, home;
  std::array<Piece, 3> vert{};
  size_t nv = 0;
  std::array<std::array<Piece, 2>, 4> horiz{};
  size_t nh = 0;
  std::array<std::array<const Piece*, 3>, Most> way{};
  size_t n = 0;
};

bool Renderer::vertical_ok(int from, int to) const {
  // Relative moves stop at a margin of the scroll region, and a line feed there scrolls: they
  // are used only between rows on the same side of the margins.
  if (top_ < 0) return false;
  auto zone = [&](int y) { return y < top_ ? 0 : y <= bot_ ? 1 : 2; };
  return zone(from) == zone(to);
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

void Renderer::vertical_ways(int y, Ways& w) const {
  if (y == cy_) {
    w.vert[w.nv++] = {};
    return;
  }
  if (!caps_.vpa.empty()) w.vert[w.nv++] = with_params(caps_.vpa, floor_.vpa, y);
  if (vertical_ok(cy_, y)) {
    const int n = std::abs(y - cy_);
    const std::string& one = y < cy_ ? caps_.cuu1 : caps_.cud1;
    const std::string& many = y < cy_ ? caps_.cuu : caps_.cud;
    if (!one.empty()) w.vert[w.nv++] = plain(one, n);
    if (!many.empty()) w.vert[w.nv++] = with_params(many, y < cy_ ? floor_.cuu : floor_.cud, n);
  }
}

void Renderer::horizontal_ways(int x, Ways& w) const {
  if (x == cx_) {
    w.horiz[w.nh++] = {};
    return;
  }
  if (!caps_.hpa.empty()) w.horiz[w.nh++] = {with_params(caps_.hpa, floor_.hpa, x), Piece{}};
  if (!caps_.cr.empty()) {
    if (x == 0)
      w.horiz[w.nh++] = {plain(caps_.cr, 1), Piece{}};
    else if (!caps_.cuf.empty())
      w.horiz[w.nh++] = {plain(caps_.cr, 1), with_params(caps_.cuf, floor_.cuf, x)};
  }
  const int n = std::abs(x - cx_);
  const std::string& one = x < cx_ ? caps_.cub1 : caps_.cuf1;
  const std::string& many = x < cx_ ? caps_.cub : caps_.cuf;
  if (!one.empty()) w.horiz[w.nh++] = {plain(one, n), Piece{}};
  if (!many.empty()) w.horiz[w.nh++] = {with_params(many, x < cx_ ? floor_.cub : floor_.cuf, n), Piece{}};
}

void Renderer::gather_ways(int x, int y, Ways& w) const {
  w.cup = with_params(caps_.cup, floor_.cup, y, x);
  w.home = plain(caps_.home, 1);
  w.way[w.n++] = {&w.cup, nullptr, nullptr};
  if (x == 0 && y == 0 && !caps_.home.empty()) w.way[w.n++] = {&w.home, nullptr, nullptr};
  if (cx_ < 0 || cy_ < 0) return;  // only absolute motions from an unknown place
  vertical_ways(y, w);
  horizontal_ways(x, w);
  for (size_t v = 0; v < w.nv; ++v)
    for (size_t h = 0; h < w.nh; ++h) w.way[w.n++] = {&w.vert[v], &w.horiz[h][0], &w.horiz[h][1]};
}

Renderer::Motion Renderer::cheapest(const Ways& w) const {
  // Formatting the parameters is most of the cost: the ways are tried from the smallest floor
  // up (then in their order), and once the next cannot come out shorter than the best so far,
  // nor as short and earlier, none of the rest can.
  constexpr size_t Most = Ways::Most;
  std::array<size_t, Most> floor{};
  for (size_t i = 0; i < w.n; ++i)
    for (const Piece* p : w.way[i])
      if (p) floor[i] += p->floor;
  size_t best = 0, best_bytes = SIZE_MAX;
  uint32_t tried = 0;
  for (;;) {
    size_t next = Most;
    for (size_t i = 0; i < w.n; ++i)
      if (!(tried >> i & 1) && (next == Most || floor[i] < floor[next])) next = i;
    if (next == Most || floor[next] > best_bytes || (floor[next] == best_bytes && next > best)) break;
    tried |= 1u << next;
    size_t bytes = 0;
    for (const Piece* p : w.way[next])
      if (p) bytes += bytes_of(*p);
    if (bytes < best_bytes || (bytes == best_bytes && next < best)) {
      best = next;
      best_bytes = bytes;
    }
  }
  Motion m;
  for (size_t k = 0; k < 3; ++k)
    if (w.way[best][k]) m.piece[k] = *w.way[best][k];
  m.bytes = best_bytes;
  return m;
}

Renderer::Motion Renderer::plan_motion(int x, int y) const {
  if (x == cx_ && y == cy_) return {};
  Ways w;
  gather_ways(x, y, w);
  return cheapest(w);
}

std::string Renderer::motion(int x, int y) const {
  std::string out;
  append(out, plan_motion(x, y));
  return out;
}

void Renderer::move_away(int x, int y) {
  append(out_, plan_motion(x, y));
  cx_ = x;
  cy_ = y;
}

}  // namespace bt
