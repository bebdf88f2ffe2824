// The terminal backend: takes the terminal by termios and terminfo, presents screen memory
// through the renderer in one write a frame, and reads the keys through the key decoder.
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/kit/console.h"
#include "platform/kit/glyphs.h"
#include "platform/kit/key_input.h"
#include "platform/kit/terminal.h"
#include "platform/process/signals.h"
#include "platform/tty/keydecode.h"
#include "platform/tty/renderer.h"
#include "platform/tty/terminfo.h"
#include "platform/tty/tty_terminal.h"
#include "platform/tty/tty_writer.h"

namespace bt {

namespace {

constexpr int Key_repaint = 12;  // Ctrl-L: the terminal was disturbed from outside
constexpr int Key_suspend = 26;  // Ctrl-Z

// Keys whose sequence the terminal description gives; they replace the built-in forms.
struct Key_cap {
  const char* name;
  int key;
};
constexpr Key_cap Key_caps[] = {
    {"kcuu1", KEY_UP},        {"kcud1", KEY_DOWN},     {"kcub1", KEY_LEFT},      {"kcuf1", KEY_RIGHT},
    {"khome", KEY_HOME},      {"kend", KEY_END},       {"kpp", KEY_PGUP},        {"knp", KEY_PGDN},
    {"kich1", KEY_INSERT},    {"kdch1", KEY_DELETE},   {"kcbt", KEY_SHIFT_TAB},  {"kent", KEY_ENTER},
    {"ka1", KEY_HOME},        {"kc1", KEY_END},        {"ka3", KEY_PGUP},        {"kc3", KEY_PGDN},
    {"kf1", KEY_F1},          {"kf2", KEY_F2},         {"kf3", KEY_F3},          {"kf4", KEY_F4},
    {"kf5", KEY_F5},          {"kf6", KEY_F6},         {"kf7", KEY_F7},          {"kf8", KEY_F8},
    {"kf9", KEY_F9},          {"kf10", KEY_F10},       {"kf11", KEY_F11},        {"kf12", KEY_F12},
    {"kUP5", KEY_CTRL_UP},    {"kDN5", KEY_CTRL_DOWN}, {"kLFT5", KEY_CTRL_LEFT}, {"kRIT5", KEY_CTRL_RIGHT},
    {"kHOM5", KEY_CTRL_HOME}, {"kEND5", KEY_CTRL_END}, {"kPRV5", KEY_CTRL_PGUP}, {"kNXT5", KEY_CTRL_PGDN},
};
// Alt-Home and Alt-End, which stand for Ctrl-PgUp and Ctrl-PgDn where a terminal keeps those.
constexpr Key_cap Alt_key_caps[] = {{"kHOM3", Key_alt + KEY_HOME}, {"kEND3", Key_alt + KEY_END}};
// The terminal description's mouse key: a terminal that has it sends mouse reports when asked.
constexpr const char* Mouse_cap = "kmous";

// A shell with job control gives each job a process group of its own; in the session leader's
// group nobody could continue a stopped program (and the system would not stop it), so there
// Ctrl-Z stays a key that does nothing. Neither changes once the program runs: asked once.
bool job_control() {
  static const bool under_job_control = getpgrp() != getsid(0);
  return under_job_control;
}

int64_t mono_ms() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// A terminal type as it may be shown in a message: control characters would act on the
// terminal, so they show as '?'.
std::string shown_name(const char* s) {
  std::string out;
  for (const char* p = s; *p && out.size() < 64; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    out.push_back(c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c));
  }
  return out;
}

class Tty_terminal : public Terminal {
 public:
  ~Tty_terminal() override { close(); }
  bool open() override;
  void close() override;
  void present(const Screen_mem& scr) override;
  int read_key(int timeout_ms, std::span<pollfd> also) override;
  Mouse_report mouse() const override { return mouse_; }
  void bell() override {
    if (open_) send("\a");
  }
  int columns() override {
    if (open_ && resize_count() != resizes_) follow_size();
    return open_ && cols_ > 0 ? cols_ : Scr_cols;
  }

 private:
  static bool refuse(const std::string& why);
  // refuse(why), with the key descriptor given back.
  bool give_up_keys(const std::string& why);
  void follow_size();
  void draw(const Screen_mem& scr);
  bool send(std::string_view bytes);
  // Takes the terminal (alternate screen, keypad mode) with the next output, so that the first
  // frame is one write and a terminal that was never drawn on is left as it was.
  void take_with_next_output();
  // The bytes that take the terminal and give it back, mouse reporting included.
  std::string begin_bytes();
  std::string end_bytes() const;
  // A report from the decoder as a cell of screen memory; false when no cell of it was clicked.
  bool to_screen(Mouse_report m);
  void arm_restore();
  void take_modes();
  void suspend();
  int lost_terminal();
  // read_key's steps: signals, suspend and resize seen to; the escape timer; the decoder's keys
  // handed over; the wait for input, fed to the decoder.
  enum class Woke { keys, other, lost };
  // Whether bytes wait unread: they came while the program was busy and may continue a
  // sequence read before, so no escape timeout is judged until they are read. Asked once a
  // round, and only where it counts: not when a key is handed over at once.
  struct Unread {
    const Tty_terminal& t;
    bool asked = false, waiting = false;
    bool check() {
      if (!asked) waiting = t.input_waiting();
      asked = true;
      return waiting;
    }
  };
  bool keep_up();
  void judge_escape(int64_t now, Unread& unread);
  int next_key(Unread& unread);
  int wait_ms(int64_t start, int timeout_ms, int64_t now) const;
  Woke wait_and_feed(int wait, std::span<pollfd> also, bool waiting);
  bool timed_out(int64_t start, int timeout_ms);
  bool input_waiting() const {
    pollfd p{in_fd_, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
  }

  bool open_ = false;
  int in_fd_ = -1;  // the key descriptor while the terminal is taken
  termios saved_{};
  std::optional<Renderer> r_;
  std::string taking_;  // the bytes that take the terminal, until they are written
  bool taken_ = false;  // they were written: giving the terminal back undoes them
  Tty_writer out_;
  Key_decoder dec_;
  bool mouse_on_ = false;  // mouse reporting is asked for while the terminal is taken
  Mouse_report mouse_;     // the report of the last Key_mouse handed over
  int64_t fed_ms_ = 0;     // when the bytes read last are taken to have arrived
  Screen_mem last_;        // what was presented last: a resize or Ctrl-L draws it again
  bool drawn_ = false;
  bool notice_shown_ = false;
  bool dirty_ = false;  // the terminal must be drawn again even if screen memory is unchanged
  int cols_ = 0, rows_ = 0;
  unsigned resizes_ = 0;     // the resize count when the size was last asked
  std::vector<pollfd> fds_;  // the descriptors of one wait, kept to spare an allocation a key
};

bool Tty_terminal::refuse(const std::string& why) {
  console_write("bytaram: " + why + "\n");
  return false;
}

bool Tty_terminal::give_up_keys(const std::string& why) {
  if (in_fd_ >= 0) close_key_fd(in_fd_);
  in_fd_ = -1;
  return refuse(why);
}

bool Tty_terminal::open() {
  if (open_) return true;
  if (!isatty(STDOUT_FILENO))
    return refuse("standard output is not a terminal; use --dump to write the dump to standard output");
  // The keys come from standard input, or from the controlling terminal when standard input
  // carries the data; the modes are set on that descriptor only.
  in_fd_ = open_key_fd();
  if (in_fd_ < 0 || !isatty(in_fd_)) return give_up_keys("standard input is not a terminal");
  const char* type = std::getenv("TERM");
  if (type == nullptr || *type == '\0')
    return give_up_keys("TERM is not set; set it to your terminal's type");
  std::vector<const char*> key_names;
  for (const Key_cap& k : Key_caps) key_names.push_back(k.name);
  for (const Key_cap& k : Alt_key_caps) key_names.push_back(k.name);
  key_names.push_back(Mouse_cap);
  Term_caps caps;
  switch (load_caps(type, key_names, caps)) {
    case Caps_error::unknown:
      return give_up_keys("unknown terminal type '" + shown_name(type) +
                          "'; set TERM to your terminal's type");
    case Caps_error::no_cup:
      return give_up_keys("the terminal '" + shown_name(type) +
                          "' cannot address the cursor; set TERM to your terminal's type");
    case Caps_error::none: break;
  }
  if (tcgetattr(in_fd_, &saved_) != 0) return give_up_keys("standard input is not a terminal");
  const bool utf8 = locale_is_utf8();

  out_.open_for(STDOUT_FILENO);
  take_modes();

  // The keys found come in the order they were asked for, so one walk pairs each with its key.
  auto found = caps.keys.begin();
  for (const auto& table : {std::span<const Key_cap>(Key_caps), std::span<const Key_cap>(Alt_key_caps)})
    for (const Key_cap& k : table)
      if (found != caps.keys.end() && found->first == k.name)
        dec_.add_sequence((found++)->second, k.key);  // a single byte or an odd form is refused
  mouse_on_ = found != caps.keys.end() && found->first == Mouse_cap && mouse_wanted();
  const Colour_mode mode = colour_mode_for(caps);
  r_.emplace(std::move(caps), utf8, mode);
  open_ = true;
  cols_ = rows_ = 0;
  follow_size();
  take_with_next_output();
  drawn_ = false;
  notice_shown_ = false;
  return true;
}

void Tty_terminal::take_modes() {
  termios raw = saved_;
  // Every key as it is typed: no echo, no line editing, no signals from Ctrl-C, Ctrl-\ or
  // Ctrl-Z, no flow control; output as written.
  raw.c_iflag &= static_cast<tcflag_t>(~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON));
  raw.c_oflag &= static_cast<tcflag_t>(~OPOST);
  raw.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL | ICANON | ISIG | IEXTEN));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(in_fd_, TCSANOW, &raw);
}

// Ctrl-Z or SIGTSTP: the terminal as it was found, the process stopped; after fg the terminal
// taken again (in the modes the shell left it in, to give back at the end) and drawn whole.
void Tty_terminal::suspend() {
  if (taken_) send(end_bytes());
  tcsetattr(in_fd_, TCSANOW, &saved_);
  clear_terminal_restore();
  stop_for_suspend();
  tcgetattr(in_fd_, &saved_);
  take_modes();
  cols_ = rows_ = 0;
  follow_size();
  take_with_next_output();
  if (drawn_) draw(last_);
}

void Tty_terminal::take_with_next_output() {
  taking_ = begin_bytes();
  taken_ = false;
  arm_restore();
}

std::string Tty_terminal::begin_bytes() { return mouse_on_ ? r_->begin() + Mouse_on : r_->begin(); }

// Reporting goes off first, so that a click in the shell's screen writes nothing there.
std::string Tty_terminal::end_bytes() const { return mouse_on_ ? Mouse_off + r_->end() : r_->end(); }

bool Tty_terminal::to_screen(Mouse_report m) {
  // While the notice stands in for the screen, no cell of it is shown. A terminal of 24 rows
  // shows the screen without its top row.
  m.y += first_shown_row(rows_);
  if (!r_->fits() || m.x >= Scr_cols || m.y >= Scr_rows) return false;
  mouse_ = m;
  return true;
}

bool Tty_terminal::send(std::string_view bytes) {
  if (taken_) return out_.write_all(bytes);
  taken_ = true;
  arm_restore();  // from now on giving the terminal back leaves the alternate screen
  taking_ += bytes;
  const bool ok = out_.write_all(taking_);
  taking_.clear();
  return ok;
}

void Tty_terminal::arm_restore() {
  // Before the terminal was taken only its modes have changed.
  const std::string bytes = taken_ ? end_bytes() : std::string();
  set_terminal_restore(out_.fd(), bytes.data(), bytes.size(), in_fd_, saved_);
}

void Tty_terminal::close() {
  if (!open_) return;
  open_ = false;
  if (taken_) send(end_bytes());
  // No draining: a terminal that takes no output must not keep its modes from coming back.
  tcsetattr(in_fd_, TCSANOW, &saved_);
  clear_terminal_restore();
  out_.close();
  close_key_fd(in_fd_);
  in_fd_ = -1;
}

void Tty_terminal::follow_size() {
  resizes_ = resize_count();
  winsize ws{};
  int cols = Scr_cols, rows = Scr_rows;
  if (ioctl(out_.fd(), TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    cols = ws.ws_col;
    rows = ws.ws_row;
  }
  if (cols == cols_ && rows == rows_) return;
  cols_ = cols;
  rows_ = rows;
  r_->set_size(cols, rows);  // what the terminal kept after the resize is unknown: repaint it all
  notice_shown_ = false;
  dirty_ = true;
  if (open_) arm_restore();
}

void Tty_terminal::draw(const Screen_mem& scr) {
  last_ = scr;
  drawn_ = true;
  dirty_ = false;
  if (!r_->fits()) {
    if (!notice_shown_) send(r_->notice());
    notice_shown_ = true;
    return;
  }
  notice_shown_ = false;
  const std::string& bytes = r_->frame(scr);
  if (!bytes.empty() && !send(bytes)) r_->invalidate();  // not all of it arrived: repaint next time
}

void Tty_terminal::present(const Screen_mem& scr) {
  if (!open_) return;
  // Whoever took the resize flag presents next; the size is asked after every resize.
  take_resize();
  if (resize_count() != resizes_) follow_size();
  if (drawn_ && !dirty_ && scr.generation == last_.generation) return;
  draw(scr);
}

// The terminal hung up: from now on it is as if SIGHUP had arrived, so the program ends
// cleanly instead of polling a dead terminal for ever.
int Tty_terminal::lost_terminal() {
  post_terminate_signal(SIGHUP);
  return Key_terminate;
}

bool Tty_terminal::keep_up() {
  if (pending_terminate_signal()) return false;
  if (!suspend_held() && job_control() && take_suspend_request()) suspend();
  if (take_resize()) follow_size();
  if (dirty_ && drawn_) draw(last_);
  return true;
}

void Tty_terminal::judge_escape(int64_t now, Unread& unread) {
  if (dec_.pending() && !unread.check()) dec_.tick(now);
}

int Tty_terminal::next_key(Unread& unread) {
  while (dec_.has_key()) {
    const int k = dec_.take_key();
    if (k == Key_mouse) {
      if (to_screen(dec_.mouse())) return k;
      continue;
    }
    if (!r_->fits() && !acts_while_too_small(k)) continue;  // it would act behind the notice
    if (k != Key_repaint && !(k == Key_suspend && !suspend_held() && job_control())) return k;
    unread.check();
    if (k == Key_suspend) {
      suspend();
      continue;
    }
    r_->invalidate();
    notice_shown_ = false;
    if (drawn_) draw(last_);
  }
  return Key_none;
}

int Tty_terminal::wait_ms(int64_t start, int timeout_ms, int64_t now) const {
  int wait = -1;
  if (timeout_ms >= 0) wait = static_cast<int>(std::max<int64_t>(0, start + timeout_ms - now));
  const int esc = dec_.ms_until_timeout(now);
  if (esc >= 0 && (wait < 0 || esc < wait)) wait = esc;
  return wait;
}

Tty_terminal::Woke Tty_terminal::wait_and_feed(int wait, std::span<pollfd> also, bool waiting) {
  // The terminal, the signal wake-up and the caller's descriptors in one wait.
  fds_.assign({{in_fd_, POLLIN, 0}, {signal_wake_fd(), POLLIN, 0}});
  fds_.insert(fds_.end(), also.begin(), also.end());
  const int r = poll(fds_.data(), fds_.size(), wait);
  if (r < 0 && errno != EINTR) return Woke::lost;
  bool other_ready = false;
  for (size_t i = 0; i < also.size(); ++i) {
    also[i].revents = r > 0 ? fds_[i + 2].revents : 0;
    other_ready = other_ready || also[i].revents != 0;
  }
  const pollfd* fds = fds_.data();
  if (r > 0 && fds[1].fd >= 0 && fds[1].revents) drain_signal_wake_fd();
  if (r > 0 && (fds[0].revents & POLLIN)) {
    std::array<uint8_t, 256> buf{};
    const ssize_t n = ::read(in_fd_, buf.data(), buf.size());
    if (n > 0) {
      // Bytes that were already waiting count as arriving with the ones read before them.
      if (!waiting) fed_ms_ = mono_ms();
      dec_.feed(buf.data(), static_cast<size_t>(n), fed_ms_);
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
      return Woke::lost;
    }
  } else if (r > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
    return Woke::lost;
  }
  return other_ready ? Woke::other : Woke::keys;
}

bool Tty_terminal::timed_out(int64_t start, int timeout_ms) {
  if (timeout_ms < 0 || mono_ms() - start < timeout_ms) return false;
  if (dec_.pending() && !input_waiting()) dec_.tick(mono_ms());
  return !dec_.has_key();
}

int Tty_terminal::read_key(int timeout_ms, std::span<pollfd> also) {
  if (!open_) return Key_no_terminal;
  const int64_t start = mono_ms();
  for (;;) {
    if (!keep_up()) return Key_terminate;
    const int64_t now = mono_ms();
    Unread unread{*this};
    judge_escape(now, unread);
    const int k = next_key(unread);
    if (k != Key_none) return k;
    const bool waiting = unread.check();
    const Woke woke = wait_and_feed(wait_ms(start, timeout_ms, now), also, waiting);
    if (woke == Woke::lost) return lost_terminal();
    if (dec_.has_key()) continue;
    if (woke == Woke::other || timed_out(start, timeout_ms)) return Key_none;
  }
}

}  // namespace

std::unique_ptr<Terminal> make_tty_terminal() { return std::make_unique<Tty_terminal>(); }

}  // namespace bt
