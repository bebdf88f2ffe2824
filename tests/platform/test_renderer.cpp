// The renderer's output replayed through a model terminal must show what screen memory holds,
// whatever the diff chose; and the bytes it spends on the common keys stay near what must change.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/kit/glyphs.h"
#include "platform/kit/keys.h"
#include "platform/kit/text_cells.h"
#include "platform/tty/colour_choice.h"
#include "platform/tty/renderer.h"
#include "platform/tty/terminfo.h"
#include "tests/support/golden.h"
#include "tests/support/vt_screen.h"

namespace bt::test {
namespace {

Term_caps caps_for(const char* term) {
  Term_caps caps;
  EXPECT_EQ(load_caps(term, {}, caps), Caps_error::none) << term;
  return caps;
}

// PC colour number to terminal colour number: the PC counts blue as 1, terminals red.
int terminal_colour(int pc) {
  constexpr int Map[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return Map[pc & 7] | (pc & 8);
}

// What a cell of screen memory must look like on the terminal.
Vt_cell expected(const Cell& c, Colour_mode mode, bool utf8) {
  Vt_cell v;
  v.ch = utf8 ? cp437_glyph(c.ch)
              : static_cast<char32_t>(static_cast<unsigned char>(glyph_bytes(false)[c.ch].b[0]));
  if (c.text == Text_tail) {
    v.ch = utf8 ? Vt_wide_tail : U' ';
  } else if (c.text && !utf8) {
    v.ch = U'?';
  } else if (c.text) {
    // The text's characters: the first in the cell, the marks joined to it.
    const std::string& t = cell_text(c.text).bytes;
    std::u32string chars;
    for (size_t i = 0; i < t.size();) {
      char32_t cp;
      i += std::max<size_t>(1, utf8_decode(t, i, cp));
      chars += cp;
    }
    v.ch = chars[0];
    v.marks = chars.substr(1);
  }
  const int fg = c.att & 15, bg = c.att >> 4;
  switch (mode) {
    case Colour_mode::sixteen:
      v.fg = terminal_colour(fg);
      v.bg = terminal_colour(bg);
      break;
    case Colour_mode::eight:
      v.fg = terminal_colour(fg & 7);
      v.bg = terminal_colour(bg & 7);
      v.bold = fg & 8;
      break;
    case Colour_mode::mono: v.rev = c.att == 0x70 || c.att == 0x34; break;
  }
  return v;
}

// A cell as the eye sees it: reverse video swaps the colours (-1 and -2 stand for the
// terminal's own foreground and background), and a blank shows only its background.
struct Seen {
  char32_t ch;
  int fg, bg;
  bool bold;
  std::u32string marks;
  bool operator==(const Seen&) const = default;
};
Seen seen(const Vt_cell& c) {
  int fg = c.fg < 0 ? -1 : c.fg, bg = c.bg < 0 ? -2 : c.bg;
  if (c.rev) std::swap(fg, bg);
  if (c.ch == U' ' && c.marks.empty()) return {U' ', 0, bg, false, {}};
  return {c.ch, fg, bg, c.bold, c.marks};
}

// The first cell where the terminal differs from screen memory, or "". A terminal of 24 rows
// shows screen memory from its second row on.
// Where the terminal has no alternate screen or cannot hide the cursor, the renderer cannot
// ask for them.
std::string difference(const Vt_screen& vt, const Screen_mem& s, Colour_mode mode, bool utf8,
                       const Term_caps& caps) {
  if (!vt.errors.empty()) return "sequence the terminal does not know: " + vt.errors.front();
  if (vt.alternate != !caps.smcup.empty()) return "not on the alternate screen";
  const int first = first_shown_row(vt.rows());
  for (int y = 0; y < vt.rows(); ++y)
    for (int x = 0; x < Scr_cols; ++x) {
      const Seen want = seen(expected(s.at(x, y + first), mode, utf8)), got = seen(vt.at(x, y));
      if (!(want == got)) {
        char buf[160];
        std::snprintf(buf, sizeof buf,
                      "cell %d,%d: want U+%04X fg %d bg %d bold %d, shows U+%04X fg %d bg %d bold %d", x, y,
                      static_cast<unsigned>(want.ch), want.fg, want.bg, want.bold,
                      static_cast<unsigned>(got.ch), got.fg, got.bg, got.bold);
        return buf;
      }
    }
  const bool visible = s.cur_visible && Screen_mem::inside(s.cur_x, s.cur_y) && s.cur_y >= first;
  if (vt.cursor_visible != (visible || caps.civis.empty())) return "cursor visibility";
  if (visible && (vt.cx != s.cur_x || vt.cy != s.cur_y - first))
    return "cursor at " + std::to_string(vt.cx) + "," + std::to_string(vt.cy) + " not " +
           std::to_string(s.cur_x) + "," + std::to_string(s.cur_y - first);
  return "";
}

struct Term_case {
  const char* term;
  Colour_mode mode;
  bool utf8;
};
// Each terminal with the colours it gets; the screen without colour on one with bce and on
// one without; a terminal with neither colours nor erasing.
const Term_case Terms[] = {
    {"xterm-256color", Colour_mode::sixteen, true},
    {"tmux-256color", Colour_mode::sixteen, true},
    {"screen-256color", Colour_mode::sixteen, true},
    {"linux", Colour_mode::eight, true},
    {"linux", Colour_mode::eight, false},
    {"xterm-256color", Colour_mode::mono, true},
    {"tmux-256color", Colour_mode::mono, false},
    {"vt100", Colour_mode::mono, false},
};

std::string case_name(const Term_case& c) {
  const char* m = c.mode == Colour_mode::sixteen ? "16" : c.mode == Colour_mode::eight ? "8" : "mono";
  return std::string(c.term) + " " + m + (c.utf8 ? " utf8" : " ascii");
}

// A renderer for one terminal case and the model terminal its bytes are replayed into.
struct Replay {
  explicit Replay(const Term_case& c, int rows = Scr_rows)
      : tc(c), caps(caps_for(c.term)), r(caps, c.utf8, c.mode), vt(Scr_cols, rows, caps.bce) {
    r.set_size(Scr_cols, rows);
    vt.feed(r.begin());
  }
  // Replays the frame that brings the terminal to s: where the terminal then differs, or "".
  std::string frame(const Screen_mem& s) {
    vt.feed(r.frame(s));
    return difference(vt, s, tc.mode, tc.utf8, caps);
  }
  Term_case tc;
  Term_caps caps;
  Renderer r;
  Vt_screen vt;
};

// Random frames of the kinds a viewer makes: cells and runs written, blocks of rows moved up or
// down (scrolling), blank runs, the cursor moved, shown and hidden, and now and then the whole
// terminal disturbed from outside and repainted; with names, text in any script written over
// all of it (wide characters, combining marks), on a terminal of the given rows.
void replay_random_frames(int rows, bool names) {
  const uint8_t atts[] = {0x4F, 0x70, 0x1E, 0x34, 0x07, 0x1F, 0x4E, 0x0F};
  const char* texts[] = {"\u041f\u0440\u0438\u0432\u0435\u0442",
                         "\u65e5\u672c\u8a9e",
                         "e\u0301\u0302",
                         "\U0001f600x",
                         "\u00f8",
                         "\uff57\uff49\uff44\uff45",
                         "\u0301",
                         "a\u65e5 b"};
  for (const Term_case& tc : Terms) {
    SCOPED_TRACE(case_name(tc) + " " + std::to_string(rows) + " rows");
    Replay rp(tc, rows);
    Renderer& r = rp.r;
    Vt_screen& vt = rp.vt;
    const Term_caps& caps = rp.caps;
    std::mt19937 rng(1234);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    screen_reset();
    Screen_mem& s = Screen;  // where text from names is written
    s.fill(' ', 0x4F);
    for (int frame = 0; frame < 600; ++frame) {
      const int kind = pick(10);
      if (kind < 3) {
        for (int i = pick(20); i >= 0; --i)
          if (names && pick(2))
            put_text(pick(80), pick(25), texts[pick(8)], atts[pick(8)], 1 + pick(8));
          else
            s.put(pick(80), pick(25), static_cast<uint8_t>(pick(256)), atts[pick(8)]);
      } else if (kind < 5) {
        // Rows top..bot move by k, new rows come in with fresh text.
        const int top = pick(20), bot = top + 2 + pick(25 - top - 2), k = 1 + pick(3);
        const bool up = pick(2);
        for (int n = 0; n < k; ++n)
          if (up) {
            for (int y = top; y < bot; ++y)
              for (int x = 0; x < 80; ++x) s.at(x, y) = s.at(x, y + 1);
            for (int x = 0; x < 80; ++x) s.at(x, bot) = Cell{static_cast<uint8_t>(pick(256)), atts[pick(3)]};
          } else {
            for (int y = bot; y > top; --y)
              for (int x = 0; x < 80; ++x) s.at(x, y) = s.at(x, y - 1);
            for (int x = 0; x < 80; ++x) s.at(x, top) = Cell{static_cast<uint8_t>(pick(256)), atts[pick(3)]};
          }
      } else if (kind < 7) {
        const int y = pick(25), x = pick(80), n = 1 + pick(80 - x);
        const uint8_t att = atts[pick(8)], ch = pick(3) ? ' ' : static_cast<uint8_t>(pick(256));
        for (int i = 0; i < n; ++i) s.put(x + i, y, ch, att);
      } else if (kind == 7) {
        s.set_cursor(pick(80), pick(25), pick(4) != 0);
      } else if (kind == 8 && pick(10) == 0) {
        s.fill(pick(2) ? ' ' : static_cast<uint8_t>(pick(256)), atts[pick(8)]);
      } else if (pick(20) == 0) {
        vt.scribble(static_cast<unsigned>(frame));
        r.invalidate();
      }
      ASSERT_EQ(rp.frame(s), "") << "frame " << frame;
    }
    vt.feed(r.end());
    EXPECT_FALSE(vt.alternate);
    if (!caps.smcup.empty()) {
      EXPECT_EQ(vt.at(0, 0), Vt_cell{}) << "the main screen as it was";
    }
    EXPECT_TRUE(vt.cursor_visible);
    EXPECT_EQ(vt.top, 0);
    EXPECT_EQ(vt.bot, rows - 1);
    EXPECT_TRUE(vt.errors.empty());
  }
}

TEST(Renderer_replay, TerminalShowsScreenMemoryAfterEveryRandomFrame) {
  replay_random_frames(Scr_rows, false);
  replay_random_frames(Scr_rows - 1, false);
}

TEST(Renderer_replay, NamesInAnyScriptShowAsScreenMemoryHoldsThem) {
  const Utf8_locale utf8;
  replay_random_frames(Scr_rows, true);
  replay_random_frames(Scr_rows - 1, true);
}

TEST(Renderer_replay, CellChangedNextToAWideCharacterLeavesItWhole) {
  // Cheaper than a motion, the cells between the cursor and a change are written again; those
  // of a name's text never are, as their bytes are no glyph of the code page.
  const Utf8_locale utf8;
  const Term_caps caps = caps_for("xterm-256color");
  Renderer r(caps, true, Colour_mode::sixteen);
  r.set_size(Scr_cols, Scr_rows);
  Vt_screen vt(Scr_cols, Scr_rows, caps.bce);
  vt.feed(r.begin());
  screen_reset();
  Screen.fill(' ', 0x1E);
  put_text(10, 5, "a\u65e5\u672c", 0x1E, 10);
  Screen.set_cursor(13, 5, true);
  vt.feed(r.frame(Screen));
  Screen.put(15, 5, 'z', 0x1E);
  vt.feed(r.frame(Screen));
  EXPECT_EQ(difference(vt, Screen, Colour_mode::sixteen, true, caps), "");
}

// Frames of the real viewer under long random key sequences: moves, scrolls, the file dialog,
// the version wait, a save.
class Viewer_replay : public App_test {};

TEST_F(Viewer_replay, TerminalShowsScreenMemoryAfterEveryFrameOfRandomKeys) {
  counting_file(dir_, "doc.bin", 5000, 3);
  const int keys[] = {KEY_RIGHT,     KEY_LEFT,      KEY_DOWN, KEY_UP,    KEY_DOWN,      KEY_UP,
                      KEY_PGDN,      KEY_PGUP,      KEY_HOME, KEY_END,   KEY_CTRL_HOME, KEY_CTRL_END,
                      KEY_CTRL_PGDN, KEY_CTRL_PGUP, KEY_DOWN, KEY_DOWN,  KEY_UP,        KEY_F10,
                      KEY_F1,        KEY_TAB,       'a',      KEY_ENTER, KEY_F2};
  for (const int rows : {Scr_rows, Scr_rows - 1})
    for (const Term_case& tc : Terms) {
      SCOPED_TRACE(case_name(tc) + " " + std::to_string(rows) + " rows");
      Replay rp(tc, rows);
      std::mt19937 rng(99);
      std::vector<int> script;
      for (int i = 0; i < 700; ++i) script.push_back(keys[rng() % std::size(keys)]);
      int frames = 0;
      std::string diff;
      term_->on_present = [&](const Screen_mem& s) {
        const std::string d = rp.frame(s);
        if (diff.empty()) diff = d;
        if (diff.empty()) ++frames;
      };
      run({"doc.bin"}, script);
      EXPECT_EQ(diff, "") << "after " << frames << " frames";
      EXPECT_GT(frames, 500);
      reset_program_state();
      term_ = install_headless(&clock_);
    }
}

// On a terminal wider than the screen, the side area beside it as well: shown, scrolled with
// the rows, and given back to the terminal's own blanks when it is hidden.
TEST_F(Viewer_replay, WideTerminalShowsTheSideAreaBesideTheScreen) {
  counting_file(dir_, "doc.bin", 5000, 3);
  const int keys[] = {KEY_F6,        KEY_F6,        KEY_DOWN,      KEY_DOWN,  KEY_DOWN, KEY_UP,
                      KEY_UP,        KEY_PGDN,      KEY_PGUP,      KEY_RIGHT, KEY_LEFT, KEY_CTRL_END,
                      KEY_CTRL_HOME, KEY_CTRL_PGDN, KEY_CTRL_PGUP, KEY_END,   KEY_F10};
  constexpr int Cols = 120;
  const Term_case cases[] = {Terms[0], Terms[1], Terms[3], Terms[5], Terms[7]};
  for (const int rows : {Scr_rows, Scr_rows - 1})
    for (const Term_case& tc : cases) {
      SCOPED_TRACE(case_name(tc) + " " + std::to_string(rows) + " rows");
      const int first = first_shown_row(rows);
      const Term_caps caps = caps_for(tc.term);
      Renderer r(caps, tc.utf8, tc.mode);
      r.set_size(Cols, rows);
      Vt_screen vt(Cols, rows, caps.bce);
      vt.feed(r.begin());
      std::mt19937 rng(5);
      std::vector<int> script;
      for (int i = 0; i < 600; ++i) script.push_back(keys[rng() % std::size(keys)]);
      term_->cols = Cols;
      int frames = 0, side_frames = 0;
      std::string diff;
      term_->on_present = [&](const Screen_mem& s) {
        vt.feed(r.frame(s));
        if (diff.empty()) diff = difference(vt, s, tc.mode, tc.utf8, caps);
        for (int y = 0; y < rows && diff.empty(); ++y)
          for (int x = Scr_cols; x < Cols && diff.empty(); ++x) {
            const bool in_side = s.side_shown && x < Scr_cols + Side_cols;
            const size_t at = static_cast<size_t>((y + first) * Side_cols + x - Scr_cols);
            const Seen want = in_side ? seen(expected(s.side[at], tc.mode, tc.utf8)) : seen(Vt_cell{});
            if (!(seen(vt.at(x, y)) == want)) diff = "cell " + std::to_string(x) + "," + std::to_string(y);
          }
        if (diff.empty()) ++frames;
        side_frames += s.side_shown;
      };
      run({"doc.bin"}, script);
      EXPECT_EQ(diff, "") << "after " << frames << " frames";
      EXPECT_GT(side_frames, 100);
      reset_program_state();
      term_ = install_headless(&clock_);
    }
}

class Renderer_cost : public App_test {
 protected:
  // The bytes of each frame the viewer presents on xterm-256color for the keys.
  std::vector<std::string> frames_for(const std::vector<int>& keys) {
    counting_file(dir_, "doc.bin", 5000, 3);
    const Term_caps caps = caps_for("xterm-256color");
    Renderer r(caps, true, Colour_mode::sixteen);
    r.set_size(Scr_cols, Scr_rows);
    r.begin();
    std::vector<std::string> out;
    term_->on_present = [&](const Screen_mem& s) { out.push_back(r.frame(s)); };
    run({"doc.bin"}, keys);
    return out;
  }
};

bool has_reset(const std::string& bytes) {
  return bytes.find("\x1b[m") != std::string::npos || bytes.find("\x1b[0m") != std::string::npos ||
         bytes.find("\x1b[0;") != std::string::npos || bytes.find("\x1b(B") != std::string::npos;
}

double average(const std::vector<std::string>& frames, size_t from, size_t n) {
  size_t total = 0;
  for (size_t i = from; i < from + n; ++i) total += frames[i].size();
  return static_cast<double>(total) / static_cast<double>(n);
}

TEST_F(Renderer_cost, UnchangedFrameWritesNothing) {
  const Term_caps caps = caps_for("xterm-256color");
  Renderer r(caps, true, Colour_mode::sixteen);
  r.set_size(Scr_cols, Scr_rows);
  r.begin();
  Screen_mem s;
  s.fill(' ', 0x1E);
  s.put(5, 5, 'x', 0x34);
  s.set_cursor(3, 3, true);
  EXPECT_FALSE(r.frame(s).empty());
  EXPECT_EQ(r.frame(s), "");
  // Changed and changed back before the next frame: still nothing to write.
  s.put(5, 5, 'y', 0x70);
  s.put(5, 5, 'x', 0x34);
  EXPECT_EQ(r.frame(s), "");
  // The viewer's idle frames, when nothing happened between keys.
  const std::vector<std::string> frames = frames_for({KEY_F4, KEY_F8, KEY_F9});
  ASSERT_GE(frames.size(), 4u);
  for (size_t i = 1; i < frames.size(); ++i) EXPECT_EQ(frames[i], "") << "frame " << i;
}

TEST_F(Renderer_cost, RightWritesNoColourResetAndStaysNearWhatChanges) {
  // Six Rights cross two bytes' three columns each; what must change averages 25.3 bytes.
  const std::vector<std::string> frames =
      frames_for({KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, KEY_F4});
  ASSERT_GE(frames.size(), 7u);
  for (size_t i = 1; i <= 6; ++i) EXPECT_FALSE(has_reset(frames[i])) << "Right " << i;
  EXPECT_LE(average(frames, 1, 6), 27.8);
}

TEST_F(Renderer_cost, DownInsideTheWindowStaysNearWhatChanges) {
  const std::vector<std::string> frames =
      frames_for({KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_F4});
  ASSERT_GE(frames.size(), 7u);
  for (size_t i = 1; i <= 6; ++i) EXPECT_FALSE(has_reset(frames[i])) << "Down " << i;
  EXPECT_LE(average(frames, 1, 6), 48.4);  // what must change: 44 bytes
}

TEST_F(Renderer_cost, ScrollSetsTheRegionOnceAndDrawsOnlyTheNewRow) {
  std::vector<int> keys(17, KEY_DOWN);  // to the window's last row
  for (int i = 0; i < 6; ++i) keys.push_back(KEY_DOWN);
  keys.push_back(KEY_F4);
  const std::vector<std::string> frames = frames_for(keys);
  ASSERT_GE(frames.size(), 24u);
  const Term_caps caps = caps_for("xterm-256color");
  auto sets_region = [&](const std::string& f) {
    for (int top = 0; top < Scr_rows; ++top)
      for (int bot = top + 1; bot < Scr_rows; ++bot)
        if (f.find(param(caps.csr, top, bot)) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(sets_region(frames[18])) << "the first scroll sets the region";
  for (size_t i = 19; i <= 23; ++i) EXPECT_FALSE(sets_region(frames[i])) << "scroll " << i - 17;
  EXPECT_LE(average(frames, 19, 5), 148.5);  // what must change: 135 bytes
}

}  // namespace
}  // namespace bt::test

namespace bt::test {
namespace {

// The floor lets the renderer skip formatting a motion that cannot be the shortest: it must
// never be more than what the capability really writes, or a shorter motion would be missed.
TEST(Terminfo, ParamFloorIsNeverMoreThanWhatTheCapabilityWrites) {
  const std::pair<const char*, size_t> exact[] = {
      {"\x1b[%i%p1%d;%p2%dH", 6},  // both numbers one digit at least
      {"\x1b[%p1%dX", 4},
      {"\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m",
       3},  // branches may not be written
      {"100%%", 4},
      {"%p1%c%p2%s", 0},  // a character 0 or an empty string writes nothing
      {"%p1%:-3d|%p2%02x", 3},
      {"%'A'%p1%+%d", 1},
  };
  for (const auto& [cap, want] : exact) EXPECT_EQ(param_floor(cap), want) << cap;

  for (const char* term : {"xterm-256color", "tmux-256color", "screen-256color", "linux", "vt100",
                           "rxvt-unicode-256color", "ansi", "Eterm"}) {
    Term_caps caps;
    if (load_caps(term, {}, caps) != Caps_error::none) continue;
    for (const std::string* cap :
         {&caps.cup, &caps.hpa, &caps.vpa, &caps.cuf, &caps.cub, &caps.cud, &caps.cuu, &caps.csr, &caps.ech,
          &caps.indn, &caps.rin, &caps.setaf, &caps.setab}) {
      if (cap->empty()) continue;
      const size_t floor = param_floor(*cap);
      for (int p1 = 0; p1 < 256; ++p1)
        for (int p2 : {0, 9, 79, 200})
          ASSERT_LE(floor, param(*cap, p1, p2).size()) << term << " " << *cap << " " << p1;
    }
  }
}

TEST(Colour_mode, FollowsTheChoiceAndTheColoursOfTheTerminal) {
  const struct {
    const char* term;
    Colour_choice choice;
    Colour_mode mode;
  } cases[] = {
      {"xterm-256color", Colour_choice::automatic, Colour_mode::sixteen},
      {"linux", Colour_choice::automatic, Colour_mode::eight},
      {"vt100", Colour_choice::automatic, Colour_mode::mono},  // no colours at all
      {"xterm-256color", Colour_choice::never, Colour_mode::mono},
      {"linux", Colour_choice::always, Colour_mode::eight},
      {"vt100", Colour_choice::always, Colour_mode::mono},  // nothing to set colours with
  };
  for (const auto& c : cases) {
    set_colour_choice(c.choice);
    EXPECT_EQ(colour_mode_for(caps_for(c.term)), c.mode) << c.term << " " << static_cast<int>(c.choice);
  }
  set_colour_choice(Colour_choice::automatic);
}

TEST(Colour_mode, ScreenWithoutColourSendsNoColourAndMarksTheRolesInReverse) {
  Renderer r(caps_for("xterm-256color"), false, Colour_mode::mono);
  r.set_size(Scr_cols, Scr_rows);
  r.begin();
  Screen_mem s;
  s.fill(' ', 0x4F);
  for (int x = 0; x < 80; ++x) s.put(x, 24, 'm', 0x70);
  s.put(40, 10, 'h', 0x34);
  s.put(41, 10, 'v', 0x1E);
  const std::string bytes = r.frame(s);
  // No SGR parameter sets a colour (30-49, 90-107).
  for (size_t at = bytes.find("\x1b["); at != std::string::npos; at = bytes.find("\x1b[", at + 1)) {
    const size_t end = bytes.find_first_not_of("0123456789;", at + 2);
    if (end == std::string::npos || bytes[end] != 'm') continue;
    std::string params = bytes.substr(at + 2, end - at - 2) + ";";
    for (size_t p = 0, q; (q = params.find(';', p)) != std::string::npos; p = q + 1) {
      const int n = q > p ? std::stoi(params.substr(p, q - p)) : 0;
      EXPECT_FALSE((n >= 30 && n <= 49) || (n >= 90 && n <= 107)) << "colour " << n;
    }
  }
  Vt_screen vt(Scr_cols, Scr_rows, true);
  vt.feed(bytes);
  EXPECT_TRUE(vt.at(0, 24).rev);
  EXPECT_TRUE(vt.at(40, 10).rev);
  EXPECT_FALSE(vt.at(41, 10).rev);
  EXPECT_FALSE(vt.at(0, 0).rev);
}

}  // namespace
}  // namespace bt::test
