// The key decoder: a table of escape sequences, the framing of sequences the table does not know
// (so that they are dropped whole), the lone-ESC timeout and UTF-8 characters to code page 437.
#include "platform/tty/keydecode.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "platform/kit/glyphs.h"

namespace bt {

namespace {

constexpr uint8_t Esc = 0x1B;

struct Builtin_binding {
  const char* seq;
  int key;
};

// Sequences whose form differs between terminals or terminal modes.
constexpr Builtin_binding Builtin[] = {
    // Cursor keys: normal and application cursor mode.
    {"\x1b[A", KEY_UP},
    {"\x1b[B", KEY_DOWN},
    {"\x1b[C", KEY_RIGHT},
    {"\x1b[D", KEY_LEFT},
    {"\x1bOA", KEY_UP},
    {"\x1bOB", KEY_DOWN},
    {"\x1bOC", KEY_RIGHT},
    {"\x1bOD", KEY_LEFT},
    // Home and End: xterm in both modes, VT220 style (tmux, the Linux console), rxvt.
    {"\x1b[H", KEY_HOME},
    {"\x1bOH", KEY_HOME},
    {"\x1b[1~", KEY_HOME},
    {"\x1b[7~", KEY_HOME},
    {"\x1b[F", KEY_END},
    {"\x1bOF", KEY_END},
    {"\x1b[4~", KEY_END},
    {"\x1b[8~", KEY_END},
    {"\x1b[2~", KEY_INSERT},
    {"\x1b[3~", KEY_DELETE},
    {"\x1b[5~", KEY_PGUP},
    {"\x1b[6~", KEY_PGDN},
    // rxvt marks Ctrl with a final ^ and has its own Ctrl and Shift cursor keys.
    {"\x1b[7^", KEY_CTRL_HOME},
    {"\x1b[8^", KEY_CTRL_END},
    {"\x1b[5^", KEY_CTRL_PGUP},
    {"\x1b[6^", KEY_CTRL_PGDN},
    {"\x1bOa", KEY_CTRL_UP},
    {"\x1bOb", KEY_CTRL_DOWN},
    {"\x1bOc", KEY_CTRL_RIGHT},
    {"\x1bOd", KEY_CTRL_LEFT},
    {"\x1b[a", KEY_UP},
    {"\x1b[b", KEY_DOWN},
    {"\x1b[c", KEY_RIGHT},
    {"\x1b[d", KEY_LEFT},
    // Function keys: xterm's F1-F4, VT220 and rxvt numbers, the Linux console's F1-F5.
    {"\x1bOP", KEY_F1},
    {"\x1bOQ", KEY_F2},
    {"\x1bOR", KEY_F3},
    {"\x1bOS", KEY_F4},
    {"\x1b[11~", KEY_F1},
    {"\x1b[12~", KEY_F2},
    {"\x1b[13~", KEY_F3},
    {"\x1b[14~", KEY_F4},
    {"\x1b[15~", KEY_F5},
    {"\x1b[17~", KEY_F6},
    {"\x1b[18~", KEY_F7},
    {"\x1b[19~", KEY_F8},
    {"\x1b[20~", KEY_F9},
    {"\x1b[21~", KEY_F10},
    {"\x1b[23~", KEY_F11},
    {"\x1b[24~", KEY_F12},
    {"\x1b[[A", KEY_F1},
    {"\x1b[[B", KEY_F2},
    {"\x1b[[C", KEY_F3},
    {"\x1b[[D", KEY_F4},
    {"\x1b[[E", KEY_F5},
    {"\x1b[Z", KEY_SHIFT_TAB},
    {"\x1bOM", KEY_ENTER},  // keypad Enter in application keypad mode
    // Alt-Home and Alt-End: xterm's modifier 3, in the forms of the Home and End keys above.
    {"\x1b[1;3H", Key_alt + KEY_HOME},
    {"\x1b[1;3F", Key_alt + KEY_END},
    {"\x1b[1;3~", Key_alt + KEY_HOME},
    {"\x1b[7;3~", Key_alt + KEY_HOME},
    {"\x1b[4;3~", Key_alt + KEY_END},
    {"\x1b[8;3~", Key_alt + KEY_END},
};

// Keys that xterm sends with a modifier parameter (CSI 1;m X or CSI n;m ~). Shift leaves a PC
// cursor key as it is; Ctrl gives its own code where the PC has one.
struct Modified {
  const char* base;  // the final letter, or the number before ~
  bool tilde;
  int plain;
  int ctrl;  // 0: the PC has no Ctrl form
};
constexpr Modified Modifiable[] = {
    {"A", false, KEY_UP, KEY_CTRL_UP},
    {"B", false, KEY_DOWN, KEY_CTRL_DOWN},
    {"C", false, KEY_RIGHT, KEY_CTRL_RIGHT},
    {"D", false, KEY_LEFT, KEY_CTRL_LEFT},
    {"H", false, KEY_HOME, KEY_CTRL_HOME},
    {"F", false, KEY_END, KEY_CTRL_END},
    {"1", true, KEY_HOME, KEY_CTRL_HOME},
    {"7", true, KEY_HOME, KEY_CTRL_HOME},
    {"4", true, KEY_END, KEY_CTRL_END},
    {"8", true, KEY_END, KEY_CTRL_END},
    {"5", true, KEY_PGUP, KEY_CTRL_PGUP},
    {"6", true, KEY_PGDN, KEY_CTRL_PGDN},
    {"2", true, KEY_INSERT, 0},
    {"3", true, KEY_DELETE, 0},
};

// The built-in sequences and the Shift, Ctrl and rxvt forms of the modifiable keys, in one
// sorted table made when the program is built.
struct Fixed_seq {
  char s[8];
  uint8_t n;
  int key;
  constexpr std::string_view view() const { return {s, n}; }
};

constexpr Fixed_seq fixed(std::string_view a, std::string_view b, std::string_view c, int key) {
  Fixed_seq f{};
  for (std::string_view part : {a, b, c})
    for (const char ch : part) f.s[f.n++] = ch;
  f.key = key;
  return f;
}

constexpr size_t fixed_count() {
  size_t n = std::size(Builtin);
  for (const Modified& m : Modifiable) n += 1u + (m.ctrl != 0 ? 1u : 0u) + (m.tilde ? 1u : 0u);
  return n;
}

constexpr std::array<Fixed_seq, fixed_count()> make_table() {
  std::array<Fixed_seq, fixed_count()> t{};
  size_t k = 0;
  for (const Builtin_binding& b : Builtin) t[k++] = fixed(b.seq, "", "", b.key);
  for (const Modified& m : Modifiable) {
    if (m.tilde) {
      t[k++] = fixed("\x1b[", m.base, ";2~", m.plain);
      if (m.ctrl) t[k++] = fixed("\x1b[", m.base, ";5~", m.ctrl);
      t[k++] = fixed("\x1b[", m.base, "$", m.plain);  // rxvt's Shift
    } else {
      t[k++] = fixed("\x1b[1;2", m.base, "", m.plain);
      if (m.ctrl) t[k++] = fixed("\x1b[1;5", m.base, "", m.ctrl);
    }
  }
  std::sort(t.begin(), t.end(), [](const Fixed_seq& a, const Fixed_seq& b) { return a.view() < b.view(); });
  return t;
}

constexpr auto Table = make_table();

constexpr bool each_once() {
  for (size_t i = 1; i < Table.size(); ++i)
    if (Table[i - 1].view() == Table[i].view()) return false;
  return true;
}
static_assert(each_once(), "a sequence bound twice");

bool usable(std::string_view seq) {
  return seq.size() >= 2 && seq.size() <= Key_decoder::Max_sequence && static_cast<uint8_t>(seq[0]) == Esc;
}

bool is_final(uint8_t b) { return b >= 0x40 && b <= 0x7E; }

// Reads the decimal number that begins at p (at most 5 digits), or -1.
int number_at(std::string_view s, size_t& p) {
  int v = 0;
  const size_t from = p;
  while (p < s.size() && s[p] >= '0' && s[p] <= '9' && p - from < 5) v = v * 10 + (s[p++] - '0');
  return p == from || (p < s.size() && s[p] >= '0' && s[p] <= '9') ? -1 : v;
}

// An SGR mouse report, CSI < code ; column ; row M (press) or m (release), with the column and
// row counted from 1; false when seq is not one.
bool sgr_mouse(std::string_view seq, Mouse_report& m) {
  constexpr std::string_view Intro = "\x1b[<";
  if (seq.substr(0, Intro.size()) != Intro || (seq.back() != 'M' && seq.back() != 'm')) return false;
  size_t p = Intro.size();
  int v[3];
  for (int i = 0; i < 3; ++i) {
    v[i] = number_at(seq, p);
    if (v[i] < 0 || p >= seq.size() || seq[p] != (i < 2 ? ';' : seq.back())) return false;
    ++p;
  }
  if (p != seq.size() || v[1] < 1 || v[2] < 1 || v[0] > 255) return false;
  m = mouse_from_code(v[0], v[1] - 1, v[2] - 1, seq.back() == 'm');
  return true;
}
bool is_control(uint8_t b) { return b < 0x20 || b >= 0x7F; }

// Whether seq (ESC and at least one more byte) is a whole sequence by the shape terminals use:
// ESC and one byte; CSI parameters up to a final byte (rxvt also ends one with $); the Linux
// console's ESC [ [ and one letter; SS3 with optional parameters and a final byte.
bool sequence_complete(const std::string& seq) {
  const size_t n = seq.size();
  const char intro = seq[1];
  if (intro != '[' && intro != 'O') return true;
  if (n == 2) return false;
  const auto last = static_cast<uint8_t>(seq[n - 1]);
  if (intro == '[' && seq[2] == '[') return n == 4;
  return is_final(last) || (intro == '[' && last == '$');
}

}  // namespace

bool acts_while_too_small(int key) {
  constexpr int Ctrl_l = 12, Ctrl_z = 26;
  return key == KEY_ESC || key == Ctrl_l || key == Ctrl_z;
}

bool Key_decoder::add_sequence(std::string_view seq, int key) {
  if (!usable(seq)) return false;
  const auto it =
      std::lower_bound(added_.begin(), added_.end(), seq,
                       [](const Binding& b, std::string_view s) { return std::string_view(b.seq) < s; });
  if (it != added_.end() && it->seq == seq)
    it->key = key;
  else
    added_.insert(it, Binding{std::string(seq), key});
  return true;
}

int Key_decoder::lookup(std::string_view seq) const {
  const auto it =
      std::lower_bound(added_.begin(), added_.end(), seq,
                       [](const Binding& b, std::string_view s) { return std::string_view(b.seq) < s; });
  if (it != added_.end() && it->seq == seq) return it->key;
  const auto bi = std::lower_bound(Table.begin(), Table.end(), seq,
                                   [](const Fixed_seq& b, std::string_view s) { return b.view() < s; });
  return bi != Table.end() && bi->view() == seq ? bi->key : -1;
}

bool Key_decoder::is_proper_prefix(const std::string& s) const {
  const std::string_view v(s);
  auto extends = [&](std::string_view seq) { return seq.size() > v.size() && seq.substr(0, v.size()) == v; };
  const auto it = std::upper_bound(added_.begin(), added_.end(), v, [](std::string_view x, const Binding& b) {
    return x < std::string_view(b.seq);
  });
  if (it != added_.end() && extends(it->seq)) return true;
  const auto bi = std::upper_bound(Table.begin(), Table.end(), v,
                                   [](std::string_view x, const Fixed_seq& b) { return x < b.view(); });
  return bi != Table.end() && extends(bi->view());
}

void Key_decoder::feed(std::string_view bytes, int64_t now_ms) {
  tick(now_ms);
  for (const char c : bytes) {
    last_byte_ms_ = now_ms;
    byte(static_cast<uint8_t>(c));
  }
}

void Key_decoder::tick(int64_t now_ms) {
  if (state_ != State::ground && now_ms - last_byte_ms_ >= Esc_timeout_ms) settle_timeout();
}

int Key_decoder::ms_until_timeout(int64_t now_ms) const {
  if (state_ == State::ground) return -1;
  const int64_t left = last_byte_ms_ + Esc_timeout_ms - now_ms;
  return left < 0 ? 0 : static_cast<int>(left);
}

int Key_decoder::take_key() {
  if (keys_.empty()) return -1;
  const int k = keys_.front();
  keys_.pop_front();
  if (k == Key_mouse) {
    mouse_ = mice_.front();
    mice_.pop_front();
  }
  return k;
}

void Key_decoder::emit(int key) {
  if (alt_) key += Key_alt;
  alt_ = false;
  if (keys_.size() < Max_queued) keys_.push_back(key);
}

void Key_decoder::emit_mouse(const Mouse_report& m) {
  if (keys_.size() >= Max_queued) return;
  keys_.push_back(Key_mouse);
  mice_.push_back(m);
}

void Key_decoder::settle_timeout() {
  // Anything else cut short (a broken sequence, a character or a mouse report) is dropped.
  if (state_ == State::escape) {
    // The terminal writes a sequence at once; bytes that stopped halfway were not one.
    if (const int k = lookup(seq_); k >= 0)
      emit(k);
    else if (seq_.size() == 1)
      emit(KEY_ESC);
  }
  seq_.clear();
  state_ = State::ground;
  alt_ = false;  // an Alt character cut off halfway
}

void Key_decoder::byte(uint8_t b) {
  switch (state_) {
    case State::ground: ground_byte(b); break;
    case State::escape: escape_byte(b); break;
    case State::skip:
      if (is_control(b)) {
        state_ = State::ground;
        ground_byte(b);
      } else if (is_final(b) || b == '$') {
        state_ = State::ground;
      }
      break;
    case State::utf8: utf8_byte(b); break;
    case State::x10:
      // The three bytes after ESC [ M are the button code and the cell, each plus 32.
      seq_.push_back(static_cast<char>(b));
      if (seq_.size() == 3) {
        const auto at = [this](size_t i) { return static_cast<uint8_t>(seq_[i]); };
        if (at(0) >= 32 && at(1) > 32 && at(2) > 32)
          emit_mouse(mouse_from_code(at(0) - 32, at(1) - 33, at(2) - 33, false));
        seq_.clear();
        state_ = State::ground;
      }
      break;
  }
}

void Key_decoder::ground_byte(uint8_t b) {
  if (b == Esc) {
    seq_.assign(1, static_cast<char>(Esc));
    state_ = State::escape;
  } else if (b == 127 || b == 8) {
    emit(KEY_BACKSPACE);
  } else if (b == 13 || b == 10) {
    emit(KEY_ENTER);
  } else if (b == 0) {
    emit(KEY_CTRL_AT);
  } else if (b < 0x80) {
    emit(b);
  } else if (b >= 0xC2 && b <= 0xF4) {
    need_ = b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    code_ = b & (0x3Fu >> need_);
    min_code_ = need_ == 1 ? 0x80 : need_ == 2 ? 0x800 : 0x10000;
    state_ = State::utf8;
  } else {
    alt_ = false;  // other bytes above 127 cannot begin a UTF-8 character and are dropped
  }
}

void Key_decoder::escape_byte(uint8_t b) {
  std::string cand = seq_;
  cand.push_back(static_cast<char>(b));
  if (is_proper_prefix(cand)) {
    seq_ = std::move(cand);
    return;
  }
  if (const int k = lookup(cand); k >= 0) {
    emit(k);
    seq_.clear();
    state_ = State::ground;
    return;
  }
  if (cand == "\x1b[M") {
    // The older mouse report of xterm (a terminal that knows no SGR form): three bytes follow.
    seq_.clear();
    state_ = State::x10;
    return;
  }
  if (seq_.size() == 1 && b != Esc) {
    // A terminal sends Alt and a key as ESC and the key in one write: the key begins no
    // sequence, so the two are one Alt key, never the ESC key.
    seq_.clear();
    state_ = State::ground;
    alt_ = true;
    ground_byte(b);
    return;
  }
  if (is_control(b) || seq_.size() == 1) {
    // A second ESC: the first was the ESC key. A control byte is never part of a sequence, so
    // what came before it was a broken sequence. Either way the byte stands on its own.
    if (seq_.size() == 1) emit(KEY_ESC);
    seq_.clear();
    state_ = State::ground;
    ground_byte(b);
    return;
  }
  if (sequence_complete(cand)) {
    if (Mouse_report m; sgr_mouse(cand, m)) emit_mouse(m);
    seq_.clear();
    state_ = State::ground;
  } else if (cand.size() >= Max_sequence) {
    seq_.clear();
    state_ = State::skip;
  } else {
    seq_ = std::move(cand);
  }
}

void Key_decoder::utf8_byte(uint8_t b) {
  if ((b & 0xC0) != 0x80) {
    state_ = State::ground;
    alt_ = false;
    ground_byte(b);
    return;
  }
  code_ = (code_ << 6) | (b & 0x3Fu);
  if (--need_ > 0) return;
  state_ = State::ground;
  const bool valid = code_ >= min_code_ && code_ <= 0x10FFFF && (code_ < 0xD800 || code_ > 0xDFFF);
  const int pc = valid ? cp437_from_unicode(code_) : -1;
  if (pc >= 0)
    emit(pc);
  else
    alt_ = false;
}

}  // namespace bt
