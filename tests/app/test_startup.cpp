// Start-up screens, the message line, F10, ESC and the keys that are no command.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "app/shell.h"
#include "app/version.h"
#include "platform/kit/keys.h"
#include "platform/kit/palette.h"
#include "platform/kit/terminal.h"
#include "platform/kit/window.h"
#include "platform/tty/renderer.h"
#include "platform/tty/terminfo.h"
#include "tests/support/golden.h"
#include "tests/support/seams/process.h"
#include "tests/support/vt_screen.h"

namespace bt::test {
namespace {

// A screen row is 80 cells, so an expected row in this text form is 80 characters and a newline,
// 81 in all.
const std::string Blank_row(80, ' ');
// Column 10 holds the left border, columns 11 to 69 the 59 inside cells, column 70 the right
// border; 9 blanks fill the row up to 80.
const std::string Inside_row =
    "          |                                                           |         ";

// Builds the 25 rows from the top down: two blank, the titled border in row 2, the status in row
// 3, 18 text rows (4 to 21), the bottom border in row 22, a blank row and the message in row 24.
std::string welcome_chars() {
  std::string s = Blank_row + "\n" + Blank_row + "\n";
  s += "          +----------------  Welcome to the Bytaram  -----------------+         \n";
  s += "          |    1 lines   Line:1     Col:1     char:1          0 bytes |         \n";
  for (int i = 0; i < 18; ++i) s += Inside_row + "\n";
  s += "          +-----------------------------------------------------------+         \n";
  s += Blank_row + "\n";
  // The text has 41 characters, which leaves 39 blanks: 19 go to the left and the odd one to the
  // right.
  s += "                   F1 Opens. F2 Saves. F3 Prints. ESC Quits.                    \n";
  return s;
}

// Must stay row for row in step with welcome_chars(): one letter stands for the attribute of one
// cell, again with 25 rows of 80.
std::string welcome_atts() {
  const std::string red(80, 'R');
  const std::string frame = std::string(10, 'R') + std::string(61, 'b') + std::string(9, 'R');
  const std::string status = std::string(10, 'R') + "b" + std::string(59, 'g') + "b" + std::string(9, 'R');
  std::string marked = frame;
  // Text starts at column 11, and 13 bytes take 13 * 3 - 1 = 38 columns of hex and two blanks, so
  // the first character stands at 11 + 40 = 51.
  marked[51] = 'h';  // the first byte's character: window column 40 of the first text row
  std::string s = red + "\n" + red + "\n" + frame + "\n" + status + "\n" + marked + "\n";
  // Here 18 means 17 text rows, since the first one is the marked row, and then the bottom border,
  // which has the same attributes.
  for (int i = 0; i < 18; ++i) s += frame + "\n";
  s += red + "\n" + std::string(80, 'g') + "\n";
  return s;
}

class Startup : public App_test {};

TEST_F(Startup, WithoutArgumentShowsTheWelcomeScreen) {
  dir_.file("  Welcome to the Bytaram  ", "a file named as the title is not opened");
  EXPECT_EQ(run({}, {KEY_ESC}), 0);
  EXPECT_EQ(screen_chars(term_->last), welcome_chars());
  EXPECT_EQ(screen_atts(term_->last), welcome_atts());
  EXPECT_EQ(term_->last.cur_x, 11);  // the cursor on the first hex digit
  EXPECT_EQ(term_->last.cur_y, 4);
  EXPECT_TRUE(term_->last.cur_visible);
}

// The screen as a terminal of 80 columns and the given rows shows it: every frame presented,
// turned into bytes by the renderer and replayed into a model terminal.
class Terminal_rows : public App_test {
 protected:
  // Call it before run(), since only screens presented afterwards reach the model terminal. Each
  // call builds renderer and terminal anew, so that one test can go through several heights.
  Vt_screen& follow(int rows) {
    // A lambda called on the spot lets caps be const. The check inside is EXPECT because ASSERT
    // returns without a value and does not compile in a function that has a result.
    const Term_caps caps = [] {
      Term_caps c;
      EXPECT_EQ(load_caps("tmux-256color", {}, c), Caps_error::none);
      return c;
    }();
    r_.emplace(caps, true, Colour_mode::sixteen);
    r_->set_size(Scr_cols, rows);
    // The model takes bce from the same terminal entry as the renderer, so both agree on the
    // colour that an erase leaves behind.
    vt_.emplace(Scr_cols, rows, caps.bce);
    // The renderer's opening bytes have to reach the terminal ahead of the first frame.
    vt_->feed(r_->begin());
    term_->on_present = [this](const Screen_mem& scr) { vt_->feed(r_->frame(scr)); };
    return *vt_;
  }
  std::optional<Renderer> r_;
  std::optional<Vt_screen> vt_;
};

// The rows of a golden text from row first on.
std::string from_row(const std::string& golden, int first) {
  // Skips first newlines: from_row(golden, 1) of plain 80-column rows starts at byte 81. The text
  // must have at least first newlines, because a failed find gives npos, and npos + 1 is 0, the
  // start of the text again.
  size_t at = 0;
  for (int i = 0; i < first; ++i) at = golden.find('\n', at) + 1;
  return golden.substr(at);
}

TEST_F(Terminal_rows, TwentyFourRowsShowTheScreenWithoutItsTopRow) {
  // With 24 rows 25 - 24 = 1 row is dropped from the expected text; with 25 rows none is.
  for (const int rows : {24, 25}) {
    SCOPED_TRACE(rows);
    const Vt_screen& vt = follow(rows);
    EXPECT_EQ(run({}, {KEY_ESC}), 0);
    EXPECT_EQ(screen_chars(term_->last), welcome_chars()) << "screen memory is the same";
    EXPECT_EQ(vt_chars(vt), from_row(welcome_chars(), 25 - rows));
    EXPECT_EQ(vt_atts(vt), from_row(welcome_atts(), 25 - rows));
    EXPECT_EQ(vt.cx, 11);
    // Screen row 4 is terminal row 4 of 25, and row 3 of 24 because the top row is missing.
    EXPECT_EQ(vt.cy, rows - 21) << "the cursor on the first hex digit";
    // front() on an empty list would be undefined, but the streamed part of an EXPECT is evaluated
    // only when the check fails, and then there is an error to show.
    EXPECT_TRUE(vt.errors.empty()) << vt.errors.front();
  }
}

TEST_F(Terminal_rows, TitleInAnyScriptIsCentredByCells) {
  const Utf8_locale utf8;
  // Three wide characters take 6 cells, the blank 1, the six Cyrillic letters 6 and ".txt" 4.
  const std::string name = "\u65e5\u672c\u8a9e \u041f\u0440\u0438\u0432\u0435\u0442.txt";  // 17 cells
  dir_.file(name, "AB");
  const Vt_screen& vt = follow(24);
  run({name}, {KEY_ESC});
  // The 17 cells leave 59 - 17 = 42 dashes, 21 on each side. Counting the name's 26 bytes instead
  // would move it to the left.
  const std::string row = "          +" + std::string(21, '-') + name + std::string(21, '-') + "+         \n";
  EXPECT_EQ(screen_chars(term_->last, 0, 2, 79, 2), row);
  // Terminal row 1 is screen row 2, as 24 rows lack the top one. The length compared is
  // row.size(), 90 bytes here, because the name has more bytes than cells.
  EXPECT_EQ(from_row(vt_chars(vt), 1).substr(0, row.size()), row) << "the terminal's cells agree";
  EXPECT_EQ(screen_atts(term_->last, 0, 2, 79, 2),
            std::string(10, 'R') + std::string(61, 'b') + std::string(9, 'R') + "\n");
  EXPECT_TRUE(vt.errors.empty()) << vt.errors.front();
}

TEST_F(Startup, TwoArgumentsAreTakenAsNone) {
  // The first argument names a file that exists, so a program that took it and ignored the second
  // would show another title and fail the comparison.
  dir_.file("a", "x");
  run({"a", "b"}, {KEY_ESC});
  EXPECT_EQ(screen_chars(term_->last), welcome_chars());
}

TEST_F(Startup, FileArgumentIsTheTitleAndItsDumpIsShown) {
  dir_.file("hi.txt", "Hello, world!");
  run({"hi.txt"}, {KEY_ESC});
  EXPECT_EQ(screen_chars(term_->last, 0, 2, 79, 4),
            "          +--------------------------hi.txt---------------------------+         \n"
            "          |    1 lines   Line:1     Col:1     char:1         13 bytes |         \n"
            "          |48,65,6C,6C,6F,2C,20,77,6F,72,6C,64,21  Hello, world!      |         \n");
  // Row 4 starts at 4 * 81, a row being 80 letters and a newline. The h at column 51 marks the
  // character that belongs to the byte under the cursor.
  EXPECT_EQ(screen_atts(term_->last).substr(4 * 81, 81),
            "RRRRRRRRRRbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbhbbbbbbbbbbbbbbbbbbbRRRRRRRRR\n");
}

TEST_F(Startup, ArgumentWiderThanTheWindowLeavesTheBorderUntitledButIsRead) {
  // One character more than the 59 cells between the corners.
  const std::string name(60, 'n');
  dir_.file(name, "AB");
  run({name}, {KEY_ESC});
  EXPECT_EQ(row_text(term_->last, 2),
            "          +-----------------------------------------------------------+");
  // Column 11 is the first inside the border; 41,42 is "AB" in hex and proves that the file was
  // read although its name is not shown.
  EXPECT_EQ(row_text(term_->last, 4).substr(11, 5), "41,42");
}

TEST_F(Startup, ArgumentOfAnyLengthIsKeptWhole) {
  // A path far longer than 80 characters: cut anywhere, it would name no file.
  const std::string dirs = std::string(120, 'a') + "/" + std::string(120, 'b');
  std::filesystem::create_directories(dir_.path + "/" + dirs);
  const std::string name = dirs + "/data";
  dir_.file(name, "AB");
  EXPECT_EQ(run({name}, {KEY_ESC}), 0);
  EXPECT_EQ(row_text(term_->last, 4).substr(11, 5), "41,42");
  const std::string huge(3000, 'x');  // longer than any path the system takes: the empty document
  EXPECT_EQ(run({huge}, {KEY_ESC}), 0);
  EXPECT_EQ(row_text(term_->last, 3).substr(11, 11), "    1 lines");
}

TEST_F(Startup, HelpAndVersionPrintWithoutTakingTheTerminal) {
  for (const char* arg : {"--help", "--version"}) {
    // Text still buffered from before would otherwise be flushed into the capture and spoil the
    // exact comparison of the version line.
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    EXPECT_EQ(run({arg}, {}), 0);
    // Ends the capture before the checks, so that a failure message goes to the real standard
    // output.
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(term_->opens, 0) << arg;
    if (std::string(arg) == "--help")
      EXPECT_NE(out.find("Usage: bytaram [OPTION]... [FILE]"), std::string::npos);
    else
      EXPECT_EQ(out, std::string("bytaram ") + BYTARAM_VERSION + "\n");
  }
}

class Message_line : public App_test {
 protected:
  // Sets up a window over the whole screen by hand, so that these tests can call msg_line()
  // directly, without run().
  void SetUp() override {
    App_test::SetUp();
    wn_create(0, 0, 79, 24, 0, 1, &Back_win);
    // Differs from the message attribute, so that counting attributes tells message cells from
    // untouched ones.
    Back_win.att = Back_win.bdr_att = 0x4F;
    // Clears this one flag and keeps the others; the cast brings the int that ~ yields back to 16
    // bits.
    Back_win.flags &= static_cast<uint16_t>(~WN_SCROLL);
    wn_set(&Back_win);
    set_message_window(&Back_win, Msg_row, Att_message);
  }
};

TEST_F(Message_line, ShorterMessageAfterALongerOneShowsOnlyTheShorterCentred) {
  msg_line("Warning: File is too large and will not completely display or save.");
  msg_line("short");
  // (80 - 5) / 2 = 37 blanks. Remains of the longer text would show on either side of "short".
  EXPECT_EQ(row_text(Screen, 24), std::string(37, ' ') + "short");
  // The message attribute covers all 80 cells of the row, not just those under the text.
  EXPECT_EQ(count_att(Screen, 0x70, 0, 24, 79, 24), 80);
  EXPECT_EQ(row_text(Screen, 23), "");  // nothing scrolled up
}

TEST_F(Message_line, MessageLongerThanTheLineIsCutAndNothingScrolls) {
  // 88 characters: the cut at 80 drops five of the a's and END, so the start of the text is what
  // stays.
  const std::string longer = std::string(85, 'a') + "END";
  msg_line(longer);
  EXPECT_EQ(row_text(Screen, 24), std::string(80, 'a'));
  // A scroll would carry message cells up into row 23, and the count would fall below 80 * 24.
  EXPECT_EQ(count_att(Screen, 0x4F, 0, 0, 79, 23), 80 * 24);
}

TEST_F(Message_line, NameInAnyScriptIsCentredAndCutByCells) {
  const Utf8_locale utf8;
  const std::string wide = "\u65e5\u672c.bin";  // 8 cells
  msg_line("Cannot open " + wide + ": No such file");
  // 12 + 8 + 14 = 34 cells, so (80 - 34) / 2 = 23 blanks stand in front.
  EXPECT_EQ(row_text(Screen, 24), std::string(23, ' ') + "Cannot open " + wide + ": No such file");
  // One narrow and 40 wide characters make 81 cells. The 39th wide one fills columns 77 and 78;
  // the 40th would need 79 and 80, so it is left out and column 79 stays blank.
  std::string longer = "a";
  for (int i = 0; i < 40; ++i) longer += "\u65e5";
  msg_line(longer);
  EXPECT_EQ(row_text(Screen, 24), centred_row(longer));
  EXPECT_EQ(Screen.at(79, 24), (Cell{' ', Att_message, 0})) << "no half of a wide character";
  EXPECT_TRUE(Screen.at(77, 24).wide());
}

class Keys : public App_test {};

TEST_F(Keys, F10ShowsTheVersionForTwentySecondsAndKeysTypedMeanwhileActAfterwards) {
  // What one presented screen showed, with the clock's time at that moment.
  struct Seen {
    int64_t ms;
    std::string msg;
    std::string status;
  };
  std::vector<Seen> seen;
  term_->on_present = [&](const Screen_mem& s) {
    seen.push_back({clock_->now, row_text(s, 24), row_text(s, 3)});
  };
  dir_.file("f", std::string(30, 'z'));
  // All three keys are queued before the start, so Right is already waiting while the version is
  // shown.
  run({"f"}, {KEY_F10, KEY_RIGHT, KEY_ESC});

  const std::string version = std::string("Bytaram version ") + BYTARAM_VERSION;
  auto shown = std::find_if(seen.begin(), seen.end(),
                            [&](const Seen& s) { return s.msg.find(version) != std::string::npos; });
  ASSERT_NE(shown, seen.end());
  // The blank after the number keeps Col:10 and the like from matching.
  EXPECT_NE(shown->status.find("Col:1 "), std::string::npos);
  const Seen& end = seen.back();
  EXPECT_GE(end.ms - shown->ms, 20000);
  EXPECT_NE(end.msg.find("F1 Opens. F2 Saves. F3 Prints. ESC Quits."), std::string::npos);
  EXPECT_NE(end.status.find("Col:2 "), std::string::npos);  // the Right typed during the wait
}

TEST_F(Keys, ControlKeysAndUnknownKeysAreNoCommand) {
  dir_.file("f", "abc");
  std::string msg_after;
  int presents_seen = 0;
  term_->on_present = [&](const Screen_mem& s) {
    ++presents_seen;
    msg_after = row_text(s, 24);
  };
  EXPECT_EQ(run({"f"}, {KEY_CTRL_C, 26, 28, 'q', KEY_F4, KEY_ESC}), 0);
  // The number is that of the keys in the list, ESC included; change both together.
  EXPECT_EQ(presents_seen, 6);  // every key was read and the program went on until ESC
  EXPECT_EQ(msg_after, std::string(19, ' ') + "F1 Opens. F2 Saves. F3 Prints. ESC Quits.");
  EXPECT_EQ(term_->exhausted, 0);
}

class Shutdown : public App_test {};

// ESC and a termination signal take the program down the same way: a p.buf the program did not
// make (one left by an earlier run, or the user's own) stays, the windows give the screen back, the terminal
// is given back and screen memory is cleared; ESC exits with 0, the signal as its default action would.
TEST_F(Shutdown, EscAndTerminationSignalTakeTheProgramDown) {
  struct Case {
    const char* what;
    int key;
    bool spool_file;  // one left by an earlier run
    int status;
  };
  const Case cases[] = {
      {"ESC", KEY_ESC, true, 0},
      {"ESC without a spool file", KEY_ESC, false, 0},
      {"SIGTERM", Key_terminate, true, 128 + 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    if (c.spool_file) dir_.file("p.buf", "queued");
    // No case expects -1, so a status that was never set fails the check.
    int status = -1;
    // The program ends either by returning from run() or by an exit that arrives here as an
    // exception; both bring the status to the same check.
    try {
      status = run({}, {c.key});
    } catch (const Exit_called& e) {
      status = e.status;
    }
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(term_->exhausted, 0);
    // True both ways: a file put there stays, and none appears where there was none. The removal
    // that follows lets the next case start without it.
    EXPECT_EQ(exists(dir_.path + "/p.buf"), c.spool_file);
    ::unlink((dir_.path + "/p.buf").c_str());
    EXPECT_EQ(term_->closes, 1);
    EXPECT_FALSE(term_->opened);
    EXPECT_FALSE(Back_win.created);
    EXPECT_FALSE(Editor_win.created);
    EXPECT_EQ(count_att(Screen, Att_blank), 80 * 25);  // the screen cleared
    EXPECT_EQ(screen_chars(Screen, 0, 0, 79, 0), Blank_row + "\n");
    EXPECT_EQ(Screen.cur_x, 0);
    EXPECT_EQ(Screen.cur_y, 0);
  }
}

}  // namespace
}  // namespace bt::test
