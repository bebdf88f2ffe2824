// The F3 sequence: opening the printer, the waits for a printer that is off-line or out of
// paper, the failures, and F3 again while a printout runs; and ESC in the middle of a printout.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <functional>

#include "app/print_keys.h"
#include "app/shell.h"
#include "document/convert.h"
#include "output/print.h"
#include "output/printer_port.h"
#include "platform/kit/event.h"
#include "platform/kit/keys.h"
#include "platform/kit/mouse.h"
#include "platform/kit/terminal.h"
#include "platform/printing/spool_file.h"
#include "tests/output/print_support.h"
#include "tests/support/devices.h"

namespace bt::test {
namespace {

std::string message() {
  const std::string row = row_text(Screen, Msg_row);
  return row.substr(std::min(row.find_first_not_of(' '), row.size()));
}

// Remembers the message line as it stood at every status request.
struct Watching_ports : Scripted_ports {
  int status(const std::string& target) override {
    seen.push_back(message());
    return Scripted_ports::status(target);
  }
  std::vector<std::string> seen;
};

struct Command_env : Print_env {
  Command_env() {
    auto p = std::make_unique<Watching_ports>();
    watch = p.get();
    watch->targets = {printer, "", ""};
    ports = watch;
    set_port_source(std::move(p));
    lines = numbered_lines(60);
    Fullname = "/home/u/doc.bin";
  }
  std::string expected() const { return expected_printout(lines, Fullname); }
  std::vector<std::string> lines;
  Watching_ports* watch = nullptr;
};

TEST(Print_command, ReadyPrinterStartsAtOnce) {
  Command_env env;
  print_command();
  EXPECT_EQ(message(), Printing_msg);
  // Selected, no I/O error, paper: three questions and no wait.
  EXPECT_EQ(env.watch->seen, std::vector<std::string>(3, Printing_msg));
  EXPECT_EQ(env.clock->now, 0);
  EXPECT_EQ(idle_func(), &print_idle);
  EXPECT_EQ(Print_stat, 1);
  // Nothing reaches the printer before the idle function runs.
  EXPECT_EQ(read_bytes(env.printer), "");
  EXPECT_TRUE(exists(Spool_file));
  EXPECT_EQ(env.drain(), env.expected());
}

struct Wait_case {
  const char* what;
  std::vector<int> statuses;  // one per request, in the order asked
  const char* wait_msg;
  int waits;  // pauses between requests
  friend void PrintTo(const Wait_case& c, std::ostream* os) { *os << c.what; }
};

class Printer_wait : public ::testing::TestWithParam<Wait_case> {};

TEST_P(Printer_wait, ShowsItsMessageUntilThePrinterIsReady) {
  const Wait_case c = GetParam();
  Command_env env;
  env.watch->statuses.assign(c.statuses.begin(), c.statuses.end());
  env.term->keys.assign(10, Key_none);
  print_command();
  EXPECT_EQ(message(), Printing_msg);
  ASSERT_EQ(env.watch->seen.size(), c.statuses.size());
  EXPECT_EQ(env.watch->seen.front(), Printing_msg);
  EXPECT_EQ(env.watch->seen.back(), c.wait_msg);
  // Asked a few times a second, not in a busy loop.
  EXPECT_EQ(env.clock->now, int64_t{c.waits} * Printer_poll_ms);
  EXPECT_EQ(idle_func(), &print_idle);
  EXPECT_EQ(env.drain(), env.expected());
}

constexpr int Offline = 0x00, Io_error = Lp_selected | Lp_io_error, Ready = Lp_ready,
              No_paper = Lp_selected | Lp_paper_out;

INSTANTIATE_TEST_SUITE_P(
    Waits, Printer_wait,
    ::testing::Values(
        // Request order: selected?, then I/O error? (only when selected), then paper out?
        Wait_case{"OfflineThenOnline", {Offline, Offline, Offline, Ready, Ready, Ready}, Offline_msg, 3},
        Wait_case{"IoErrorThenOnline", {Io_error, Io_error, Ready, Ready, Ready}, Offline_msg, 1},
        Wait_case{"OutOfPaperThenFed", {No_paper, No_paper, No_paper, No_paper, Ready}, Paper_msg, 2}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(Print_command, EscDuringAWaitGivesThePrintoutUp) {
  for (const int st : {Offline, No_paper}) {
    Command_env env;
    env.watch->statuses = {st};
    env.term->keys = {Key_none, 'x', KEY_DOWN, Key_none, KEY_ESC, KEY_F1};
    print_command();
    EXPECT_EQ(message(), Fkey_line) << st;
    EXPECT_FALSE(Print.st) << st;
    EXPECT_FALSE(exists(Spool_file)) << st;
    EXPECT_EQ(idle_func(), nullptr) << st;
    EXPECT_EQ(env.drain(), "") << st;
    // The keys typed during the wait are served first, in order, then those after the ESC.
    for (const int k : {int{'x'}, int{KEY_DOWN}, int{KEY_F1}}) {
      wait_event();
      EXPECT_EQ(Event.key, k) << st;
    }
    EXPECT_TRUE(env.term->keys.empty()) << st;
  }
}

// Each way the printer cannot be had: the message, and nothing started or left behind.
TEST(Print_command, PrinterThatCannotBeHad) {
  struct Case {
    const char* what;
    bool port;               // LPT1 installed (at /dev/null or where printer_in names)
    const char* printer_in;  // a directory under the test's own that LPT1 lies in, or null
    bool read_only_dir;      // the spool file cannot be created in the current directory
    const char* cause;       // how the cause told first begins, the test's directory as DIR
  };
  const Case cases[] = {
      {"no installed port", false, nullptr, false,
       "No printer port: BYTARAM_LPT1 to 3 are unset and no print queue is found"},
      {"a printer that cannot be opened", true, "no/such/dir", false,
       "LPT1 is DIR/no/such/dir/printer: "},  // and the system's words, as the user finds it
      {"a spool file that no directory can hold", true, nullptr, true,
       "Cannot create p.buf in DIR: Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Command_env env;
    const std::string target = c.printer_in ? env.dir.path + "/" + c.printer_in + "/printer" : "/dev/null";
    env.watch->targets = {c.port ? target : "", "", ""};
    Env_var tmp("TMPDIR", c.read_only_dir ? env.dir.path.c_str() : nullptr);
    Env_var run("XDG_RUNTIME_DIR", nullptr);
    if (c.read_only_dir) {
      ASSERT_EQ(::chmod(env.dir.path.c_str(), 0555), 0);
    }
    {
      As_ordinary_user nobody;  // root would create the spool file all the same
      print_command();
    }
    EXPECT_EQ(message(), No_printer_msg);
    EXPECT_FALSE(Print.st);
    EXPECT_FALSE(exists(Spool_file));
    EXPECT_EQ(Print_stat, 0);
    EXPECT_EQ(idle_func(), nullptr);
    EXPECT_TRUE(env.watch->seen.empty()) << "no status request without a printer";
    std::string cause = c.cause;
    if (const size_t at = cause.find("DIR"); at != std::string::npos) cause.replace(at, 3, env.dir.path);
    EXPECT_TRUE(print_cause().starts_with(cause)) << print_cause();
    ::chmod(env.dir.path.c_str(), 0755);
  }
}

// A print service that stops answering while F3 waits for the printer, or a request that ESC
// gives up (the client keeps the ESC, as the real one does).
struct Silent_ports : Watching_ports {
  int status(const std::string& target) override {
    Watching_ports::status(target);
    if (escape) keep_key(KEY_ESC);
    return -1;
  }
  bool escape = false;
};

// A printer file that the failed F3 created is taken away again; one that was there stays.
TEST(Print_command, FailedF3LeavesNoPrinterFileItMade) {
  for (const bool was_there : {false, true}) {
    Command_env env;
    Temp_dir out;
    ASSERT_EQ(::chmod(out.path.c_str(), 0777), 0);
    const std::string printer = out.path + "/printer.prn";
    if (was_there) write_bytes(printer, "");
    env.watch->targets = {printer, "", ""};
    Env_var tmp("TMPDIR", env.dir.path.c_str());  // no directory of the user's own either
    Env_var run("XDG_RUNTIME_DIR", nullptr);
    ASSERT_EQ(::chmod(env.dir.path.c_str(), 0555), 0);
    {
      As_ordinary_user nobody;
      print_command();
    }
    ::chmod(env.dir.path.c_str(), 0755);
    EXPECT_EQ(message(), No_printer_msg) << was_there;
    EXPECT_EQ(exists(printer), was_there);
    ::unlink(printer.c_str());
  }
}

// Where the current directory cannot hold the spool file, a directory of the user's own does,
// without a word; the spool file goes with the printout, and a p.buf of the user's is kept.
TEST(Print_command, SpoolFileFindsADirectoryOfTheUsersOwn) {
  Command_env env;
  Temp_dir tmp;
  Env_var tmpdir("TMPDIR", tmp.path.c_str());
  Env_var run("XDG_RUNTIME_DIR", nullptr);
  write_bytes(Spool_file, "the user's notes\n");
  {
    print_command();
    EXPECT_EQ(message(), Printing_msg);
    ASSERT_NE(spool_path(), Spool_file);
    EXPECT_TRUE(spool_path().starts_with(tmp.path + "/bytaram-")) << spool_path();
    EXPECT_TRUE(exists(spool_path()));
    for (int guard = 0; print_idle() && guard < 100000; ++guard) {
    }
    EXPECT_EQ(read_bytes(env.printer), env.expected());
    const std::string made = spool_path();
    end_printer(&Print);
    del_print_buff();
    EXPECT_FALSE(exists(made));
  }
  EXPECT_EQ(read_bytes(Spool_file), "the user's notes\n");
}

TEST(Print_command, ServiceThatStopsAnsweringEndsTheF3) {
  for (const bool escape : {false, true}) {
    Command_env env;
    auto p = std::make_unique<Silent_ports>();
    // The job exists by then: a file stands in for the queue.
    p->targets = {env.printer, "", ""};
    p->escape = escape;
    set_port_source(std::move(p));
    print_command();
    EXPECT_EQ(message(), escape ? std::string(Fkey_line)
                                : "Printing failed: the print service does not answer; nothing was printed")
        << escape;
    EXPECT_FALSE(Print.st);
    EXPECT_EQ(idle_func(), nullptr);
    EXPECT_FALSE(take_kept_escape()) << "the F3 took its ESC back";
  }
}

TEST(Print_command, DoneIsToldOnceTheLineIsFree) {
  Command_env env;
  print_command();
  ASSERT_EQ(idle_func(), &print_idle);
  // A command's message stands on the line: the end of the printout waits for it to go.
  msg_line("Saved as DOC.HEX");
  for (int guard = 0; print_idle() && guard < 100000; ++guard) {
  }
  EXPECT_EQ(read_bytes(env.printer), env.expected());
  EXPECT_EQ(message(), "Saved as DOC.HEX");
  msg_line(Fkey_line);
  print_idle();
  EXPECT_EQ(message(), Done_msg);
  // Told once: the line is the user's again afterwards.
  msg_line(Fkey_line);
  print_idle();
  EXPECT_EQ(message(), Fkey_line);
}

TEST(Print_command, LaterPortIsUsedWhenEarlierOnesAreMissing) {
  Command_env env;
  env.watch->targets = {"", env.printer, ""};
  int error = 0;
  EXPECT_EQ(ready_printer(&error), 1);
  EXPECT_EQ(error, 0);
  print_command();
  EXPECT_EQ(env.watch->last_target, env.printer);
  EXPECT_EQ(env.drain(), env.expected());
}

TEST(Printer_port, StatusBitsAndAFlagAlreadySet) {
  Command_env env;
  env.watch->targets = {"", env.printer, ""};
  env.watch->statuses = {Lp_ready};
  scan_ports();
  // Only the low byte of the mask takes part.
  EXPECT_EQ(printer_error(0x110, 1), 1);
  EXPECT_EQ(printer_error(0x100, 1), 0);
  EXPECT_EQ(printer_error(Lp_paper_out, 1), 0);
  // With the flag already set the port is still found, but the spooler is not opened.
  int error = 1;
  EXPECT_EQ(ready_printer(&error), 1);
  EXPECT_EQ(error, 1);
  EXPECT_FALSE(Print.st);
  EXPECT_FALSE(exists(Spool_file));
}

TEST(Print_command, SecondF3SucceedsOnceAPortIsThere) {
  Command_env env;
  env.watch->targets = {"", "", ""};
  print_command();
  ASSERT_EQ(message(), No_printer_msg);
  env.watch->targets = {env.printer, "", ""};
  print_command();
  EXPECT_EQ(message(), Printing_msg);
  EXPECT_EQ(env.drain(), env.expected());
}

TEST(Print_command, F3WhileAPrintoutRunsStartsOver) {
  Command_env env;
  print_command();
  for (int i = 0; i < 3; ++i) ASSERT_NE(print_in_bkgrnd(), 0);
  const std::string first = read_bytes(env.printer);
  ASSERT_EQ(first, env.expected().substr(0, 3 * Spool_piece));

  env.lines = numbered_lines(7);
  print_command();
  EXPECT_EQ(message(), Printing_msg);
  // The rest of the first printout is dropped; the second arrives from its start.
  EXPECT_EQ(env.drain(), first + env.expected());
}

// A printout of more than 120 pages is printed only once the user says so, before the printer
// is looked for; a key that answers nothing is passed over, and the key after the answer is
// left for the main loop.
TEST(Print_command, LongPrintoutAsksFirst) {
  const std::string question = "The printout has 121 pages. Print them all? Y/N";
  struct Case {
    const char* what;
    int lines;
    std::vector<int> keys;
    bool printed;
  };
  const Case cases[] = {
      {"120 pages are not asked about", Max_lines, {}, true},
      {"Y after keys that answer nothing", Max_lines + 2, {'x', KEY_DOWN, Key_none, KEY_F3, ' ', 'Y'}, true},
      {"y", Max_lines + 2, {'y'}, true},
      {"N after a click and a wheel step, which answer nothing",
       Max_lines + 2,
       {Key_mouse, Key_mouse, 'N'},
       false},
      {"N", Max_lines + 2, {'x', 'N'}, false},
      {"n", Max_lines + 2, {'n'}, false},
      {"ESC", Max_lines + 2, {KEY_F1, KEY_ESC}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Command_env env;
    env.lines = numbered_lines(c.lines);
    std::vector<std::string> shown;
    env.term->on_present = [&](const Screen_mem&) {
      if (shown.empty() || shown.back() != message()) shown.push_back(message());
    };
    env.term->keys.assign(c.keys.begin(), c.keys.end());
    env.term->keys.push_back('z');
    env.term->mice = {mouse_from_code(0, 60, 24, false), mouse_from_code(64, 40, 24, false)};
    print_command();
    EXPECT_EQ(env.term->keys, std::deque<int>{'z'});
    EXPECT_EQ(env.term->exhausted, 0);
    const auto at = [&](const std::string& m) {
      return std::find(shown.begin(), shown.end(), m) - shown.begin();
    };
    const bool asks = c.lines > Max_lines;
    EXPECT_EQ(at(question) < std::ssize(shown), asks);
    if (c.printed) {
      EXPECT_EQ(message(), Printing_msg);
      if (asks) {
        EXPECT_LT(at(question), at(Init_printer_msg));
      }
      EXPECT_EQ(env.drain(), env.expected());
    } else {
      EXPECT_EQ(message(), Fkey_line);
      EXPECT_EQ(shown.back(), question) << "nothing else came between the question and the answer";
      EXPECT_TRUE(env.watch->seen.empty()) << "the printer was not looked for";
      EXPECT_FALSE(Print.st);
      EXPECT_FALSE(exists(Spool_file));
      EXPECT_EQ(idle_func(), nullptr);
      EXPECT_FALSE(exists(env.printer));
    }
  }
}

// No to the question leaves the printout already running as it was: it goes on while the
// question stands and reaches the printer whole.
TEST(Print_command, NoLeavesTheRunningPrintoutAlone) {
  Command_env env;
  env.lines = numbered_lines(Max_lines);
  print_command();
  for (int i = 0; i < 3; ++i) ASSERT_NE(print_in_bkgrnd(), 0);
  const std::string expected = env.expected();
  numbered_lines(Max_lines + 2);
  env.term->keys = {Key_none, 'x', 'n'};
  print_command();
  EXPECT_EQ(message(), Fkey_line);
  ASSERT_TRUE(Print.st);
  EXPECT_EQ(idle_func(), &print_idle);
  EXPECT_GT(read_bytes(env.printer).size(), 3 * Spool_piece) << "printed while asked";
  EXPECT_EQ(env.drain(), expected);
}

// What is printed is the document as it stood at F3, whatever the user does to it afterwards
// while the printout runs.
TEST(Print_command, DocumentChangedAfterF3PrintsAsItStood) {
  struct Case {
    const char* what;
    std::function<void(Command_env&)> change;
  } cases[] = {
      {"a line trimmed", [](Command_env&) { trim_line(&Editor, Max_lines - 10); }},
      {"another file opened",
       [](Command_env& env) {
         Editor.name = counting_file(env.dir, "other.bin", 13 * 200, 7);
         read_file(&Editor);
         ASSERT_EQ(Editor.lines, 200);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Command_env env;
    env.lines = numbered_lines(Max_lines);
    print_command();
    ASSERT_NE(print_in_bkgrnd(), 0);
    c.change(env);
    EXPECT_EQ(env.drain(), env.expected());
  }
}

// The whole program: F3, a few keys while it prints, then ESC before the printout is done.
class Print_app : public App_test {};

TEST_F(Print_app, EscMidPrintDropsTheRestAndRemovesTheSpoolFile) {
  const std::string printer = dir_.path + "/printer.out";
  auto ports = std::make_unique<Scripted_ports>();
  ports->targets = {printer, "", ""};
  set_port_source(std::move(ports));
  const std::string file = counting_file(dir_, "data.bin", 13 * 400, 1);
  run({file}, {KEY_F3, KEY_DOWN, Key_none, KEY_DOWN, Key_none, KEY_ESC});
  const std::string got = read_bytes(printer);
  // A piece for each idle call before the ESC, far from the whole printout of 400 lines.
  EXPECT_GT(got.size(), 0u);
  EXPECT_EQ(got.size() % Spool_piece, 0u);
  EXPECT_LE(got.size(), 6 * Spool_piece);
  EXPECT_EQ(got.substr(0, 10), std::string(10, ' '));
  EXPECT_FALSE(exists(Spool_file));
  EXPECT_FALSE(Print.st);
  EXPECT_EQ(term_->exhausted, 0);
}

}  // namespace
}  // namespace bt::test
