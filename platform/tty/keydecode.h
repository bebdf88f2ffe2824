// The key decoder: turns the bytes a terminal sends into PC key codes. It knows no terminal
// library and takes the time from its caller, so that it can be tested and fuzzed without waiting.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kit/keys.h"
#include "platform/kit/mouse.h"

namespace bt {

// Keys of the enhanced PC keyboard that a terminal can send but the program does not act on;
// they arrive with their BIOS codes so that they never pass for another key.
constexpr int KEY_F11 = 256 + 133;
constexpr int KEY_F12 = 256 + 134;
constexpr int KEY_CTRL_UP = 256 + 141;
constexpr int KEY_CTRL_DOWN = 256 + 145;
// Ctrl-@ (byte 0): the PC gives it as an extended key, never as character 0.
constexpr int KEY_CTRL_AT = 256 + 3;

// Whether a key acts while the terminal is too small for the screen and shows only a notice:
// ESC (quit), Ctrl-L and Ctrl-Z do; every other key would act unseen and is dropped.
bool acts_while_too_small(int key);

class Key_decoder {
 public:
  // How long a lone ESC waits for the rest of a sequence before it counts as the ESC key.
  static constexpr int Esc_timeout_ms = 25;
  // Longest escape sequence kept; a longer one is skipped to its end and dropped.
  static constexpr size_t Max_sequence = 32;
  // Decoded keys waiting to be taken; beyond this, further keys are dropped.
  static constexpr size_t Max_queued = 4096;

  // Knows the sequences xterm, tmux, rxvt and the Linux console send from the start.
  Key_decoder() = default;

  // Binds an escape sequence (beginning with ESC, at most Max_sequence bytes) to a key code,
  // replacing an earlier binding of the same sequence. Returns false for an unusable sequence.
  bool add_sequence(std::string_view seq, int key);
  // The key code bound to seq, or -1.
  int lookup(std::string_view seq) const;

  // An ESC followed at once (in the same read, or within Esc_timeout_ms) by a byte that begins
  // no sequence and is no ESC is Alt and the key that byte begins: Key_alt + its code.
  // Feeds bytes that arrived at now_ms. A pending sequence that timed out before now_ms is
  // settled first, as if the clock had been checked before the bytes came.
  void feed(std::string_view bytes, int64_t now_ms);
  void feed(const uint8_t* data, size_t n, int64_t now_ms) {
    feed(std::string_view(reinterpret_cast<const char*>(data), n), now_ms);
  }
  // Settles a pending ESC, sequence or character whose bytes stopped arriving Esc_timeout_ms ago.
  void tick(int64_t now_ms);
  // Milliseconds from now_ms until tick() would settle what is pending, or -1 when nothing is.
  int ms_until_timeout(int64_t now_ms) const;

  bool has_key() const { return !keys_.empty(); }
  // The next decoded key, or -1 when there is none. Key_mouse stands for a mouse report, which
  // mouse() then gives.
  int take_key();
  // The report of the last Key_mouse taken.
  const Mouse_report& mouse() const { return mouse_; }
  // True while bytes of an unfinished sequence or character are held.
  bool pending() const { return state_ != State::ground; }

 private:
  enum class State { ground, escape, skip, utf8, x10 };

  void byte(uint8_t b);
  void ground_byte(uint8_t b);
  void escape_byte(uint8_t b);
  void utf8_byte(uint8_t b);
  void settle_timeout();
  void emit(int key);
  void emit_mouse(const Mouse_report& m);
  bool is_proper_prefix(const std::string& s) const;

  struct Binding {
    std::string seq;
    int key;
  };
  // The sequences added (from the terminal description), sorted, each once; they stand before
  // the built-in ones.
  std::vector<Binding> added_;
  std::deque<int> keys_;
  std::deque<Mouse_report> mice_;  // one for each Key_mouse in keys_, in the same order
  Mouse_report mouse_;
  State state_ = State::ground;
  std::string seq_;        // bytes of the escape sequence so far, ESC included (x10: the report)
  uint32_t code_ = 0;      // UTF-8: code point so far
  int need_ = 0;           // UTF-8: continuation bytes still expected
  uint32_t min_code_ = 0;  // UTF-8: smallest code point the lead byte may encode
  int64_t last_byte_ms_ = 0;
  bool alt_ = false;  // an ESC came just before the key being decoded: the key is an Alt key
};

}  // namespace bt
