// The whole file in the running program: the status row of a large document, the starting
// offset, and the progress of a long find or save with ESC stopping it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/convert.h"
#include "platform/kit/keys.h"
#include "platform/kit/terminal.h"
#include "tests/support/golden.h"
#include "tests/support/seams/headless.h"
#include "view/display.h"

namespace bt::test {
namespace {

// The idle message line; tests compare it with the trimmed row, hence no blanks around it.
const std::string Fkeys = "F1 Opens. F2 Saves. F3 Prints. ESC Quits.";
const std::string Not_saved = "Warning Hex File was not saved!  F1 Opens. F2 Saves. F3 Prints. Esc Exits.";

// Strips blanks at both ends and keeps those inside. A blank row gives the empty string: the first
// erase takes everything, and npos + 1 is 0 for the second.
std::string trimmed(std::string s) {
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// The status row as the window shows it: the 58 columns inside the border after the first.
std::string status(const Screen_mem& s) { return row_text(s, 3).substr(11, 58); }

// Time that passes as the program looks at it, so that a long job reaches its progress.
class Ticking_clock : public Clock {
 public:
  // Each look moves the time on by 100 ms and returns the new time, so the first look gives 100.
  // No real time passes, neither here nor in sleep_ms().
  int64_t now_ms() override { return now += 100; }
  void sleep_ms(int ms) override { now += ms; }
  int64_t now = 0;
};

class Whole_app : public App_test {
 protected:
  // Makes an empty file and extends it with truncate(), which adds zero bytes without writing
  // them. That makes a file of 4 GiB quick to create and nearly free of disk space.
  std::string sparse(const std::string& name, off_t size) {
    const std::string path = dir_.file(name, "");
    EXPECT_EQ(truncate(path.c_str(), size), 0);
    return path;
  }
  // Every text the message line showed, in order, once each.
  void follow_messages() {
    // Takes the place of any handler set before. A text is dropped only when it equals the last
    // one stored, so one that comes back after another is stored again. A test that needs a
    // handler of its own keeps this one and calls it from there.
    term_->on_present = [this](const Screen_mem& s) {
      const std::string m = trimmed(row_text(s, 24));
      if (messages_.empty() || messages_.back() != m) messages_.push_back(m);
    };
  }
  // Compares whole texts, so a message with something added to it does not count.
  bool showed(const std::string& text) const {
    for (const std::string& m : messages_)
      if (m == text) return true;
    return false;
  }
  std::vector<std::string> messages_;
};

TEST(Short_count, FullUpToSixDigitsThenThreeSignificantDigits) {
  // Digits are cut off, not rounded: 1239999 gives 1.23M, not 1.24M, and 999999999 stays 999M
  // instead of turning into 1.00G.
  const std::pair<uint64_t, const char*> cases[] = {
      {0, "0"},
      {999999, "999999"},
      {1000000, "1.00M"},
      {1239999, "1.23M"},
      {12345678, "12.3M"},
      {330382100, "330M"},
      {999999999, "999M"},
      {4294967296, "4.29G"},
      {1000000000000, "1.00T"},
      {123456789012345, "123T"},
  };
  for (const auto& [n, want] : cases) EXPECT_EQ(short_count(n), want) << n;
}

TEST_F(Whole_app, StatusRowKeepsItsFormWhileTheCountsFitAndWidensBeyond) {
  struct Case {
    off_t size;
    std::vector<int> keys;
    std::string row;
  };
  // Five places hold up to 99999 lines; the next sizes need six and get the wide form. 4294967296
  // bytes are 330382099 full lines and 9 bytes, yet End goes to char 13, column 38, because the
  // padding of the last line counts.
  const Case cases[] = {
      // The bytes field is the file's size, not 13 a line.
      {14, {}, "    2 lines   Line:1     Col:1     char:1         14 bytes"},
      {99999 * 13, {KEY_CTRL_PGDN, KEY_END}, "99999 lines   Line:99999 Col:38    char:13   1299987 bytes"},
      {9999999, {}, "769231 lines Line:1           Col:1  char:1   9.99M bytes "},
      {2000000, {KEY_CTRL_PGDN}, "153847 lines Line:153847      Col:1  char:1   2.00M bytes "},
      {4294967296, {KEY_CTRL_PGDN, KEY_END}, "  330M lines Line:330382100   Col:38 char:13  4.29G bytes "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    restart();
    sparse("big.bin", c.size);
    // A copy, as the case is const; the ESC added at the end makes the program quit.
    std::vector<int> keys = c.keys;
    keys.push_back(KEY_ESC);
    run({"--whole", "big.bin"}, keys);
    EXPECT_EQ(status(term_->last), c.row);
  }
}

TEST_F(Whole_app, TheCursorStartsOnTheOffsetGivenOrFivesAnswerSaysWhy) {
  struct Case {
    std::vector<std::string> args;
    size_t size;
    std::string position;  // in the status row
    std::string message;
  };
  const Case cases[] = {
      {{"-g", "0x20", "f.bin"}, 100, "Line:3     Col:19    char:7", Fkeys},
      {{"--whole", "--goto=4294967295", "f.bin"}, 4294967296, "Line:330382100   Col:25 char:9", Fkeys},
      // Known only after reading: the line limit cut the document.
      {{"-g", "80000", "f.bin"},
       90000,
       "Line:1     Col:1     char:1",
       "Offset 80000 is past the end (77987 bytes)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[1]);
    restart();
    // The 4 GiB case has to be sparse, since the other branch builds the content in memory.
    if (c.size > 100000)
      sparse("f.bin", static_cast<off_t>(c.size));
    else
      dir_.file("f.bin", std::string(c.size, 'x'));
    EXPECT_EQ(run(c.args, {KEY_ESC}), 0);
    EXPECT_NE(status(term_->last).find(c.position), std::string::npos) << status(term_->last);
    EXPECT_EQ(trimmed(row_text(term_->last, 24)), c.message);
  }
}

TEST_F(Whole_app, OffsetsAndStandardInputThatCannotBeShownEndBeforeTheScreen) {
  dir_.file("f.bin", std::string(100, 'x'));
  // The first element names its type because bare braces have none to deduce. Offsets count from
  // 0, so 100, or 0x64, is already one past the last of 100 bytes, and 1x is no number.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"-g", "100", "f.bin"},
                                               {"-g", "1x", "f.bin"},
                                               {"--whole", "-g", "0x64", "f.bin"}}) {
    restart();
    EXPECT_EQ(run(args, {KEY_ESC}), 2) << args[1];
    EXPECT_EQ(term_->opens, 0) << "nothing was shown";
  }
}

TEST_F(Whole_app, EscStopsALongFindWithTheCursorWhereItWas) {
  // 40 MiB of zeros: CA,FE is nowhere in it, so the search cannot end early by a find.
  sparse("big.bin", 40 << 20);
  Ticking_clock ticking;
  install_clock(&ticking);
  follow_messages();
  std::vector<int> keys = {KEY_DOWN, KEY_F7, 'C', 'A', 'F', 'E', KEY_ENTER};
  // Looks at the keyboard that find no key, so that the search gets far enough to show its
  // progress before ESC comes.
  for (int i = 0; i < 8; ++i) keys.push_back(Key_none);
  keys.push_back(KEY_ESC);  // stops the search
  keys.push_back(KEY_ESC);  // quits
  run({"--whole", "big.bin"}, keys);
  // The installed clock is a local object, so it is taken out before the test returns.
  install_clock(nullptr);
  bool progress = false;
  // Checks the start and the end of the text and leaves the percentage between them open.
  for (const std::string& m : messages_)
    progress |= m.rfind("Finding... ", 0) == 0 && m.ends_with("%  ESC stops.");
  EXPECT_TRUE(progress) << "the search said how far it had come";
  EXPECT_EQ(trimmed(row_text(term_->last, 24)), Fkeys);
  EXPECT_NE(status(term_->last).find("Line:2 "), std::string::npos) << "the cursor did not move";
}

TEST_F(Whole_app, EscStopsALongSaveAndTheOldDumpStays) {
  sparse("big.bin", 8 << 20);
  // Stands under the name the save will use, so the test can tell whether a stopped save touched
  // it.
  dir_.file("big.HEX", "the old dump");
  Ticking_clock ticking;
  install_clock(&ticking);
  follow_messages();
  std::vector<int> keys = {KEY_F2};
  for (int i = 0; i < 8; ++i) keys.push_back(Key_none);
  // The first ESC stops the save, the second quits the program.
  keys.push_back(KEY_ESC);
  keys.push_back(KEY_ESC);
  run({"--whole", "big.bin"}, keys);
  install_clock(nullptr);
  bool progress = false;
  for (const std::string& m : messages_)
    progress |= m.rfind("Saving big.HEX... ", 0) == 0 && m.ends_with("%  ESC stops.");
  EXPECT_TRUE(progress);
  EXPECT_TRUE(showed(Not_saved));
  EXPECT_EQ(read_bytes(dir_.path + "/big.HEX"), "the old dump");
}

// Standard input from a pipe that holds data, for the life of the object.
struct Stdin_pipe {
  // Descriptor 0 is duplicated before the body replaces it, so that the destructor can put it
  // back.
  explicit Stdin_pipe(const std::string& data) : saved(dup(0)) {
    int p[2];
    EXPECT_EQ(pipe(p), 0);
    // Nobody reads yet, so data has to fit in the pipe's buffer; more would block here for good.
    EXPECT_EQ(write(p[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
    // With the writing end closed the reader meets the end of input after the data instead of
    // waiting for more.
    close(p[1]);
    dup2(p[0], 0);
    close(p[0]);
  }
  ~Stdin_pipe() {
    // Putting the old input back on 0 also closes the pipe's reading end there.
    dup2(saved, 0);
    close(saved);
  }
  int saved;
};

TEST_F(Whole_app, AFileThatShrankShowsOnlyWhatIsLeftAndFiveSaysWhereItEnds) {
  const std::string path = dir_.file("f.bin", std::string(30, 'x'));
  bool cut = false;
  follow_messages();
  const auto follow = term_->on_present;
  term_->on_present = [&](const Screen_mem& s) {
    // Runs while the first screen is presented, so the program has already shown 30 bytes when the
    // file shrinks to 5. The flag keeps it to one successful cut.
    if (!cut) cut = truncate(path.c_str(), 5) == 0;  // after the first screen
    follow(s);
  };
  const int Ctrl_u = 21;
  run({"--whole", "f.bin"}, {KEY_DOWN, KEY_F5, Ctrl_u, '2', '0', KEY_ENTER, KEY_ESC});
  EXPECT_TRUE(showed("f.bin changed size: now 5 bytes; F1 to read it again"));
  EXPECT_EQ(status(term_->last), "    1 lines   Line:1     Col:1     char:1          5 bytes");
  // Five bytes are left; the rest of the line is padding, 00 in the hex part and dots in the text.
  EXPECT_EQ(row_text(term_->last, 4).substr(11, 58),
            "78,78,78,78,78,00,00,00,00,00,00,00,00  xxxxx........     ");
  EXPECT_EQ(row_text(term_->last, 5).substr(11, 58), std::string(58, ' '))
      << "the bytes past the new end are gone";
  // Offset 20 lay within the 30 bytes at the start, so the answer has to come from the new size.
  EXPECT_EQ(trimmed(row_text(term_->last, 24)), "Offset 20 is past the end (5 bytes).");
}

TEST_F(Whole_app, FindOnAPipeShowsTheNewCountsAndTheLimitWithItsResult) {
  std::string data(10000, 'a');
  // Replaces three bytes by three, so the input stays 10000 bytes long.
  data.replace(6000, 3, "zzz");
  struct Case {
    uint64_t limit;
    std::string typed;
    std::vector<std::string> messages;  // in this order, among the messages shown
    std::string counts;
  };
  const std::string note = "(standard input): only the first 1 GiB is kept";
  // A limit of 1 << 20 keeps all 10000 bytes, 770 lines; 8000 keeps 616 lines. When nothing is
  // found the note shares the line with the result; after a find it follows as a message of its
  // own.
  const Case cases[] = {
      {1 << 20, "\"q\"", {"Not found: \"q\""}, "  770 lines"},
      {8000, "\"q\"", {"Not found: \"q\"  " + note}, "  616 lines"},
      {8000, "\"zzz\"", {"Found at byte offset 6000 (0x1770).", note}, "  616 lines"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed + " limit " + std::to_string(c.limit));
    restart();
    follow_messages();
    // The fixture lives through all the cases, so the texts of the last one have to go.
    messages_.clear();
    Stdin_pipe in(data);
    std::string counts_at_result;
    const auto follow = term_->on_present;
    term_->on_present = [&](const Screen_mem& s) {
      // Comes first because it stores the message, so messages_ is not empty when back() is
      // called.
      follow(s);
      if (counts_at_result.empty() && messages_.back() == c.messages.front())
        counts_at_result = status(s).substr(0, 11);
    };
    Whole_keep_limit = c.limit;
    std::vector<int> keys = {KEY_F7};
    for (const char ch : c.typed) keys.push_back(ch);
    keys.push_back(KEY_ENTER);
    keys.push_back(Key_none);  // the result stays a moment before the note that follows it
    keys.push_back(KEY_ESC);
    run({"--whole", "-"}, keys);
    EXPECT_EQ(counts_at_result, c.counts) << "the status row counted what the search read";
    auto at = messages_.begin();
    for (const std::string& m : c.messages) {
      // Each search starts where the one before ended, which checks the order as well as the
      // presence.
      at = std::find(at, messages_.end(), m);
      EXPECT_NE(at, messages_.end()) << m;
    }
  }
}

TEST_F(Whole_app, SaveOfInputKeptInPartSaysSoFirstAndSavesThePart) {
  Stdin_pipe in(std::string(10000, 'a'));
  follow_messages();
  // Below the 10000 bytes of input, so that the document is cut; the text of the note stays the
  // same whatever the limit.
  Whole_keep_limit = 8000;
  run({"--whole", "-"}, {KEY_F2, Key_none, KEY_ESC});
  const std::string note = "(standard input): only the first 1 GiB is kept";
  const std::string saved = "stdin saved as stdin.HEX, only its first 8000 bytes.";
  const auto at_note = std::find(messages_.begin(), messages_.end(), note);
  EXPECT_NE(at_note, messages_.end());
  EXPECT_NE(std::find(at_note, messages_.end(), saved), messages_.end()) << "the note comes first";
  EXPECT_EQ(trimmed(row_text(term_->last, 24)), saved);
  const std::string dump = read_bytes(dir_.path + "/stdin.HEX");
  // (8000 + 12) / 13 rounds up to 616 lines of 55 characters and CR LF, 57 each. The last line
  // lacks its two trailing blanks, and byte 26 adds one: 35112 - 2 + 1 = 35111.
  EXPECT_EQ(dump.size(), (8000 + 12) / 13 * 57 - 2 + 1) << "8000 bytes: 616 lines of CR LF and a byte 26";
}

}  // namespace
}  // namespace bt::test
