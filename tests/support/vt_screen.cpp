// The terminal model: C0 controls, ESC M, ESC = and >, ESC ( B, and the CSI sequences for
// motion, erasing, scrolling, the scroll region, SGR and the private modes.
#include "tests/support/vt_screen.h"

#include <locale.h>
#include <wchar.h>

#include <algorithm>
#include <cstdio>

#include "platform/kit/text_cells.h"
#include "tests/support/golden.h"

namespace bt::test {

// Models a terminal so that tests can see what a stream of output bytes would leave on the screen.
// Bytes enter through feed, whose state machine decodes UTF-8 and escape sequences and passes them
// on: characters to put, control sequences to csi, and colours from there to sgr. These share the
// cursor, the pen, the scroll region and the pending wrap. Input the model does not know is
// recorded in errors instead of stopping it, so a test has to look there as well as at the cells.
Vt_screen::Vt_screen(int cols, int rows, bool bce)
    : bot(rows - 1),
      cols_(cols),
      rows_(rows),
      bce_(bce),
      main_(static_cast<size_t>(cols * rows)),
      alt_(static_cast<size_t>(cols * rows)) {}

void Vt_screen::error(const std::string& what) {
  // Capped so that a badly broken stream does not fill the list; the first 20 are the ones kept.
  if (errors.size() < 20) errors.push_back(what);
}

Vt_cell Vt_screen::blank() const {
  Vt_cell c;
  // With bce_ set, an erased cell takes the pen's background colour; without it, the default one.
  if (bce_) c.bg = pen_.bg;
  return c;
}

void Vt_screen::scribble(unsigned seed) {
  for (size_t i = 0; i < cur().size(); ++i) {
    // A fixed generator, so the same seed gives the same mess. The characters run from '!' to 'z'
    // (33 + 0 to 33 + 89), so no cell is left blank and whatever a program fails to draw over
    // shows up.
    seed = seed * 1103515245u + 12345u;
    cur()[i] = Vt_cell{static_cast<char32_t>('!' + (seed >> 16) % 90),
                       static_cast<int>((seed >> 8) % 8),
                       static_cast<int>((seed >> 12) % 8),
                       (seed & 1) != 0,
                       false,
                       {}};
  }
  cx = static_cast<int>(seed % static_cast<unsigned>(cols_));
  cy = static_cast<int>((seed >> 7) % static_cast<unsigned>(rows_));
  // The pen is left coloured too, which exposes output that counts on default colours without
  // setting them.
  pen_ = Vt_cell{U' ', 2, 5, true, false, {}};
}

namespace {
int char_width(char32_t c) {
  // Made once and kept. wcwidth answers according to the thread's locale, so a UTF-8 one is put in
  // place for the call and the former one restored, whatever locale the test runs in.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  const locale_t old = uselocale(utf8 ? utf8 : LC_GLOBAL_LOCALE);
  const int w = wcwidth(static_cast<wchar_t>(c));
  uselocale(old);
  return w;
}
}  // namespace

// A wide character of which one cell is written over or erased is gone from both.
void Vt_screen::split_wide(int x, int y) {
  // Lets callers pass a column just past the edge without checking it first.
  if (x < 0 || x >= cols_) return;
  auto at = [&](int i) -> Vt_cell& { return cur()[static_cast<size_t>(y * cols_ + i)]; };
  if (at(x).ch == Vt_wide_tail && x > 0)
    at(x - 1) = blank();
  else if (x + 1 < cols_ && at(x + 1).ch == Vt_wide_tail)
    at(x + 1) = blank();
}

void Vt_screen::erase(int x0, int y0, int x1, int y1) {
  for (int y = y0; y <= y1; ++y) {
    // The range runs in reading order, as a terminal erases: from (5, 2) to (3, 4) on 80 columns
    // it takes columns 5 to 79 of row 2, all of row 3 and columns 0 to 3 of row 4.
    const int from = y == y0 ? x0 : 0, to = y == y1 ? x1 : cols_ - 1;
    // Just the two ends can cut a wide character in half; one that lies inside the range loses
    // both cells anyway.
    split_wide(from, y);
    split_wide(to, y);
    for (int x = from; x <= to; ++x) cur()[static_cast<size_t>(y * cols_ + x)] = blank();
  }
}

void Vt_screen::join(char32_t mark) {
  // The mark belongs to the character written last. That is left of the cursor, except after a
  // write to the last column, where the cursor has stayed on it.
  int x = wrap_pending_ ? cx : cx - 1;
  if (x < 0) return error("a combining mark without a character");
  Vt_cell* c = &cur()[static_cast<size_t>(cy * cols_ + x)];
  // Marks are kept on the first cell of a wide character, where vt_chars reads them.
  if (c->ch == Vt_wide_tail && x > 0) c = &cur()[static_cast<size_t>(cy * cols_ + x - 1)];
  c->marks += mark;
}

void Vt_screen::scroll_up(int n) {
  for (int i = 0; i < n; ++i) {
    auto row = [&](int y) { return cur().begin() + y * cols_; };
    // With top 0 and bot 23, rows 1 to 23 move to 0 to 22 and row 23 is erased. Copying forwards
    // is right, as the rows move towards the start of the buffer.
    std::copy(row(top + 1), row(bot + 1), row(top));
    erase(0, bot, cols_ - 1, bot);
  }
}

void Vt_screen::scroll_down(int n) {
  for (int i = 0; i < n; ++i) {
    auto row = [&](int y) { return cur().begin() + y * cols_; };
    // The rows move towards the end here, so the copy starts from the last cell; a forward copy
    // would overwrite rows before they were read.
    std::copy_backward(row(top), row(bot), row(bot + 1));
    erase(0, top, cols_ - 1, top);
  }
}

void Vt_screen::line_feed() {
  wrap_pending_ = false;
  // The region scrolls when the cursor is on its bottom line. Below the region the cursor moves
  // down, and on the last row of the screen it stays.
  if (cy == bot)
    scroll_up(1);
  else if (cy < rows_ - 1)
    ++cy;
}

void Vt_screen::reverse_index() {
  wrap_pending_ = false;
  if (cy == top)
    scroll_down(1);
  else if (cy > 0)
    --cy;
}

void Vt_screen::put(char32_t c) {
  // ASCII is taken as one cell without asking the locale; control bytes have been dealt with in
  // feed.
  const int w = c < 0x80 ? 1 : char_width(c);
  if (w == 0) return join(c);
  // After the report the character is still stored, as one cell wide.
  if (w < 0) error("a character no terminal shows: " + std::to_string(static_cast<unsigned>(c)));
  // The wrap put off by the last character happens now, before this one is written. A wide
  // character with one column left wraps too, but is reported, because programs are expected not
  // to rely on that.
  if (wrap_pending_ || (w == 2 && cx == cols_ - 1)) {
    if (!wrap_pending_) error("a wide character at the last column");
    cx = 0;
    line_feed();
  }
  // Both cells about to be written may hold halves of older wide characters, whose other halves
  // must be blanked.
  split_wide(cx, cy);
  if (w == 2) split_wide(cx + 1, cy);
  Vt_cell cell = pen_;
  cell.ch = c;
  cell.marks.clear();
  cur()[static_cast<size_t>(cy * cols_ + cx)] = cell;
  if (w == 2) {
    cell.ch = Vt_wide_tail;
    cur()[static_cast<size_t>(cy * cols_ + cx + 1)] = cell;
  }
  // On 80 columns a narrow character at 79 or a wide one at 78 fills the row. The cursor then
  // stays at 79 with the wrap pending, so a full last row does not scroll the screen until another
  // character follows.
  if (cx + (w == 2 ? 1 : 0) >= cols_ - 1) {
    cx = cols_ - 1;
    wrap_pending_ = true;
  } else {
    cx += w == 2 ? 2 : 1;
  }
}

void Vt_screen::sgr(const std::vector<int>& p) {
  // A sequence without parameters means a reset, the same as a single 0.
  const std::vector<int> ps = p.empty() ? std::vector<int>{0} : p;
  for (size_t i = 0; i < ps.size(); ++i) {
    // An omitted parameter arrives as -1 and counts as 0.
    const int n = ps[i] < 0 ? 0 : ps[i];
    if (n == 0) {
      pen_ = Vt_cell{};
    } else if (n == 1) {
      pen_.bold = true;
    } else if (n == 7) {
      pen_.rev = true;
    } else if (n >= 30 && n <= 37) {
      pen_.fg = n - 30;
    } else if (n >= 40 && n <= 47) {
      pen_.bg = n - 40;
    } else if (n >= 90 && n <= 97) {
      // Bright colours are numbered 8 to 15: 90 gives 8 and 97 gives 15.
      pen_.fg = n - 90 + 8;
    } else if (n >= 100 && n <= 107) {
      pen_.bg = n - 100 + 8;
    } else if (n == 39) {
      pen_.fg = -1;
    } else if (n == 49) {
      pen_.bg = -1;
    } else if ((n == 38 || n == 48) && i + 2 < ps.size() && ps[i + 1] == 5) {
      (n == 38 ? pen_.fg : pen_.bg) = ps[i + 2];
      // Steps over the 5 and the colour number: in 38;5;12 the foreground becomes 12, and neither
      // is read as an attribute of its own.
      i += 2;
    } else {
      error("SGR " + std::to_string(n));
    }
  }
}

void Vt_screen::csi(char priv, const std::vector<int>& p, char final) {
  // Omitted, missing and zero parameters all give the default, so a motion by 0 moves by 1.
  auto arg = [&](size_t i, int def) { return i < p.size() && p[i] > 0 ? p[i] : def; };
  if (priv == '?') {
    for (int mode : p) {
      const bool on = final == 'h';
      if (final != 'h' && final != 'l' && final != 'c') {
        error(std::string("CSI ? ") + final);
      } else if (final == 'c') {
        // the Linux console's cursor shape
      } else if (mode == 1049) {
        // Acts on a real change only: asking again for the alternate screen neither erases it nor
        // overwrites the saved cursor position.
        if (on && !alternate) {
          saved_x_ = cx;
          saved_y_ = cy;
          alternate = true;
          erase(0, 0, cols_ - 1, rows_ - 1);
        } else if (!on && alternate) {
          alternate = false;
          cx = saved_x_;
          cy = saved_y_;
        }
      } else if (mode == 25) {
        cursor_visible = on;
      } else if (mode == 1) {
        keypad = on;
      } else if (mode == 12) {
        // cursor blinking
      } else {
        error("private mode " + std::to_string(mode));
      }
    }
    return;
  }
  if (priv != 0) {
    error(std::string("CSI ") + priv);
    return;
  }
  // Moving or erasing cancels a pending wrap. A colour change must not, since it often comes
  // between the character in the last column and the one that should start the next line.
  if (final != 'm' && final != 't' && final != 'h') wrap_pending_ = false;
  switch (final) {
    case 'H':
      // Parameters count from 1 and are cut to the screen: 30;5 on 24 rows and 80 columns puts the
      // cursor at row 23, column 4, counted from 0.
      cy = std::min(arg(0, 1), rows_) - 1;
      cx = std::min(arg(1, 1), cols_) - 1;
      break;
    // A cursor at or below the top margin stops at the margin; one already above it can go on to
    // row 0. The next case mirrors this at the bottom.
    case 'A': cy = std::max(cy - arg(0, 1), cy >= top ? top : 0); break;
    case 'B': cy = std::min(cy + arg(0, 1), cy <= bot ? bot : rows_ - 1); break;
    case 'C': cx = std::min(cx + arg(0, 1), cols_ - 1); break;
    case 'D': cx = std::max(cx - arg(0, 1), 0); break;
    case 'G': cx = std::min(arg(0, 1), cols_) - 1; break;
    case 'd': cy = std::min(arg(0, 1), rows_) - 1; break;
    case 'J':
      if (arg(0, 0) == 0)
        erase(cx, cy, cols_ - 1, rows_ - 1);
      else if (arg(0, 0) == 2)
        erase(0, 0, cols_ - 1, rows_ - 1);
      else
        error("ED " + std::to_string(arg(0, 0)));
      break;
    case 'K':
      if (arg(0, 0) != 0) error("EL " + std::to_string(arg(0, 0)));
      erase(cx, cy, cols_ - 1, cy);
      break;
    // Erases in place and does not move the cursor: 5 cells from column 78 of 80 end at column 79.
    case 'X': erase(cx, cy, std::min(cols_ - 1, cx + arg(0, 1) - 1), cy); break;
    case 'S': scroll_up(arg(0, 1)); break;
    case 'T': scroll_down(arg(0, 1)); break;
    case 'r':
      top = arg(0, 1) - 1;
      bot = std::min(arg(1, rows_), rows_) - 1;
      // A region needs at least two lines; anything less is reported and the whole screen used
      // instead, which keeps top below bot for the scrolling functions.
      if (top >= bot) {
        error("bad scroll region");
        top = 0;
        bot = rows_ - 1;
      }
      cx = cy = 0;
      break;
    case 'm': sgr(p); break;
    case 't': break;  // window title stack
    case 'h':
    case 'l':
      if (p.size() != 1 || p[0] != 34) error(std::string("mode ") + final);  // 34: cursor shape
      break;
    default: error(std::string("CSI ") + final);
  }
}

void Vt_screen::feed(std::string_view bytes) {
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    // The state outlives the call, so a character or sequence may be split between two calls at
    // any byte.
    switch (st_) {
      case St::ground:
        if (u_need_ > 0) {
          if ((b & 0xC0) != 0x80) {
            error("broken UTF-8");
            // The unfinished character is dropped and this byte is then handled below as a fresh
            // one, so an escape sequence after broken text still works.
            u_need_ = 0;
          } else {
            // Adds six bits per byte: E2 94 80 starts with 2, becomes 0x94 and then 0x2500, the
            // horizontal box line.
            u_ = (u_ << 6) | (b & 0x3F);
            if (--u_need_ == 0) put(u_);
            continue;
          }
        }
        if (b == 0x1B) {
          st_ = St::esc;
        } else if (b == '\r') {
          cx = 0;
          wrap_pending_ = false;
        } else if (b == '\n') {
          line_feed();
        } else if (b == '\b') {
          wrap_pending_ = false;
          if (cx > 0) --cx;
        } else if (b == 0x07 || b == 0x0F) {
          // bell; shift-in to the character set in use
        } else if (b < 0x20 || b == 0x7F) {
          error("control " + std::to_string(b));
        } else if (b < 0x80) {
          put(b);
        } else if (b >= 0xC2 && b <= 0xF4) {
          // The first byte tells how many follow and keeps its low bits as the start of the value.
          // Continuation bytes that come without one, and bytes that cannot start a character, end
          // in the error below.
          u_need_ = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
          u_ = b & (b < 0xE0 ? 0x1F : b < 0xF0 ? 0x0F : 0x07);
        } else {
          error("byte " + std::to_string(b));
        }
        break;
      case St::esc:
        // Set first, as most sequences here end with this byte; the two that go on choose their
        // own state below.
        st_ = St::ground;
        if (b == '[') {
          seq_.clear();
          st_ = St::csi;
        } else if (b == 'M') {
          reverse_index();
        } else if (b == '=' || b == '>') {
          keypad = b == '=';
        } else if (b == '(') {
          st_ = St::esc_charset;
        } else {
          error(std::string("ESC ") + static_cast<char>(b));
        }
        break;
      case St::esc_charset:
        if (b != 'B') error("character set");
        st_ = St::ground;
        break;
      case St::csi:
        // A byte in this range ends the sequence; everything before it was collected in seq_
        // unread.
        if (b >= 0x40 && b <= 0x7E) {
          st_ = St::ground;
          char priv = 0;
          std::string body = seq_;
          if (!body.empty() && (body[0] == '?' || body[0] == '>' || body[0] == '<' || body[0] == '=')) {
            priv = body[0];
            body.erase(0, 1);
          }
          std::vector<int> p;
          if (!body.empty()) {
            // -1 marks a parameter left out, so that csi can put its default there: ";5" gives -1
            // and 5, while an empty body gives no parameters at all.
            int v = -1;
            for (const char c : body) {
              if (c == ';') {
                p.push_back(v);
                v = -1;
              } else if (c >= '0' && c <= '9') {
                v = (v < 0 ? 0 : v * 10) + (c - '0');
              } else {
                error("CSI parameter " + body);
              }
            }
            p.push_back(v);
          }
          csi(priv, p, static_cast<char>(b));
        } else {
          seq_.push_back(static_cast<char>(b));
        }
        break;
    }
  }
}

std::string vt_chars(const Vt_screen& vt) {
  std::string out;
  for (int y = 0; y < vt.rows(); ++y) {
    for (int x = 0; x < vt.cols(); ++x) {
      const Vt_cell& c = vt.at(x, y);
      std::u32string text;
      switch (c.ch) {
        // Adds nothing, as the wide character before it already stands for both cells. The box
        // characters below get the same letters as in screen_chars, so the two texts can be
        // compared.
        case Vt_wide_tail: break;
        case U'\u2500': text = U"-"; break;
        case U'\u2502': text = U"|"; break;
        case U'\u250C':
        case U'\u2510':
        case U'\u2514':
        case U'\u2518': text = U"+"; break;
        default: text = c.ch + c.marks;
      }
      for (const char32_t ch : text) out += utf8_encode(ch);
    }
    out += '\n';
  }
  return out;
}

std::string vt_atts(const Vt_screen& vt) {
  // Terminal colour number to PC colour: terminals count red as 1, the PC blue.
  constexpr int Pc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  std::string out;
  for (int y = 0; y < vt.rows(); ++y) {
    for (int x = 0; x < vt.cols(); ++x) {
      const Vt_cell& c = vt.at(x, y);
      // Default colours count as grey on black, 0x07. Bright yellow (11) on blue (4) becomes 6 | 8
      // = 14 on 1, the attribute 0x1E, for which att_letter gives 'b'.
      const int fg = c.fg < 0 ? 7 : Pc[c.fg & 7] | (c.fg & 8), bg = c.bg < 0 ? 0 : Pc[c.bg & 7] | (c.bg & 8);
      out += att_letter(static_cast<uint8_t>(bg << 4 | fg));
    }
    out += '\n';
  }
  return out;
}

}  // namespace bt::test
