// The critical-error prompt: its texts, each answer, and the device errors that lead to it from
// the commands, injected and for real.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/critical.h"
#include "app/shell.h"
#include "document/editor.h"
#include "platform/files/files.h"
#include "platform/kit/clock.h"
#include "platform/kit/console.h"
#include "platform/kit/keys.h"
#include "platform/kit/palette.h"
#include "platform/kit/video.h"
#include "platform/kit/window.h"
#include "platform/printing/printer_ports.h"
#include "platform/printing/spool_file.h"
#include "platform/printing/spooler.h"
#include "platform/process/process.h"
#include "tests/support/devices.h"
#include "tests/support/golden.h"
#include "tests/support/seams/file_faults.h"
#include "tests/support/seams/ports.h"
#include "tests/support/seams/process.h"

namespace bt::test {
namespace {

const std::string Not_saved = "Warning Hex File was not saved!  F1 Opens. F2 Saves. F3 Prints. Esc Exits.";

std::string prompt_for(const std::string& text) { return text + "   T)ry again.   A)bort program."; }

// Keeps the message line of every screen presented, so that a prompt replaced afterwards is seen.
class Recording_terminal : public Headless_terminal {
 public:
  void present(const Screen_mem& scr) override {
    Headless_terminal::present(scr);
    const std::string row = row_text(scr, 24);
    if (rows.empty() || rows.back() != row) rows.push_back(row);
  }
  std::vector<std::string> rows;
};

class Critical : public App_test {
 protected:
  std::unique_ptr<Headless_terminal> new_terminal() override {
    auto t = std::make_unique<Recording_terminal>();
    rec_ = t.get();
    return t;
  }

  // The screen as the program sets it up: the background with its message line, clock running,
  // the handler installed.
  void start_screen() {
    ASSERT_EQ(init_video(80, 25), 1);
    init_clock(13107);
    set_crit_handler(handler);
    ASSERT_EQ(wn_create(0, 0, 79, 24, 0, 1, &Back_win), 0);
    Back_win.att = 0x4F;
    Back_win.flags &= static_cast<uint16_t>(~WN_SCROLL);
    wn_set(&Back_win);
    set_message_window(&Back_win, Msg_row, Att_message);
    ASSERT_EQ(wn_create(10, 2, 70, 22, 1, 1, &Editor_win), 0);
    wn_set(&Editor_win);
    msg_line(Fkey_line);
  }

  // LPT1 leads to target, the only port.
  static void lpt1_is(const std::string& target) {
    auto ports = std::make_unique<Scripted_ports>();
    ports->targets[0] = target;
    set_port_source(std::move(ports));
  }

  // LPT1 is a FIFO without a reader in the test's directory, and "data.bin" a document to print;
  // returns the FIFO's path.
  std::string fifo_printer() {
    write_bytes("data.bin", std::string(100, 'A'));
    const std::string fifo = dir_.path + "/lp";
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    lpt1_is(fifo);
    return fifo;
  }

  // A printout running on a printer that is a plain file, with its spool file "p.buf".
  void start_printout() {
    lpt1_is(dir_.path + "/printer");
    scan_ports();
    ASSERT_NE(init_printer("LPT1", "p.buf", 65536, 65536, &Print), 0);
    print_printf(&Print, "%s", std::string(10000, 'x').c_str());
    ASSERT_TRUE(exists("p.buf"));
  }

  bool printing() const { return Print.st != nullptr; }

  Recording_terminal* rec_ = nullptr;
};

// The message line while the prompt waits for its key, for every code the handler may be given.
// The texts are fixed as the program always had them; beyond 15 the code is a general failure,
// and the handler takes the low byte of what it is given as the code.
TEST_F(Critical, PromptShowsTheTextOfEachCodeCentredAndWaitsForOneKey) {
  const std::pair<unsigned, const char*> table[] = {
      {0, "write protect"},
      {1, "unknown unit"},
      {2, "drive not ready"},
      {3, "unknown command"},
      {4, "data error (CRC)"},
      {5, "bad request"},
      {6, "seek error"},
      {7, "unknown media type"},
      {8, "sector not found"},
      {9, "printer out of paper"},
      {10, "Check device"},
      {11, "read fault"},
      {12, "general failure"},
      {13, "reserved"},
      {14, "reserved"},
      {15, "invalid disk change"},
      {16, "general failure"},
      {99, "general failure"},
      {255, "general failure"},
      {0x100 + 2, "drive not ready"},
      {0x1234, "general failure"},
  };
  start_screen();
  for (auto [code, text] : table) {
    term_->keys = {'x'};
    EXPECT_EQ(handler(0, code), 'x');
    // Presented while it waited.
    EXPECT_EQ(row_text(term_->last, 24), centred_row(std::string(text) + "   T)ry again.   A)bort program."))
        << code;
    EXPECT_EQ(screen_atts(Screen, 0, 24, 79, 24), std::string(80, 'g') + "\n");
  }
  EXPECT_EQ(term_->exhausted, 0);
}

TEST_F(Critical, AnswersTryAndOtherKeys) {
  struct Case {
    int key;
    int result;
    bool ends_printout;  // T: the printout is ended, "p.buf" removed, the function-key line shown
  };
  const Case cases[] = {
      {'T', 1, true},     {'t', 1, true},       {'X', 'X', false},
      {KEY_F1, 0, false}, {KEY_ESC, 27, false}, {KEY_CTRL_C, 3, false},
  };
  start_screen();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    start_printout();
    term_->keys = {c.key};
    EXPECT_EQ(handler(Dev_not_disk, 9), c.result);
    EXPECT_EQ(row_text(Screen, 24),
              centred_row(c.ends_printout ? Fkey_line : prompt_for("printer out of paper")));
    EXPECT_EQ(printing(), !c.ends_printout);
    EXPECT_EQ(exists("p.buf"), !c.ends_printout);
    EXPECT_EQ(term_->keys.size(), 0u);
    end_printer(&Print);
    del_print_buff();
  }
  EXPECT_EQ(term_->closes, 0);
}

TEST_F(Critical, AbortTakesTheProgramDownInOrderAndExitsWithZero) {
  for (int key : {'A', 'a'}) {
    SCOPED_TRACE(key);
    restart();
    term_->keys = {key};
    start_screen();
    start_printout();
    const int closes = term_->closes;
    // What stands when the spool file is removed: everything before it in the shutdown is done.
    bool seen = false;
    set_fault([&](Fop op, const std::string& path) {
      if (op == Fop::remove && path == "p.buf") {
        seen = true;
        EXPECT_FALSE(Editor_win.created);
        EXPECT_FALSE(Back_win.created);
        EXPECT_FALSE(clock_running());
        EXPECT_FALSE(term_->opened);
        EXPECT_FALSE(printing());
      }
      return 0;
    });
    try {
      handler(0, 0);
      ADD_FAILURE() << "the program went on after A";
    } catch (const Exit_called& e) {
      EXPECT_EQ(e.status, 0);
    }
    EXPECT_TRUE(seen);
    EXPECT_FALSE(exists("p.buf"));
    EXPECT_EQ(term_->closes, closes + 1);
    EXPECT_EQ(screen_chars(Screen), screen_chars(Screen_mem{}));  // cleared
    EXPECT_EQ(Screen.cur_x + Screen.cur_y, 0);
  }
}

TEST_F(Critical, RemovalFailingDuringTheAnswerDoesNotPromptAgain) {
  start_screen();
  start_printout();
  set_fault([](Fop op, const std::string& path) { return op == Fop::remove && path == "p.buf" ? EIO : 0; });
  term_->keys = {'T', 'T'};
  EXPECT_EQ(handler(0, 0), 1);
  EXPECT_EQ(term_->keys.size(), 1u);  // one key read: one prompt
  EXPECT_EQ(row_text(Screen, 24), centred_row(Fkey_line));
  EXPECT_FALSE(printing());
}

TEST_F(Critical, CheckDeviceBranchShowsItsMessageWithoutReadingAKey) {
  start_screen();
  start_printout();
  term_->keys = {'T'};
  EXPECT_EQ(handler(0x80, 2), 2);
  EXPECT_EQ(row_text(Screen, 24), centred_row(Check_device_msg));
  EXPECT_EQ(term_->keys.size(), 1u);
  EXPECT_TRUE(printing());
}

// Late in the shutdown the windows are gone and the terminal given back: the prompt goes to
// standard error and the key is read from the terminal as it now is.
TEST_F(Critical, WithoutTheScreenThePromptGoesToStandardError) {
  int keys[2], out[2];
  ASSERT_EQ(::pipe(keys), 0);
  ASSERT_EQ(::pipe(out), 0);
  set_console_fds(keys[0], out[1]);
  const Screen_mem before = Screen;
  ASSERT_EQ(::write(keys[1], "t", 1), 1);
  EXPECT_EQ(handler(0, 0), 1);
  ::close(keys[1]);  // no terminal left to answer: the operation fails plainly
  EXPECT_EQ(handler(0, 11), 0);
  ::close(out[1]);
  std::string said;
  char buf[256];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<size_t>(n));
  ::close(keys[0]);
  ::close(out[0]);
  EXPECT_EQ(said,
            "bytaram: " + prompt_for("write protect") + " \nbytaram: " + prompt_for("read fault") + " \n");
  EXPECT_EQ(Screen.cells, before.cells);  // nothing drawn into the destroyed windows
  EXPECT_EQ(term_->presents, 0);
}

// F2 with a device error on the way: the prompt, then after the answer what the export says.
TEST_F(Critical, ExportMeetingWriteProtectThenEachAnswerShowsTheWarning) {
  struct Case {
    int key;
    std::vector<std::string> rows;  // message lines from the F2 on, as presented
  };
  const std::string prompt = centred_row(prompt_for("write protect"));
  const Case cases[] = {
      {'T', {prompt, centred_row(Not_saved)}},
      {'X', {prompt, centred_row(Not_saved)}},
      {KEY_F2, {prompt, centred_row(Not_saved)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    restart();
    write_bytes("data.bin", "0123456789abcd");
    set_fault([](Fop op, const std::string&) { return op == Fop::create ? EROFS : 0; });
    EXPECT_EQ(run({"data.bin"}, {KEY_F2, c.key, KEY_ESC}), 0);
    ASSERT_GE(rec_->rows.size(), 2u);
    const std::vector<std::string> tail(rec_->rows.end() - 2, rec_->rows.end());
    EXPECT_EQ(tail, c.rows);
    EXPECT_FALSE(exists("data.HEX"));
    EXPECT_EQ(term_->exhausted, 0);
  }
}

TEST_F(Critical, AbortDuringTheExportEndsTheProgram) {
  write_bytes("data.bin", "0123456789abcd");
  set_fault([](Fop op, const std::string&) { return op == Fop::create ? EROFS : 0; });
  try {
    run({"data.bin"}, {KEY_F2, 'A'});
    ADD_FAILURE() << "the program went on after A";
  } catch (const Exit_called& e) {
    EXPECT_EQ(e.status, 0);
  }
  EXPECT_EQ(rec_->rows.back(), centred_row(prompt_for("write protect")));
  EXPECT_FALSE(term_->opened);
  EXPECT_FALSE(exists("data.HEX"));
}

TEST_F(Critical, MouseDoesNothingAtThePrompt) {
  write_bytes("data.bin", "0123456789abcd");
  set_fault([](Fop op, const std::string&) { return op == Fop::create ? EROFS : 0; });
  Mouse_report click;  // where "ESC Quits." stands on the function-key line
  click.x = 55;
  click.y = 24;
  Mouse_report wheel = click;
  wheel.wheel = true;
  term_->mice = {click, wheel};
  try {
    run({"data.bin"}, {KEY_F2, Key_mouse, Key_mouse, 'A'});
    ADD_FAILURE() << "a mouse report answered the prompt";
  } catch (const Exit_called& e) {
    EXPECT_EQ(e.status, 0);
  }
  EXPECT_EQ(rec_->rows.back(), centred_row(prompt_for("write protect")));
}

// The process itself ends, with everything the program still holds (the document is not given
// back first): its exit status is 0.
TEST_F(Critical, AbortEndsTheProcessWithStatusZero) {
  write_bytes("data.bin", std::string(1000, 'A'));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    set_exit_throws(false);
    set_fault([](Fop op, const std::string&) { return op == Fop::create ? EROFS : 0; });
    run({"data.bin"}, {KEY_F2, 'A'});
    std::_Exit(3);  // not reached: A ends the process
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(Critical, ExportIntoAReadOnlyFileSystemForReal) {
  Tmpfs_mount m("size=64k");
  if (!m.ok) GTEST_SKIP() << m.why;
  write_bytes(m.path + "/data.bin", "0123456789abcd");
  if (!m.remount_ro()) GTEST_SKIP() << m.why;
  Cwd_guard in(m.path);
  EXPECT_EQ(run({"data.bin"}, {KEY_F2, 'T', KEY_ESC}), 0);
  const std::vector<std::string> want{centred_row(prompt_for("write protect")), centred_row(Not_saved)};
  ASSERT_GE(rec_->rows.size(), 2u);
  EXPECT_EQ(std::vector<std::string>(rec_->rows.end() - 2, rec_->rows.end()), want);
  EXPECT_FALSE(exists("data.HEX"));
}

TEST_F(Critical, ReadingAFailingDeviceEndsTheConversionAtTheReadFault) {
  // Reading the process's own memory at address 0 fails with EIO on the first read.
  EXPECT_EQ(run({"/proc/self/mem"}, {'T', KEY_ESC}), 0);
  EXPECT_NE(std::find(rec_->rows.begin(), rec_->rows.end(), centred_row(prompt_for("read fault"))),
            rec_->rows.end());
  EXPECT_EQ(rec_->rows.back(), centred_row(Fkey_line));
  EXPECT_EQ(term_->exhausted, 0);
}

TEST_F(Critical, ReadFaultMidFileKeepsTheLinesBeforeIt) {
  // Three reads' worth of bytes; the third read fails after two have brought 32768 bytes.
  constexpr size_t Read = Byte_reader::Default_buffer_size;
  write_bytes("data.bin", std::string(3 * Read, 'A'));
  int reads = 0;
  set_fault([&](Fop op, const std::string&) { return op == Fop::read && ++reads == 3 ? EIO : 0; });
  EXPECT_EQ(run({"data.bin"}, {'t', KEY_ESC}), 0);
  EXPECT_NE(std::find(rec_->rows.begin(), rec_->rows.end(), centred_row(prompt_for("read fault"))),
            rec_->rows.end());
  const std::string lines = std::to_string((2 * Read + 12) / 13) + " lines";  // the last one padded
  EXPECT_NE(row_text(term_->last, 3).find(lines), std::string::npos) << row_text(term_->last, 3);
}

// T at the prompt opens the FIFO again: once it has a reader, the printout goes there.
TEST_F(Critical, PrinterFifoWithoutReaderIsNotReadyAndTryAgainPrints) {
  const std::string fifo = fifo_printer();
  int opens = 0;
  int reader = -1;
  set_fault([&](Fop op, const std::string& path) {
    if (op == Fop::open && path == fifo && ++opens == 2) reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    return 0;
  });
  EXPECT_EQ(run({"data.bin"}, {KEY_F3, 'T', Key_none, Key_none, KEY_ESC}), 0);
  EXPECT_NE(std::find(rec_->rows.begin(), rec_->rows.end(), centred_row(prompt_for("drive not ready"))),
            rec_->rows.end());
  ASSERT_GE(reader, 0);
  std::string got(8192, '\0');
  const ssize_t n = ::read(reader, got.data(), got.size());
  ::close(reader);
  ASSERT_GT(n, 0);
  got.resize(static_cast<size_t>(n));
  EXPECT_NE(got.find("AAAAAAAAAAAAA"), std::string::npos);
  EXPECT_EQ(term_->exhausted, 0);
}

// Any other answer gives the F3 up; the cause is told before the failure message.
TEST_F(Critical, PrinterFifoWithoutReaderGivenUpTellsTheCause) {
  const std::string fifo = fifo_printer();
  EXPECT_EQ(run({"data.bin"}, {KEY_F3, 'x', 'y', KEY_ESC}), 0);
  EXPECT_NE(std::find(rec_->rows.begin(), rec_->rows.end(),
                      centred_row("LPT1 is " + fifo + ": No such device or address")),
            rec_->rows.end());
  EXPECT_EQ(rec_->rows.back(),
            centred_row("No printer installed? Insufficient space on Hard Drive? Other? Esc Exits."));
  EXPECT_FALSE(exists("p.buf"));
  EXPECT_EQ(term_->exhausted, 0);
}

}  // namespace
}  // namespace bt::test
