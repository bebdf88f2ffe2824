// Reading a file that makes the program wait or cannot be read at all: every wait can be ended,
// and the user is told why a file shows nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/open.h"
#include "app/shell.h"
#include "document/convert.h"
#include "document/editor.h"
#include "platform/kit/keys.h"
#include "platform/kit/message_line.h"
#include "platform/kit/terminal.h"
#include "platform/process/process.h"
#include "platform/widgets/file_dialog.h"
#include "tests/support/golden.h"
#include "tests/support/seams/process.h"
#include "tests/support/seams/selector.h"

namespace bt::test {
namespace {

constexpr int Msg_row = 24;
const std::string Waiting = "Waiting for fifo...  ESC stops reading.";

std::string message(const Screen_mem& s) {
  std::string m = row_text(s, Msg_row);
  return m.substr(std::min(m.find_first_not_of(' '), m.size()));
}

// The status row's text inside the frame.
std::string status(const Screen_mem& s) { return row_text(s, 3).substr(11, 58); }

// A FIFO in the test's directory with a writer that stays open and says nothing more after what
// it was given.
struct Silent_fifo {
  explicit Silent_fifo(const Temp_dir& dir, const std::string& first) {
    path = dir.path + "/fifo";
    EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
    writer = ::open(path.c_str(), O_RDWR | O_NONBLOCK);  // a writer that never blocks the test
    EXPECT_GE(writer, 0);
    say(first);
  }
  ~Silent_fifo() { hang_up(); }
  void say(const std::string& s) {
    EXPECT_EQ(::write(writer, s.data(), s.size()), static_cast<ssize_t>(s.size()));
  }
  void hang_up() {
    if (writer >= 0) ::close(writer);
    writer = -1;
  }
  std::string path;
  int writer = -1;
};

class Reading : public App_test {
 protected:
  // Keys for a wait of ms milliseconds of virtual time in which nothing is typed.
  static std::vector<int> quiet(int ms) { return std::vector<int>(static_cast<size_t>(ms / 10), Key_none); }
  std::vector<int> then(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  // The virtual time at which the message line first showed text, or -1.
  int64_t first_shown(const std::string& text) const {
    return shown_at_.count(text) ? shown_at_.at(text) : -1;
  }
  void follow_messages() {
    term_->on_present = [this](const Screen_mem& s) {
      shown_at_.emplace(message(s), clock_->now);
      if (on_message_) on_message_(message(s));
    };
  }
  std::map<std::string, int64_t> shown_at_;
  std::function<void(const std::string&)> on_message_;
};

TEST_F(Reading, EscEndsTheWaitForASilentFifoAsTheEndOfTheFile) {
  Silent_fifo fifo(dir_, std::string(20, 'A'));
  follow_messages();
  // Down typed while the program waits acts once the file is read.
  EXPECT_EQ(run({"fifo"}, then(quiet(700), {KEY_DOWN, KEY_ESC, KEY_ESC})), 0);

  const int64_t told = first_shown(Waiting);
  EXPECT_GE(told, 500) << "not before half a second";
  EXPECT_LT(told, 600) << "soon after half a second";
  EXPECT_EQ(message(term_->last), "Stopped reading fifo after 20 bytes.");
  // What came is shown as any file's bytes: two lines, not cut, no tone.
  EXPECT_EQ(status(term_->last), "    2 lines   Line:2     Col:1     char:1         26 bytes");
  EXPECT_EQ(screen_chars(term_->last, 11, 4, 48, 4), "41,41,41,41,41,41,41,41,41,41,41,41,41\n");
  EXPECT_EQ(term_->bells, 0);
  EXPECT_EQ(term_->exhausted, 0) << "the last ESC quit the program, the one before ended the read";
}

TEST_F(Reading, MessagesNameStandardInputAsSuch) {
  Silent_fifo fifo(dir_, std::string(3, 'A'));
  const int saved = ::dup(0);
  const int fd = ::open(fifo.path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0);
  ::dup2(fd, 0);
  ::close(fd);
  follow_messages();
  EXPECT_EQ(run({"-"}, then(quiet(700), {KEY_ESC, KEY_ESC})), 0);
  ::dup2(saved, 0);
  ::close(saved);
  EXPECT_GE(first_shown("Waiting for (standard input)...  ESC stops reading."), 500);
  EXPECT_EQ(message(term_->last), "Stopped reading (standard input) after 3 bytes.");
}

TEST_F(Reading, WaitEndsWhenTheFileSpeaksAgainAndTheMessageLineComesBack) {
  Silent_fifo fifo(dir_, std::string(13, 'B'));
  follow_messages();
  on_message_ = [&](const std::string& m) {
    if (m == Waiting && fifo.writer >= 0) {
      fifo.say("CC");
      fifo.hang_up();  // then the end of the file
    }
  };
  EXPECT_EQ(run({"fifo"}, then(quiet(1000), {KEY_ESC})), 0);
  EXPECT_GE(first_shown(Waiting), 500);
  EXPECT_EQ(message(term_->last), Fkey_line);
  EXPECT_EQ(status(term_->last), "    2 lines   Line:1     Col:1     char:1         26 bytes");
  EXPECT_EQ(screen_chars(term_->last, 11, 5, 16, 5), "43,43,\n");
}

TEST_F(Reading, EscEndsTheWaitForAFifoChosenInF1AndTheReportStays) {
  dir_.file("start.bin", "0123456789abc");
  Silent_fifo fifo(dir_, "xyz");
  set_file_selector([&](const std::string&, std::string& path, std::string& filename, std::string& fullname) {
    path = dir_.path;
    filename = "fifo";
    fullname = fifo.path;
    return 1;
  });
  EXPECT_EQ(run({"start.bin"}, then(then({KEY_F1}, quiet(600)), {KEY_ESC, KEY_ESC})), 0);
  EXPECT_EQ(message(term_->last), "Stopped reading " + fifo.path + " after 3 bytes.");
  EXPECT_EQ(status(term_->last), "    1 lines   Line:1     Col:1     char:1         13 bytes");
  EXPECT_EQ(term_->exhausted, 0);
}

TEST_F(Reading, TerminationSignalEndsTheWait) {
  Silent_fifo fifo(dir_, "");
  try {
    run({"fifo"}, then(quiet(2000), {Key_terminate}));
    FAIL() << "the program went on after SIGTERM";
  } catch (const Exit_called& e) {
    EXPECT_EQ(e.status, 128 + 15);
  }
  EXPECT_EQ(term_->closes, 1) << "the terminal was given back";
}

// A pseudo-terminal's user side, as /dev/tty would be.
struct Pty {
  Pty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0) name = ::ptsname(master);
  }
  ~Pty() {
    if (master >= 0) ::close(master);
  }
  int master = -1;
  std::string name;
};

TEST_F(Reading, FileThatCannotBeOpenedSaysWhy) {
  Pty pty;
  if (pty.name.empty()) GTEST_SKIP() << "no pseudo-terminal";
  ASSERT_EQ(::symlink(pty.name.c_str(), (dir_.path + "/tty-link").c_str()), 0);
  ASSERT_EQ(::write(pty.master, "typed", 5), 5);  // keys waiting on the terminal must not become the document
  std::filesystem::create_directory(dir_.path + "/adir");
  const std::string deep = std::string(90, 'd') + "/missing.bin";
  struct Case {
    std::string name, message;
  };
  const Case cases[] = {
      {"missing.bin", "Cannot open missing.bin: No such file or directory"},
      {"adir", "Cannot open adir: Is a directory"},
      {pty.name, "Cannot open " + pty.name + ": it is a terminal"},
      {"tty-link", "Cannot open tty-link: it is a terminal"},
      // Cut at its start so that the reason still fits the 80 columns.
      {deep, "Cannot open ..." + deep.substr(deep.size() - 38) + ": No such file or directory"},
  };
  make_windows();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(create_edit(&Editor, &Editor_win), 1);
    load_file(&Editor, c.name);
    EXPECT_TRUE(load_reported());
    EXPECT_EQ(message(Screen), c.message);
    EXPECT_LE(c.message.size(), 80u);
    EXPECT_EQ(Editor.lines, 1);
    EXPECT_EQ(Editor.bytes, 0);
    EXPECT_EQ(Trunc, 0);
    destroy_edit(&Editor);
  }
}

TEST_F(Reading, CannotOpenAfterF1StaysOnTheMessageLine) {
  dir_.file("start.bin", "0123456789abc");
  set_file_selector([&](const std::string&, std::string& path, std::string& filename, std::string& fullname) {
    path = dir_.path;
    filename = "gone.bin";
    fullname = dir_.path + "/gone.bin";
    return 1;
  });
  EXPECT_EQ(run({"start.bin"}, {KEY_F1, KEY_ESC}), 0);
  EXPECT_EQ(message(term_->last), "Cannot open " + dir_.path + "/gone.bin: No such file or directory");
}

}  // namespace
}  // namespace bt::test
