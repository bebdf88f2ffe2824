// The renderer: keeps what the terminal shows and turns each new frame of screen memory into
// the fewest bytes that bring the terminal up to date. It writes nothing itself, so that tests
// can replay its output; the terminal backend sends each frame's bytes in one write.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/kit/glyphs.h"
#include "platform/kit/screen.h"
#include "platform/tty/terminfo.h"

namespace bt {

enum class Colour_mode {
  mono,     // the terminal's default colours, reverse video for the marked roles
  eight,    // 8 colours, bright foreground as bold
  sixteen,  // 16 colours
};

// The colour mode for a terminal with this many colours under the user's choice.
Colour_mode colour_mode_for(const Term_caps& caps);

class Renderer {
 public:
  Renderer(Term_caps caps, bool utf8, Colour_mode mode);

  // The terminal's size; what it shows is unknown from now on.
  void set_size(int cols, int rows);
  bool fits() const { return screen_fits(cols_, rows_); }
  // Taking the terminal: the alternate screen and keypad transmit mode.
  std::string begin();
  // The bytes that make the terminal show scr; empty when it already does. They are kept until
  // the next frame is made.
  const std::string& frame(const Screen_mem& scr);
  // The notice shown while the terminal is smaller than the screen.
  std::string notice();
  // Forgets what the terminal shows, so that the next frame repaints all of it.
  void invalidate();
  // Giving the terminal back: colours, scroll region, cursor, keypad mode and main screen.
  // Does not depend on what was shown, so it can be prepared ahead for a signal handler.
  std::string end() const;

 private:
  using Look = uint32_t;  // glyph and visible colours of a cell; equal looks show the same
  static constexpr Look Unknown = 0xFFFFFFFFu;
  static constexpr uint16_t No_style = 0xFFFF;
  // Cells of unchanged text worth writing again instead of a cursor motion.
  static constexpr int Max_overwrite = 8;

  Look look(const Cell& c) const {
    if (c.text) return text_look(c);
    const uint16_t st = style_of_[c.att];
    return static_cast<Look>((*canon_)[c.ch]) << 16 | (blank_[c.ch] ? st & Blank_mask : st);
  }
  // A cell of text from a name: its text's number above the 256 glyphs, the second cell of a
  // wide character as 0xFFFF. Without UTF-8 such a cell shows '?', its second cell a blank.
  Look text_look(const Cell& c) const;
  // What a blank cell shows does not depend on its foreground.
  static constexpr uint16_t Blank_mask = 0xFEF0;  // all but the foreground and bold
  // Whether a row of the terminal shows what the frame wants there.
  bool row_done(int y) const;
  // A capability with parameters, formatted once and kept in a small cache. The string stays
  // only until the next call: keep a copy where another call comes between.
  const std::string& cached(const std::string& cap, int p1, int p2 = 0) const;
  Look blank_look(uint16_t style) const;
  // A cursor motion as up to three pieces, each a capability written some times, or formatted
  // with parameters once.
  struct Piece {
    const std::string* cap = nullptr;  // none: nothing to write
    int times = 0;
    bool param = false;
    int p1 = 0, p2 = 0;
    size_t floor = 0;  // the fewest bytes it can take: its size unless it has parameters
  };
  struct Motion {
    std::array<Piece, 3> piece{};
    size_t bytes = 0;  // what the motion takes, once it is chosen
  };
  Piece plain(const std::string& cap, int times) const {
    return {&cap, times, false, 0, 0, cap.size() * static_cast<size_t>(times)};
  }
  Piece with_params(const std::string& cap, size_t floor, int p1, int p2 = 0) const {
    return {&cap, 1, true, p1, p2, floor};
  }
  size_t bytes_of(const Piece& p) const;
  void append(std::string& out, const Motion& m) const;
  // Motion planning (motion.cpp): the ways from the cursor to (x, y), and the cheapest of them.
  struct Ways;
  void vertical_ways(int y, Ways& w) const;
  void horizontal_ways(int x, Ways& w) const;
  void gather_ways(int x, int y, Ways& w) const;
  Motion cheapest(const Ways& w) const;
  Motion plan_motion(int x, int y) const;
  std::string motion(int x, int y) const;
  // The cursor to (x, y) and the colours to style; a frame asks for both at every cell, mostly
  // where they already are, so that test stays inline.
  void move_to(int x, int y) {
    if (x != cx_ || y != cy_) move_away(x, y);
  }
  void move_away(int x, int y);
  bool vertical_ok(int from, int to) const;
  std::string style_change(uint16_t from, uint16_t to) const;
  void set_style(uint16_t style) {
    if (style != style_) change_style(style);
  }
  void change_style(uint16_t style);
  bool can_erase(uint16_t style) const;
  void put_cell(int x, int y, const Cell& c);
  // Scrolls part of the terminal where that spares more drawing than it costs.
  void scroll(const Screen_mem& scr);
  Look scroll_fill() const;
  uint16_t fill_style(const Screen_mem& scr, int from, int to, Look fill) const;
  void emit_scroll(int top, int bot, int shift, Look fill);
  void draw_range(const Screen_mem& scr, int y, int x, int last);
  void draw_side(const Screen_mem& scr);
  void clear_all();

  Term_caps caps_;
  // The fewest bytes each motion with parameters takes (param_floor).
  struct Floors {
    size_t cup, vpa, hpa, cuf, cub, cud, cuu;
  } floor_;
  Colour_mode mode_;
  bool utf8_;
  int cols_ = Scr_cols;
  int rows_ = Scr_rows;
  // The first row of screen memory shown (on 24 rows the top row is left out) and the rows of
  // the terminal that show the screen; the model below counts the terminal's rows.
  int first_ = 0;
  int n_rows_ = Scr_rows;
  // Screen memory from first_ on, where the frame starts below its top: made on the first such
  // frame, so that the 11 kB are not resident on terminals that never need them.
  std::unique_ptr<Screen_mem> shifted_;
  const std::array<Glyph_bytes, 256>* glyph_;            // the bytes each character shows as
  const std::array<uint8_t, 256>* canon_;                // the first byte with the same glyph
  std::array<bool, 256> blank_{};                        // the glyph is a blank
  std::array<uint16_t, 256> style_of_{};                 // colours of each attribute
  std::array<Look, Scr_cols * Scr_rows> shown_{};        // what the terminal shows
  std::array<Look, Scr_cols * Scr_rows> want_{};         // what the frame being made must show
  std::array<Cell, Scr_cols * Scr_rows> made_from_{};    // the screen memory want_ was made from
  std::array<Look, Side_cols * Scr_rows> side_shown_{};  // what the terminal shows beside the screen
  bool want_made_ = false;
  struct Group {
    int y, x0, x1;
  };
  std::vector<Group> groups_;  // the changed cells of a frame, kept to spare the allocations
  struct Cached {
    const std::string* cap = nullptr;
    int p1 = 0, p2 = 0;
    std::string bytes;
  };
  mutable std::array<Cached, 64> cache_{};  // a frame asks for few; each slot costs 48 bytes
  // The bytes from one style to another, made once: a frame goes between the same few again
  // and again.
  struct Style_step {
    uint16_t from = No_style, to = No_style;
    std::string bytes;
  };
  std::array<Style_step, 16> style_steps_{};
  bool cleared_ = false;                    // the terminal was cleared since the size became known
  int cx_ = -1, cy_ = -1;                   // cursor, -1 when unknown
  uint16_t style_ = No_style;
  int cursor_on_ = -1;       // visibility, -1 when unknown
  int top_ = -1, bot_ = -1;  // scroll region, -1 when unknown
  std::string out_;
};

}  // namespace bt
