// The curses backend: presents screen memory through ncursesw (glyphs, colour pairs, cursor,
// the size notice) and reads the keys itself from the terminal through the key decoder.
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <string>
#include <vector>

#include "platform/terminal/colour_choice.h"
#include "platform/terminal/glyphs.h"
#include "platform/terminal/key_input.h"
#include "platform/terminal/keydecode.h"
#include "platform/terminal/palette.h"
#include "platform/terminal/signals.h"
#include "platform/terminal/terminal.h"

namespace bt {

namespace {

constexpr const char* Too_small_msg = "Please make the terminal at least 80 x 25";
constexpr const char* Too_small_short = "80 x 25 needed";

// Keys whose sequence the terminal description gives; they replace the built-in forms.
struct Key_cap {
  const char* name;
  int key;
};
constexpr Key_cap Key_caps[] = {
    {"kcuu1", KEY_UP_PC},     {"kcud1", KEY_DOWN_PC},  {"kcub1", KEY_LEFT_PC},   {"kcuf1", KEY_RIGHT_PC},
    {"khome", KEY_HOME_PC},   {"kend", KEY_END_PC},    {"kpp", KEY_PGUP},        {"knp", KEY_PGDN},
    {"kich1", KEY_INSERT},    {"kdch1", KEY_DELETE},   {"kcbt", KEY_SHIFT_TAB},  {"kent", KEY_ENTER_PC},
    {"ka1", KEY_HOME_PC},     {"kc1", KEY_END_PC},     {"ka3", KEY_PGUP},        {"kc3", KEY_PGDN},
    {"kf1", KEY_F1},          {"kf2", KEY_F2},         {"kf3", KEY_F3},          {"kf4", KEY_F4},
    {"kf5", KEY_F5},          {"kf6", KEY_F6},         {"kf7", KEY_F7},          {"kf8", KEY_F8},
    {"kf9", KEY_F9},          {"kf10", KEY_F10},       {"kf11", KEY_F11},        {"kf12", KEY_F12},
    {"kUP5", KEY_CTRL_UP},    {"kDN5", KEY_CTRL_DOWN}, {"kLFT5", KEY_CTRL_LEFT}, {"kRIT5", KEY_CTRL_RIGHT},
    {"kHOM5", KEY_CTRL_HOME}, {"kEND5", KEY_CTRL_END}, {"kPRV5", KEY_CTRL_PGUP}, {"kNXT5", KEY_CTRL_PGDN},
};

int64_t mono_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

class Curses_terminal : public Terminal {
 public:
  ~Curses_terminal() override { close(); }
  bool open() override;
  void close() override;
  void present(const Screen_mem& scr) override;
  int read_key(int timeout_ms, std::span<pollfd> also) override;
  void bell() override {
    if (scr_) beep();
  }

 private:
  void add_terminfo_keys();
  bool follow_size();
  short pair_for(const Term_colours& c);
  void draw_cell(cchar_t* out, const Cell& c);
  void draw_notice();
  int lost_terminal();
  bool input_waiting() const {
    pollfd p{in_fd_, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
  }
  int64_t fed_ms_ = 0;        // when the bytes read last are taken to have arrived
  bool cells_shown_ = false;  // the last frame showed the cells, not the size notice

  SCREEN* scr_ = nullptr;
  FILE* in_file_ = nullptr;  // the key descriptor as curses takes it
  int in_fd_ = -1;
  int out_fd_ = -1;
  bool colour_ = false;
  int colours_ = 0;
  std::array<wchar_t, 256> glyph_{};
  std::array<short, 256> pair_of_{};  // by curses fg * 16 + bg; 0 until allocated
  short next_pair_ = 1;
  Key_decoder dec_;
  Screen_mem last_;  // what was presented last: a resize redraws it
  bool drawn_ = false;
  int cursor_ = -1;  // visibility last set
};

bool Curses_terminal::open() {
  if (scr_) return true;
  const int key_fd = open_key_fd();
  if (key_fd < 0 || !isatty(key_fd) || !isatty(STDOUT_FILENO)) {
    if (key_fd >= 0) close_key_fd(key_fd);
    return false;
  }
  in_file_ = key_fd == STDIN_FILENO ? stdin : fdopen(key_fd, "r");
  if (in_file_ == nullptr) {
    close_key_fd(key_fd);
    return false;
  }
  // Only the character type follows the user's locale: it decides UTF-8 and nothing else.
  std::setlocale(LC_CTYPE, "");
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  scr_ = newterm(nullptr, stdout, in_file_);
  if (!scr_) {
    if (in_file_ != stdin) std::fclose(in_file_);
    in_file_ = nullptr;
    return false;
  }
  set_term(scr_);
  in_fd_ = key_fd;
  out_fd_ = STDOUT_FILENO;
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  // Keys are read and decoded here, so curses' own key handling (and its ESC delay) stays off.
  keypad(stdscr, FALSE);
  // Automatic: colour on a terminal of eight colours or more. Without colour the screen is in
  // the terminal's own colours, with the marked roles in reverse video.
  const Colour_choice choice = colour_choice();
  const bool want_colour =
      choice == Colour_choice::always || (choice == Colour_choice::automatic && tigetnum("colors") >= 8);
  colour_ = false;
  if (want_colour && has_colors() && start_color() == OK) {
    colour_ = true;
    colours_ = COLORS;
    // Cells are always drawn in explicit colours; what lies beyond the 80 x 25 screen, and the
    // size notice, keep the user's own terminal colours.
    use_default_colors();
  }
  for (int b = 0; b < 256; ++b) {
    const char32_t g = cp437_glyph(static_cast<uint8_t>(b));
    // A glyph the locale cannot show in one cell would shift the rest of the row.
    const bool usable = utf8 && wcwidth(static_cast<wchar_t>(g)) == 1;
    glyph_[b] = usable ? static_cast<wchar_t>(g) : static_cast<wchar_t>(ascii_glyph(static_cast<uint8_t>(b)));
  }
  pair_of_.fill(0);
  next_pair_ = 1;
  add_terminfo_keys();
  cursor_ = -1;
  drawn_ = false;
  return true;
}

void Curses_terminal::add_terminfo_keys() {
  for (const Key_cap& cap : Key_caps) {
    const char* s = tigetstr(cap.name);
    if (s == nullptr || s == reinterpret_cast<char*>(-1)) continue;
    dec_.add_sequence(s, cap.key);  // a single byte or an odd form is refused and harmless
  }
}

void Curses_terminal::close() {
  if (!scr_) return;
  set_term(scr_);
  // endwin leaves the alternate screen and resets colours, cursor and tty modes.
  endwin();
  delscreen(scr_);
  scr_ = nullptr;
  if (in_file_ != nullptr && in_file_ != stdin) std::fclose(in_file_);
  in_file_ = nullptr;
  std::fflush(stdout);
}

// Follows the terminal size; true when it changed since the last frame.
bool Curses_terminal::follow_size() {
  winsize ws{};
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
  if (ws.ws_row == LINES && ws.ws_col == COLS) return false;
  resizeterm(ws.ws_row, ws.ws_col);
  clearok(curscr, TRUE);  // what the terminal kept after the resize is unknown: repaint it all
  return true;
}

short Curses_terminal::pair_for(const Term_colours& c) {
  short& p = pair_of_[static_cast<size_t>((c.fg & 15) * 16 + (c.bg & 15))];
  if (p == 0 && next_pair_ < COLOR_PAIRS && init_pair(next_pair_, c.fg, c.bg) == OK) p = next_pair_++;
  return p;  // when the terminal has no pair left, the default colours
}

void Curses_terminal::draw_cell(cchar_t* out, const Cell& c) {
  const wchar_t wc[2] = {glyph_[c.ch], L'\0'};
  attr_t a = A_NORMAL;
  short pair = 0;
  if (colour_) {
    const Term_colours tc = attr_colours(c.att, colours_);
    pair = pair_for(tc);
    if (tc.bold) a |= A_BOLD;
  } else if (c.att == Att_message || c.att == Att_highlight) {
    // The status row, the message line, the marked character, the file dialog's body.
    a |= A_REVERSE;
  }
  setcchar(out, wc, a, pair, nullptr);
}

void Curses_terminal::draw_notice() {
  erase();
  std::string text = Too_small_msg;
  if (static_cast<int>(text.size()) > COLS) text = Too_small_short;
  if (static_cast<int>(text.size()) > COLS) text.resize(static_cast<size_t>(COLS));
  mvaddstr(LINES / 2, (COLS - static_cast<int>(text.size())) / 2, text.c_str());
}

void Curses_terminal::present(const Screen_mem& scr) {
  if (!scr_) return;
  const bool resized = follow_size();
  if (!resized && drawn_ && scr.generation == last_.generation) return;
  const bool full = resized || !drawn_ || !cells_shown_;
  if (!full && scr.cells == last_.cells && scr.cur_x == last_.cur_x && scr.cur_y == last_.cur_y &&
      scr.cur_visible == last_.cur_visible) {
    last_.generation = scr.generation;  // changed and changed back: nothing to show
    return;
  }
  const Screen_mem prev = last_;
  last_ = scr;
  drawn_ = true;
  int want_cursor = 0;
  if (LINES < Scr_rows || COLS < Scr_cols) {
    draw_notice();
    cells_shown_ = false;
  } else {
    cells_shown_ = true;
    if (resized) erase();  // the part of a larger terminal beyond the 80 x 25 screen stays blank
    std::array<cchar_t, Scr_cols + 1> row{};
    for (int y = 0; y < Scr_rows; ++y) {
      if (!full && std::equal(&scr.at(0, y), &scr.at(0, y) + Scr_cols, &prev.at(0, y))) continue;
      for (int x = 0; x < Scr_cols; ++x) draw_cell(&row[static_cast<size_t>(x)], scr.at(x, y));
      mvadd_wchnstr(y, 0, row.data(), Scr_cols);
    }
    if (scr.cur_visible && Screen_mem::inside(scr.cur_x, scr.cur_y)) {
      want_cursor = 1;
      move(scr.cur_y, scr.cur_x);
    }
  }
  if (want_cursor != cursor_) {
    curs_set(want_cursor);
    cursor_ = want_cursor;
  }
  refresh();
}

// The terminal hung up: from now on it is as if SIGHUP had arrived, so the program ends
// cleanly instead of polling a dead terminal for ever.
int Curses_terminal::lost_terminal() {
  post_terminate_signal(SIGHUP);
  return Key_terminate;
}

int Curses_terminal::read_key(int timeout_ms, std::span<pollfd> also) {
  if (!scr_) return Key_no_terminal;
  const int64_t start = mono_ms();
  for (;;) {
    if (pending_terminate_signal()) return Key_terminate;
    if (take_resize() && drawn_) {
      const Screen_mem again = last_;
      drawn_ = false;
      present(again);
    }
    int64_t now = mono_ms();
    // Bytes waiting unread came while the program was busy and may continue a sequence read
    // before: no escape timeout is judged until they are read.
    const bool waiting = input_waiting();
    if (!waiting) dec_.tick(now);
    if (dec_.has_key()) return dec_.take_key();

    int wait = -1;
    if (timeout_ms >= 0) wait = static_cast<int>(std::max<int64_t>(0, start + timeout_ms - now));
    const int esc = dec_.ms_until_timeout(now);
    if (esc >= 0 && (wait < 0 || esc < wait)) wait = esc;

    std::vector<pollfd> fds = {{in_fd_, POLLIN, 0}, {signal_wake_fd(), POLLIN, 0}};
    fds.insert(fds.end(), also.begin(), also.end());
    const int r = poll(fds.data(), fds.size(), wait);
    if (r < 0 && errno != EINTR) return lost_terminal();
    bool other_ready = false;
    for (size_t i = 0; i < also.size(); ++i) {
      also[i].revents = fds[i + 2].revents;
      other_ready = other_ready || also[i].revents != 0;
    }
    if (r > 0 && fds[1].revents) drain_signal_wake_fd();
    if (r > 0 && (fds[0].revents & POLLIN)) {
      std::array<uint8_t, 256> buf{};
      const ssize_t n = ::read(in_fd_, buf.data(), buf.size());
      if (n > 0) {
        // Bytes that were already waiting count as arriving with the ones read before them.
        if (!waiting) fed_ms_ = mono_ms();
        dec_.feed(buf.data(), static_cast<size_t>(n), fed_ms_);
      } else if (n == 0 || (errno != EINTR && errno != EAGAIN))
        return lost_terminal();
    } else if (r > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
      return lost_terminal();
    }
    if (dec_.has_key()) return dec_.take_key();
    if (other_ready) return Key_none;
    if (timeout_ms >= 0 && mono_ms() - start >= timeout_ms) {
      if (!input_waiting()) dec_.tick(mono_ms());
      return dec_.has_key() ? dec_.take_key() : Key_none;
    }
  }
}

}  // namespace

std::unique_ptr<Terminal> make_curses_terminal() { return std::make_unique<Curses_terminal>(); }

}  // namespace bt
