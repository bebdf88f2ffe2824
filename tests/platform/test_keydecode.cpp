// The key decoder against the bytes real terminals send, with time given by the test.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/tty/keydecode.h"

namespace bt {
namespace {

std::vector<int> drain(Key_decoder& d) {
  std::vector<int> out;
  while (d.has_key()) out.push_back(d.take_key());
  return out;
}

// Feeds bytes at time t and returns what came out at once, without waiting for any timeout.
std::vector<int> keys_of(Key_decoder& d, const std::string& bytes, int64_t t = 0) {
  d.feed(bytes, t);
  return drain(d);
}

struct Sent {
  const char* what;
  std::string bytes;
  int key;
};

// As xterm-256color and tmux-256color send them (tmux send-keys), in both cursor modes, plus
// the forms of rxvt and the Linux console.
const Sent Terminal_keys[] = {
    {"F1 SS3", "\x1bOP", KEY_F1},
    {"F2 SS3", "\x1bOQ", KEY_F2},
    {"F3 SS3", "\x1bOR", KEY_F3},
    {"F4 SS3", "\x1bOS", KEY_F4},
    {"F1 rxvt", "\x1b[11~", KEY_F1},
    {"F1 linux", "\x1b[[A", KEY_F1},
    {"F3 linux", "\x1b[[C", KEY_F3},
    {"F5", "\x1b[15~", KEY_F5},
    {"F10", "\x1b[21~", KEY_F10},
    {"F12", "\x1b[24~", KEY_F12},
    {"Up", "\x1b[A", KEY_UP},
    {"Up app", "\x1bOA", KEY_UP},
    {"Down", "\x1b[B", KEY_DOWN},
    {"Down app", "\x1bOB", KEY_DOWN},
    {"Right", "\x1b[C", KEY_RIGHT},
    {"Right app", "\x1bOC", KEY_RIGHT},
    {"Left", "\x1b[D", KEY_LEFT},
    {"Left app", "\x1bOD", KEY_LEFT},
    {"Home tmux", "\x1b[1~", KEY_HOME},
    {"Home xterm", "\x1b[H", KEY_HOME},
    {"Home app", "\x1bOH", KEY_HOME},
    {"Home rxvt", "\x1b[7~", KEY_HOME},
    {"End tmux", "\x1b[4~", KEY_END},
    {"End xterm", "\x1b[F", KEY_END},
    {"End app", "\x1bOF", KEY_END},
    {"End rxvt", "\x1b[8~", KEY_END},
    {"PgUp", "\x1b[5~", KEY_PGUP},
    {"PgDn", "\x1b[6~", KEY_PGDN},
    {"Insert", "\x1b[2~", KEY_INSERT},
    {"Delete", "\x1b[3~", KEY_DELETE},
    {"Shift-Tab", "\x1b[Z", KEY_SHIFT_TAB},
    {"C-Home", "\x1b[1;5H", KEY_CTRL_HOME},
    {"C-End", "\x1b[1;5F", KEY_CTRL_END},
    {"C-PgUp", "\x1b[5;5~", KEY_CTRL_PGUP},
    {"C-PgDn", "\x1b[6;5~", KEY_CTRL_PGDN},
    {"C-Left", "\x1b[1;5D", KEY_CTRL_LEFT},
    {"C-Right", "\x1b[1;5C", KEY_CTRL_RIGHT},
    {"C-Up", "\x1b[1;5A", KEY_CTRL_UP},
    {"C-Home rxvt", "\x1b[7^", KEY_CTRL_HOME},
    {"C-PgDn rxvt", "\x1b[6^", KEY_CTRL_PGDN},
    {"C-Left rxvt", "\x1bOd", KEY_CTRL_LEFT},
    {"S-Up", "\x1b[1;2A", KEY_UP},
    {"S-End", "\x1b[4;2~", KEY_END},
    {"keypad Enter", "\x1bOM", KEY_ENTER},
    // Single bytes.
    {"Backspace DEL", "\x7f", KEY_BACKSPACE},
    {"Backspace BS", "\x08", KEY_BACKSPACE},
    {"Enter CR", "\r", KEY_ENTER},
    {"Enter LF", "\n", KEY_ENTER},
    {"Tab", "\t", KEY_TAB},
    {"Ctrl-C", "\x03", KEY_CTRL_C},
    {"Ctrl-Z", "\x1a", 26},
    {"Ctrl-backslash", "\x1c", 28},
    {"Ctrl-@", std::string(1, '\0'), KEY_CTRL_AT},
    {"letter", "a", 'a'},
    {"tilde", "~", '~'},
    // UTF-8 characters that code page 437 has above 127.
    {"e acute", "\xc3\xa9", 0x82},
    {"box vertical", "\xe2\x94\x82", 0xB3},
    {"y diaeresis", "\xc3\xbf", 0x98},
    {"no-break space", "\xc2\xa0", 0xFF},
    {"peseta", "\xe2\x82\xa7", 0x9E},
};

TEST(Key_decoder, TerminalSequencesDecodeAtOnce) {
  for (const Sent& s : Terminal_keys) {
    Key_decoder d;
    EXPECT_EQ(keys_of(d, s.bytes), std::vector<int>{s.key}) << s.what;
    EXPECT_FALSE(d.pending()) << s.what;
  }
}

TEST(Key_decoder, SequencesSplitAcrossReadsStillDecode) {
  // A slow link delivers a sequence in pieces, each within the ESC timeout of the one before.
  for (const Sent& s : Terminal_keys) {
    Key_decoder d;
    std::vector<int> got;
    int64_t t = 1000;
    for (const char c : s.bytes) {
      d.tick(t);
      for (int k : keys_of(d, std::string(1, c), t)) got.push_back(k);
      t += Key_decoder::Esc_timeout_ms - 1;
    }
    EXPECT_EQ(got, std::vector<int>{s.key}) << s.what;
  }
}

TEST(Key_decoder, KeysInOneReadComeOutInOrder) {
  Key_decoder d;
  EXPECT_EQ(keys_of(d, "a\x1b[21~\x1bOA\x1b[1;5Hz\r"),
            (std::vector<int>{'a', KEY_F10, KEY_UP, KEY_CTRL_HOME, 'z', KEY_ENTER}));
}

TEST(Key_decoder, LoneEscIsTheEscKeyAfterTheTimeout) {
  Key_decoder d;
  EXPECT_TRUE(keys_of(d, "\x1b", 100).empty());
  d.tick(110);
  EXPECT_FALSE(d.has_key());
  EXPECT_EQ(d.ms_until_timeout(110), 15);
  d.tick(124);
  EXPECT_FALSE(d.has_key());
  d.tick(125);
  EXPECT_EQ(drain(d), std::vector<int>{KEY_ESC});
  EXPECT_EQ(d.ms_until_timeout(125), -1);
}

TEST(Key_decoder, EscTimeoutSeparatesKeysThatOnlyLookLikeASequence) {
  Key_decoder d;
  // ESC alone, then "[A" typed later: three keys, not Up.
  d.feed("\x1b", 0);
  EXPECT_EQ(keys_of(d, "[A", 30), (std::vector<int>{KEY_ESC, '[', 'A'}));
  // The same bytes within the timeout are Up.
  d.feed("\x1b", 100);
  EXPECT_EQ(keys_of(d, "[A", 110), std::vector<int>{KEY_UP});
}

TEST(Key_decoder, EscBeforeAnotherEscIsKeptAsEsc) {
  Key_decoder d;
  EXPECT_EQ(keys_of(d, "\x1b\x1b"), std::vector<int>{KEY_ESC});
  d.tick(Key_decoder::Esc_timeout_ms);
  EXPECT_EQ(drain(d), std::vector<int>{KEY_ESC});
}

TEST(Key_decoder, EscAndAKeyAtOnceIsAltAndThatKey) {
  // A terminal sends Alt-x as ESC and x in one write; only a second ESC, or a gap longer than
  // the escape delay, makes the ESC a key of its own.
  const struct {
    std::string bytes;
    std::vector<int> keys;
  } at_once[] = {
      {"\x1bx", {Key_alt + 'x'}},
      {"\x1b"
       "1",
       {Key_alt + '1'}},
      {"\x1b"
       "0",
       {Key_alt + '0'}},
      {"\x1b ", {Key_alt + ' '}},
      {"\x1b\r", {Key_alt + KEY_ENTER}},
      {"\x1b\x7f", {Key_alt + KEY_BACKSPACE}},
      {"\x1b\x03", {Key_alt + KEY_CTRL_C}},
      {"\x1b\xc3\xa9", {Key_alt + 0x82}},  // Alt and a character above ASCII
      {"\x1b\xe2\x82\xacq", {'q'}},        // Alt and a character with no PC code
      {"\x1b\xc3q", {'q'}},                // Alt and a broken character
      {"\x1bxy", {Key_alt + 'x', 'y'}},    // Alt holds for one key only
      {"\x1b\x1bOQ", {KEY_ESC, KEY_F2}},   // ESC, then F2
      {"\x1b\x1b[B", {KEY_ESC, KEY_DOWN}},
      {"\x1b\x1bx", {KEY_ESC, Key_alt + 'x'}},
      {"\x1bOQ\x1bq", {KEY_F2, Key_alt + 'q'}},
      {"\x1b \x1b", {Key_alt + ' '}},  // the last ESC waits for its timeout
  };
  for (const auto& q : at_once) {
    Key_decoder d;
    EXPECT_EQ(keys_of(d, q.bytes), q.keys) << q.bytes.substr(1);
    // Split into one read a byte at the same moment: the same keys.
    Key_decoder bytewise;
    std::vector<int> got;
    for (const char c : q.bytes)
      for (int k : keys_of(bytewise, std::string(1, c), 0)) got.push_back(k);
    EXPECT_EQ(got, q.keys) << q.bytes.substr(1);
  }
  for (int k : {Key_alt + 'x', Key_alt + KEY_ENTER, Key_alt + 0x82}) {
    EXPECT_TRUE(is_alt_key(k));
    EXPECT_FALSE(is_alt_key(alt_base(k)));
  }
  EXPECT_FALSE(is_alt_key(KEY_ESC));
  EXPECT_FALSE(is_alt_key(KEY_CTRL_PGUP));
}

TEST(Key_decoder, OnlyEscCtrlLAndCtrlZActBehindTheSmallTerminalNotice) {
  for (int k : std::initializer_list<int>{KEY_ESC, 12, 26}) EXPECT_TRUE(acts_while_too_small(k)) << k;
  for (int k : std::initializer_list<int>{KEY_DOWN, KEY_F2, KEY_F3, KEY_ENTER, 'a', 3, Key_alt + 'x',
                                          Key_alt + KEY_ESC})
    EXPECT_FALSE(acts_while_too_small(k)) << k;
}

TEST(Key_decoder, EscTypedApartFromTheNextKeyStaysEsc) {
  // As a person types them: the ESC key, then another key more than the escape delay later.
  const struct {
    int64_t gap_ms;
    std::vector<int> keys;
  } gaps[] = {
      {0, {Key_alt + 'x'}},
      {Key_decoder::Esc_timeout_ms - 1, {Key_alt + 'x'}},
      {Key_decoder::Esc_timeout_ms, {KEY_ESC, 'x'}},
      {300, {KEY_ESC, 'x'}},
  };
  for (const auto& g : gaps) {
    Key_decoder d;
    std::vector<int> got = keys_of(d, "\x1b", 1000);
    for (int k : keys_of(d, "x", 1000 + g.gap_ms)) got.push_back(k);
    EXPECT_EQ(got, g.keys) << "gap " << g.gap_ms;
  }
}

constexpr int Alt_home = Key_alt + KEY_HOME, Alt_end = Key_alt + KEY_END;

TEST(Key_decoder, AltDigitsAndAltHomeEndAreTheirOwnKeys) {
  // Alt and a digit as ESC and the digit at once; Alt-Home and Alt-End as xterm and tmux send
  // them. Each stands for the key a terminal may keep for itself.
  const struct {
    std::string bytes;
    int key;
    int stands_for;
  } alts[] = {
      // \033 is ESC, and the digit after it stands on its own (an octal escape takes three).
      {"\0331", Key_alt + '1', KEY_F1},       {"\0332", Key_alt + '2', KEY_F2},
      {"\0333", Key_alt + '3', KEY_F3},       {"\0339", Key_alt + '9', KEY_F9},
      {"\0330", Key_alt + '0', KEY_F10},      {"\x1b[1;3H", Alt_home, KEY_CTRL_PGUP},
      {"\x1b[1;3F", Alt_end, KEY_CTRL_PGDN},  {"\x1b[1;3~", Alt_home, KEY_CTRL_PGUP},
      {"\x1b[7;3~", Alt_home, KEY_CTRL_PGUP}, {"\x1b[4;3~", Alt_end, KEY_CTRL_PGDN},
  };
  for (const auto& a : alts) {
    Key_decoder d;
    const std::vector<int> got = keys_of(d, a.bytes);
    ASSERT_EQ(got, std::vector<int>{a.key}) << a.bytes.substr(1);
    EXPECT_EQ(alternate_key(got[0]), a.stands_for) << a.bytes.substr(1);
  }
  // Every other key stands for itself.
  for (const int k : std::initializer_list<int>{KEY_F1, KEY_F10, KEY_CTRL_PGUP, KEY_HOME, '1', KEY_ESC,
                                                Key_alt + 'x', Key_alt + KEY_PGUP})
    EXPECT_EQ(alternate_key(k), k);
}

struct Mouse_case {
  const char* what;
  std::string bytes;
  Mouse_report m;
};

Mouse_report mouse(int button, int x, int y, bool release = false) {
  Mouse_report m;
  m.button = button;
  m.release = release;
  m.x = x;
  m.y = y;
  return m;
}

Mouse_report with(Mouse_report m, bool Mouse_report::*flag) {
  m.*flag = true;
  return m;
}

bool same(const Mouse_report& a, const Mouse_report& b) {
  return a.button == b.button && a.wheel == b.wheel && a.release == b.release && a.motion == b.motion &&
         a.shift == b.shift && a.alt == b.alt && a.ctrl == b.ctrl && a.x == b.x && a.y == b.y;
}

TEST(Key_decoder, MouseReportsDecodeWithTheirCell) {
  const Mouse_case cases[] = {
      {"left press", "\x1b[<0;1;1M", mouse(0, 0, 0)},
      {"left release", "\x1b[<0;10;5m", mouse(0, 9, 4, true)},
      {"right press", "\x1b[<2;80;25M", mouse(2, 79, 24)},
      {"wheel up", "\x1b[<64;20;3M", with(mouse(0, 19, 2), &Mouse_report::wheel)},
      {"wheel down", "\x1b[<65;20;3M", with(mouse(1, 19, 2), &Mouse_report::wheel)},
      {"Shift click", "\x1b[<4;7;8M", with(mouse(0, 6, 7), &Mouse_report::shift)},
      {"Ctrl click", "\x1b[<16;7;8M", with(mouse(0, 6, 7), &Mouse_report::ctrl)},
      {"drag", "\x1b[<32;7;8M", with(mouse(0, 6, 7), &Mouse_report::motion)},
      {"column 224", "\x1b[<0;224;2M", mouse(0, 223, 1)},
      {"column 1000, row 300", "\x1b[<0;1000;300M", mouse(0, 999, 299)},
      {"older form", "\x1b[M #!", mouse(0, 2, 0)},
      {"older form, release", "\x1b[M#+,", mouse(3, 10, 11, true)},
  };
  for (const Mouse_case& c : cases) {
    Key_decoder d;
    d.feed(c.bytes + "x", 0);
    EXPECT_EQ(d.take_key(), Key_mouse) << c.what;
    EXPECT_TRUE(same(d.mouse(), c.m)) << c.what;
    EXPECT_EQ(drain(d), std::vector<int>{'x'}) << c.what;
  }
  // Split over reads, and among keys: each report comes with its own key, in order.
  Key_decoder d;
  d.feed("a\x1b[<0;3", 0);
  d.feed("0;4M\x1b[<65;1;1Mb", 1);
  EXPECT_EQ(d.take_key(), 'a');
  EXPECT_EQ(d.take_key(), Key_mouse);
  EXPECT_TRUE(same(d.mouse(), mouse(0, 29, 3)));
  EXPECT_EQ(d.take_key(), Key_mouse);
  EXPECT_TRUE(same(d.mouse(), with(mouse(1, 0, 0), &Mouse_report::wheel)));
  EXPECT_EQ(d.take_key(), 'b');
}

TEST(Key_decoder, BrokenMouseReportsAreDroppedWhole) {
  for (const std::string bytes : {"\x1b[<0;0;5M", "\x1b[<0;5M", "\x1b[<0;5;5;5M", "\x1b[<0;999999;5M",
                                  "\x1b[<;5;5M", "\x1b[<0;5;5X", "\x1b[<999;5;5M"}) {
    Key_decoder d;
    EXPECT_EQ(keys_of(d, bytes + "x"), std::vector<int>{'x'}) << bytes.substr(1);
  }
}

TEST(Key_decoder, ClicksAndWheelStepsAreToldFromModifiedOnes) {
  EXPECT_TRUE(left_click(mouse(0, 1, 1)));
  EXPECT_FALSE(left_click(mouse(0, 1, 1, true)));
  EXPECT_FALSE(left_click(mouse(2, 1, 1)));
  EXPECT_FALSE(left_click(with(mouse(0, 1, 1), &Mouse_report::shift)));
  EXPECT_FALSE(left_click(with(mouse(0, 1, 1), &Mouse_report::motion)));
  EXPECT_EQ(wheel_step(with(mouse(0, 1, 1), &Mouse_report::wheel)), -1);
  EXPECT_EQ(wheel_step(with(mouse(1, 1, 1), &Mouse_report::wheel)), 1);
  EXPECT_EQ(wheel_step(with(with(mouse(1, 1, 1), &Mouse_report::wheel), &Mouse_report::ctrl)), 0);
  EXPECT_EQ(wheel_step(mouse(1, 1, 1)), 0);
}

// What real terminal emulators send for every key the viewer uses, with keypad transmit mode
// on (as the program sets it) and off.
TEST(Key_decoder, EveryKeyOfEachTerminalEmulatorDecodes) {
  const struct {
    const char* emulator;
    std::vector<std::pair<std::string, int>> keys;
  } emulators[] = {
      {"xterm, keypad mode",
       {{"\x1bOA", KEY_UP},
        {"\x1bOB", KEY_DOWN},
        {"\x1bOC", KEY_RIGHT},
        {"\x1bOD", KEY_LEFT},
        {"\x1bOH", KEY_HOME},
        {"\x1bOF", KEY_END},
        {"\x1b[5~", KEY_PGUP},
        {"\x1b[6~", KEY_PGDN},
        {"\x1b[1;5H", KEY_CTRL_HOME},
        {"\x1b[1;5F", KEY_CTRL_END},
        {"\x1b[5;5~", KEY_CTRL_PGUP},
        {"\x1b[6;5~", KEY_CTRL_PGDN},
        {"\x1bOP", KEY_F1},
        {"\x1bOQ", KEY_F2},
        {"\x1bOR", KEY_F3},
        {"\x1b[21~", KEY_F10}}},
      {"xterm",
       {{"\x1b[A", KEY_UP},
        {"\x1b[B", KEY_DOWN},
        {"\x1b[C", KEY_RIGHT},
        {"\x1b[D", KEY_LEFT},
        {"\x1b[H", KEY_HOME},
        {"\x1b[F", KEY_END}}},
      {"rxvt-unicode",
       {{"\x1b[A", KEY_UP},
        {"\x1b[B", KEY_DOWN},
        {"\x1b[C", KEY_RIGHT},
        {"\x1b[D", KEY_LEFT},
        {"\x1b[7~", KEY_HOME},
        {"\x1b[8~", KEY_END},
        {"\x1b[5~", KEY_PGUP},
        {"\x1b[6~", KEY_PGDN},
        {"\x1b[7^", KEY_CTRL_HOME},
        {"\x1b[8^", KEY_CTRL_END},
        {"\x1b[5^", KEY_CTRL_PGUP},
        {"\x1b[6^", KEY_CTRL_PGDN},
        {"\x1b[11~", KEY_F1},
        {"\x1b[12~", KEY_F2},
        {"\x1b[13~", KEY_F3},
        {"\x1b[21~", KEY_F10}}},
      // st sends Ctrl-Home as Home, so it cannot be told apart.
      {"st, keypad mode",
       {{"\x1b[1~", KEY_HOME},
        {"\x1b[4~", KEY_END},
        {"\x1b[1;5F", KEY_CTRL_END},
        {"\x1b[5;5~", KEY_CTRL_PGUP},
        {"\x1b[6;5~", KEY_CTRL_PGDN},
        {"\x1b[21~", KEY_F10}}},
      {"st", {{"\x1b[H", KEY_HOME}, {"\x1b[4~", KEY_END}}},
      {"tmux",
       {{"\x1bOP", KEY_F1},
        {"\x1bOQ", KEY_F2},
        {"\x1bOR", KEY_F3},
        {"\x1b[21~", KEY_F10},
        {"\x1b[1~", KEY_HOME},
        {"\x1b[4~", KEY_END},
        {"\x1b[1;5H", KEY_CTRL_HOME},
        {"\x1b[1;5F", KEY_CTRL_END},
        {"\x1b[5;5~", KEY_CTRL_PGUP},
        {"\x1b[6;5~", KEY_CTRL_PGDN},
        {"\x03", KEY_CTRL_C}}},
  };
  for (const auto& e : emulators)
    for (const auto& [bytes, key] : e.keys) {
      Key_decoder d;
      EXPECT_EQ(keys_of(d, bytes), std::vector<int>{key}) << e.emulator << ": " << bytes.substr(1);
    }
}

TEST(Key_decoder, UnknownSequencesAreDroppedWhole) {
  const char* unknown[] = {
      "\x1b[99~",    // no such key
      "\x1b[1;3A",   // Alt-Up
      "\x1b[3;5~",   // Ctrl-Delete
      "\x1bOx",      // keypad in application mode
      "\x1b[?1;2c",  // a device attributes report
      "\x1b[200~",   // start of a bracketed paste
      "\x1b[I",      // focus in
      "\x1b[[Z",     // Linux console form of nothing
      "\x1b[2 q",    // with an intermediate byte
      "\x1b[9$",     // rxvt's Shift form of a key that does not exist
  };
  for (const char* seq : unknown) {
    Key_decoder d;
    std::vector<int> got = keys_of(d, std::string(seq) + "z");
    d.tick(1000);
    for (int k : drain(d)) got.push_back(k);
    EXPECT_EQ(got, std::vector<int>{'z'}) << "sequence " << (seq + 1);
  }
}

TEST(Key_decoder, BrokenAndOverlongSequencesLeaveNoStrayCharacters) {
  Key_decoder d;
  // Stopped halfway: nothing when the timeout settles it.
  d.feed("\x1b[1;5", 0);
  d.tick(100);
  EXPECT_TRUE(drain(d).empty());
  EXPECT_FALSE(d.pending());
  // Interrupted by a control key: the key survives, the fragment does not.
  EXPECT_EQ(keys_of(d, "\x1b[1;\x03", 200), std::vector<int>{KEY_CTRL_C});
  // An ESC inside a sequence starts a new one.
  EXPECT_EQ(keys_of(d, "\x1b[1\x1b[B", 300), std::vector<int>{KEY_DOWN});
  // Longer than any sequence kept: skipped to its final byte.
  const std::string longseq = "\x1b[" + std::string(200, '1') + "~q";
  EXPECT_EQ(keys_of(d, longseq, 400), std::vector<int>{'q'});
  EXPECT_FALSE(d.pending());
}

TEST(Key_decoder, TerminfoSequencesReplaceAndExtendTheTable) {
  Key_decoder d;
  // A terminal whose description gives another meaning to a built-in sequence.
  ASSERT_TRUE(d.add_sequence("\x1b[1~", KEY_END));
  EXPECT_EQ(keys_of(d, "\x1b[1~"), std::vector<int>{KEY_END});
  // A form outside the usual CSI/SS3 shape: "ESC #" alone would be a whole (unknown) sequence.
  ASSERT_TRUE(d.add_sequence("\x1b#5", KEY_F4));
  EXPECT_EQ(keys_of(d, "\x1b#5"), std::vector<int>{KEY_F4});
  EXPECT_EQ(keys_of(d, "\x1b#6z"), std::vector<int>{'z'});
  // A sequence that is the beginning of a longer one: the timeout decides.
  ASSERT_TRUE(d.add_sequence("\x1b[", KEY_F9));
  EXPECT_EQ(keys_of(d, "\x1b[A"), std::vector<int>{KEY_UP});
  d.feed("\x1b[", 0);
  d.tick(Key_decoder::Esc_timeout_ms);
  EXPECT_EQ(drain(d), std::vector<int>{KEY_F9});
  // What a terminal description cannot bind.
  EXPECT_FALSE(d.add_sequence("", KEY_F1));
  EXPECT_FALSE(d.add_sequence("\x7f", KEY_F1));
  EXPECT_FALSE(d.add_sequence("\x1b", KEY_F1));
  EXPECT_FALSE(d.add_sequence("x[A", KEY_F1));
  EXPECT_FALSE(d.add_sequence("\x1b[" + std::string(40, '1') + "~", KEY_F1));
}

TEST(Key_decoder, Utf8WithoutACodePageCharacterIsDropped) {
  const char* dropped[] = {
      "\xe2\x82\xac",      // euro sign: not in the code page
      "\xe2\x98\xba",      // smiley: only as byte 1, which is Ctrl-A, not a typed character
      "\xc2\x85",          // a C1 control
      "\xc0\xaf",          // overlong
      "\xed\xa0\x80",      // surrogate
      "\xf4\x90\x80\x80",  // beyond Unicode
      "\x80",              // continuation without a lead
      "\xff",              // never in UTF-8
      "\xf0\x9f\x98\x80",  // an emoji
  };
  for (const char* s : dropped) {
    Key_decoder d;
    EXPECT_EQ(keys_of(d, std::string(s) + "k"), std::vector<int>{'k'}) << "bytes " << s;
  }
  Key_decoder d;
  // A character cut short by another key, or by the timeout.
  EXPECT_EQ(keys_of(d, "\xc3k"), std::vector<int>{'k'});
  d.feed("\xe2\x94", 0);
  d.tick(Key_decoder::Esc_timeout_ms);
  EXPECT_TRUE(drain(d).empty());
  EXPECT_FALSE(d.pending());
}

TEST(Key_decoder, QueueOfUntakenKeysIsBounded) {
  Key_decoder d;
  d.feed(std::string(Key_decoder::Max_queued + 100, 'a'), 0);
  size_t n = 0;
  while (d.take_key() == 'a') ++n;
  EXPECT_EQ(n, Key_decoder::Max_queued);
}

TEST(Key_decoder, ArbitraryBytesGiveOnlyKeyCodesAndSettle) {
  // Random streams heavy in ESC, '[', 'O', digits and UTF-8 leads: whatever comes out must be a
  // key code the program can receive, and nothing stays pending once the timeout has passed.
  std::set<int> extended;
  for (const Sent& s : Terminal_keys)
    if (s.key >= 256) extended.insert(s.key);
  for (int k : std::initializer_list<int>{KEY_CTRL_RIGHT, KEY_CTRL_DOWN, KEY_F6, KEY_F7, KEY_F8, KEY_F9,
                                          KEY_F11, Key_mouse})
    extended.insert(k);
  const std::string alphabet = "\x1b\x1b\x1b[[[OOO0123456789;;~^$ABCDHFPQRSZ~a\x7f\r\x03\xc3\xa9\xe2\x94";
  std::mt19937 rng(12345);
  Key_decoder d;
  int64_t t = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string chunk;
    const int len = static_cast<int>(rng() % 8) + 1;
    for (int i = 0; i < len; ++i)
      chunk.push_back(rng() % 4 ? alphabet[rng() % alphabet.size()] : static_cast<char>(rng() % 256));
    t += static_cast<int64_t>(rng() % 40);
    d.feed(chunk, t);
    for (int k : drain(d)) {
      const int base = is_alt_key(k) ? alt_base(k) : k;
      ASSERT_TRUE((base > 0 && base < 256) || extended.count(base)) << "key " << k;
    }
  }
  d.tick(t + Key_decoder::Esc_timeout_ms);
  drain(d);
  EXPECT_FALSE(d.pending());
}

}  // namespace
}  // namespace bt
