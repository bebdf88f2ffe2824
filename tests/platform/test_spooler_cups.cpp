// Printing through a real print service: a private server of the tests' own (tests/cups/cupsd.sh)
// with queues whose devices append what they receive to files, or fail.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <thread>

#include "platform/kit/event.h"
#include "platform/kit/keys.h"
#include "platform/printing/cups_client.h"
#include "platform/printing/printer_ports.h"
#include "platform/printing/spooler.h"
#include "tests/support/golden.h"
#include "tests/support/seams/headless.h"

namespace bt::test {
namespace {

std::string shell(const std::string& cmd) {
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
    ::pclose(p);
  }
  return out;
}

template <typename Pred>
bool eventually(Pred pred, int ms = 15000) {
  for (int waited = 0; waited < ms; waited += 20) {
    if (pred()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return pred();
}

// A terminal without keys that really waits: each read sleeps on the descriptors it is given
// (at most a little while) and counts as one wake-up; it answers 'z' once done() holds, which
// ends the wait_event of a test.
struct Waiting_terminal : Headless_terminal {
  using Terminal::read_key;
  int read_key(int timeout_ms, std::span<pollfd> also) override {
    ++wakes;
    if (done && done()) return 'z';
    ::poll(also.data(), also.size(), timeout_ms < 0 || timeout_ms > 200 ? 200 : timeout_ms);
    return done && done() ? 'z' : Key_none;
  }
  std::function<bool()> done;
  int wakes = 0;
};

// Runs the background printer in wait_event until the printout's end is known, or ms pass.
Job_report follow_to_end(int ms = 20000) {
  auto t = std::make_unique<Waiting_terminal>();
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  t->done = [until] {
    const Job_end e = print_report(&Print).end;
    return e == Job_end::done || e == Job_end::failed || std::chrono::steady_clock::now() > until;
  };
  set_terminal(std::move(t));
  set_idle_func(print_in_bkgrnd);
  wait_event();
  set_idle_func(nullptr);
  return print_report(&Print);
}

// Reasons are told in words: the service's or printer's own message first, never a keyword.
TEST(Queue_status, ReasonsInWords) {
  struct Case {
    std::string message;
    std::vector<std::string> reasons;
    std::string words;
  } cases[] = {
      {"Paper jam", {"paused"}, "Paper jam"},
      {"", {"job-canceled-by-user"}, "canceled"},
      {"", {"processing-to-stop-point", "job-canceled-by-user"}, "canceled"},
      {"", {"paused"}, "the printer is stopped"},
      {"", {"job-hold-until-specified"}, "held until released"},
      {"", {"media-empty-error", "media-empty-warning"}, "out of paper"},
      {"", {"not-accepting-jobs", "none"}, "the queue refuses jobs"},
      {"", {"toner-low-report"}, "toner low"},  // a keyword the table lacks, in words all the same
      {"", {"none"}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(cups_reason(c.message, c.reasons), c.words) << c.words;

  Job_attrs canceled;
  canceled.state = 7;  // canceled
  canceled.reasons = {"processing-to-stop-point", "job-canceled-by-user"};
  EXPECT_EQ(cups_job_report(canceled), (Job_report{Job_end::failed, "canceled"}));
  Job_attrs unreachable;
  unreachable.state = 5;  // processing, while the service tries to reach the printer
  unreachable.printer_reasons = {"connecting-to-device"};
  EXPECT_EQ(cups_job_report(unreachable), (Job_report{Job_end::held, "the printer does not answer"}));
  EXPECT_EQ(cups_pending_report(5, "", {"paused"}), (Job_report{Job_end::held, "the printer is stopped"}));
}

// Stops the server while it lives (SIGSTOP), so that it neither answers nor reads; it goes on
// at the end whatever the test found.
struct Stopped_server {
  explicit Stopped_server(int p) : pid(p), ok(::kill(p, SIGSTOP) == 0) {}
  ~Stopped_server() { ::kill(pid, SIGCONT); }
  Stopped_server(const Stopped_server&) = delete;
  Stopped_server& operator=(const Stopped_server&) = delete;
  int pid;
  bool ok;
};

// A server for each test (each runs in a process of its own, and the library keeps the server
// it found first).
class Print_service : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access("/usr/sbin/cupsd", X_OK) != 0)
      GTEST_SKIP() << "cupsd is not installed (package cups-daemon)";
    reset_program_state();
    for (const char* v : {"BYTARAM_LPT1", "BYTARAM_LPT2", "BYTARAM_LPT3", "PRINTER", "LPDEST"}) ::unsetenv(v);
    ::chmod(dir_.path.c_str(), 0711);  // the filters run as user lp
    server_ = dir_.path + "/srv";
    const std::string out =
        shell(script() + " start " + server_ + " " + std::to_string(::getpid()) + " 2>&1");
    socket_ = server_ + "/cups.sock";
    capture_ = server_ + "/out/capture.bin";
    ASSERT_NE(out.find("CUPS_SERVER=" + socket_), std::string::npos) << out;
    ::setenv("CUPS_SERVER", socket_.c_str(), 1);
    // The user's and the system's print options (a default printer of their own) stay out.
    ::setenv("CUPS_SERVERROOT", (server_ + "/conf").c_str(), 1);
    ::setenv("HOME", dir_.path.c_str(), 1);
    cwd_ = std::make_unique<Cwd_guard>(dir_.path);
  }
  void TearDown() override {
    end_printer(&Print);
    drop_kept_keys();
    cwd_.reset();
    if (!server_.empty()) shell(script() + " stop " + server_);
    reset_program_state();
  }
  static std::string script() { return std::string(BYTARAM_SOURCE_DIR) + "/tests/cups/cupsd.sh"; }
  std::string lp(const std::string& args) { return shell("CUPS_SERVER=" + socket_ + " " + args + " 2>&1"); }
  std::string captured() const { return exists(capture_) ? read_bytes(capture_) : std::string(); }
  // Opens the spooler on a queue target as LPT1.
  bool open_on(const std::string& target) {
    ::setenv("BYTARAM_LPT1", target.c_str(), 1);
    ::setenv("BYTARAM_LPT2", "", 1);
    ::setenv("BYTARAM_LPT3", "", 1);
    scan_ports();
    for (const char* v : {"BYTARAM_LPT1", "BYTARAM_LPT2", "BYTARAM_LPT3"}) ::unsetenv(v);
    return init_printer("LPT1", "p.buf", 65536, 65536, &Print) == 1;
  }
  int cupsd_pid() const { return std::stoi(read_bytes(server_ + "/cupsd.pid")); }

  Temp_dir dir_;
  std::unique_ptr<Cwd_guard> cwd_;
  std::string server_, socket_, capture_;
};

TEST(Queue_status, StateAndReasonsToStatusByte) {
  struct Case {
    const char* what;
    int state;
    bool accepting;
    std::vector<std::string> reasons;
    int status;
  } cases[] = {
      {"idle", 3, true, {"none"}, 0x90},
      {"printing", 4, true, {}, 0x90},
      {"stopped", 5, true, {"paused"}, 0x00},
      {"paused while printing", 4, true, {"paused"}, 0x00},
      {"not accepting jobs", 3, false, {}, 0x00},
      {"out of paper", 4, true, {"media-empty-error"}, 0x30},
      {"paper wanted", 4, true, {"media-needed-warning"}, 0x30},
      {"door open", 4, true, {"door-open-error"}, 0x18},
      {"offline", 3, true, {"offline-report"}, 0x00},
      {"connecting", 4, true, {"connecting-to-device"}, 0x00},
      {"shutting down", 3, true, {"shutdown"}, 0x00},
      {"a warning only", 4, true, {"toner-low-warning"}, 0x90},
      {"stopped without paper", 5, true, {"media-empty-error", "paused"}, 0x20},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cups_status_byte(c.state, c.accepting, c.reasons), c.status) << c.what;
}

TEST_F(Print_service, DestinationsFillThePortsDefaultFirst) {
  lp("lpadmin -p second -v capture:" + server_ + "/out/second.bin -E");
  lp("lpadmin -d second");
  Svc how = Svc::absent;
  EXPECT_EQ(cups_destinations(&how), (std::vector<std::string>{"second", "broken", "capture", "pdf"}));
  EXPECT_EQ(how, Svc::answered);
  ::setenv("BYTARAM_LPT2", "/dev/null", 1);
  EXPECT_EQ(System_ports().find(), (Port_targets{"cups:second", "/dev/null", "cups:broken"}));
  ::unsetenv("BYTARAM_LPT2");
}

TEST_F(Print_service, PrintoutIsStreamedAsOneRawJob) {
  scan_ports();
  ASSERT_EQ(port_target(0), "cups:capture");
  ASSERT_EQ(init_printer("LPT1", "p.buf", 65536, 65536, &Print), 1);
  std::mt19937 gen(7);
  std::string data(300000, '\0');
  for (auto& c : data) c = static_cast<char>(gen() & 0xFF);
  data += "\r\n\f";
  for (const char c : data) print_char(static_cast<unsigned char>(c), &Print);
  EXPECT_EQ(print_as_text(&Print), 0);  // a raw queue takes the bytes as they are
  EXPECT_EQ(follow_to_end(), (Job_report{Job_end::done, ""}));
  EXPECT_EQ(captured(), data);
  // The finished job is the service's: ending the printer afterwards takes nothing back.
  end_printer(&Print);
  EXPECT_EQ(lp("lpstat -W completed -o capture").find("capture-"), 0u);
}

TEST_F(Print_service, QueueKindDecidesTheFormat) {
  struct Case {
    const char* target;
    int text;
  } cases[] = {{"cups:capture", 0}, {"cups:pdf", 1}, {"cups-raw:pdf", 0}, {"cups-raw:capture", 0}};
  for (const auto& c : cases) {
    ASSERT_TRUE(open_on(c.target)) << c.target;
    EXPECT_EQ(print_as_text(&Print), c.text) << c.target;
    end_printer(&Print);
    ::unlink("p.buf");
  }
  // A queue that is not there opens nothing.
  EXPECT_FALSE(open_on("cups:gone"));
  EXPECT_FALSE(open_on("cups-raw:gone"));
}

TEST_F(Print_service, JobsAreFollowedToTheirEnd) {
  // A device that fails the job: the service's reason.
  ASSERT_TRUE(open_on("cups:broken"));
  print_printf(&Print, "text\r\n\f");
  EXPECT_EQ(follow_to_end(), (Job_report{Job_end::failed, "The printer caught fire."}));
  end_printer(&Print);
  ::unlink("p.buf");

  // A stopped queue holds the job; once it runs again the job completes.
  lp("cupsdisable -r \"Out for lunch\" capture");
  ASSERT_TRUE(open_on("cups:capture"));
  print_printf(&Print, "held\r\n");
  follow_to_end(5000);
  EXPECT_EQ(print_report(&Print), (Job_report{Job_end::held, "Out for lunch"}));
  lp("cupsenable capture");
  EXPECT_EQ(follow_to_end(), (Job_report{Job_end::done, ""}));
  EXPECT_EQ(captured(), "held\r\n");
}

TEST_F(Print_service, FrozenServerNeverHoldsTheKeyboard) {
  ASSERT_EQ(lp("lpstat -r"), "scheduler is running\n");
  const int pid = cupsd_pid();
  Stopped_server stopped(pid);
  ASSERT_TRUE(stopped.ok);

  // ESC gives the request up at once, and is kept for the caller; keys before it are kept too.
  auto keys = std::make_unique<Headless_terminal>();  // in real time: the server is really frozen
  keys->keys = {'a', KEY_ESC};
  set_terminal(std::move(keys));
  Svc how = Svc::answered;
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(cups_destinations(&how).empty());
  EXPECT_EQ(how, Svc::escaped);
  // Bounds with room for a loaded machine: "at once" is far below the limit it stands for.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(Service_limit_ms / 2));
  EXPECT_TRUE(take_kept_escape());
  EXPECT_FALSE(take_kept_escape());

  // Without a key the request gives up after the limit.
  auto t = std::make_unique<Waiting_terminal>();
  Waiting_terminal* waiting = t.get();
  set_terminal(std::move(t));
  start = std::chrono::steady_clock::now();
  EXPECT_EQ(cups_queue_status("capture", &how), -1);
  EXPECT_EQ(how, Svc::silent);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(Service_limit_ms - 100));
  EXPECT_LT(took, std::chrono::milliseconds(3 * Service_limit_ms));
  // It slept on the connection: a handful of wake-ups, not a busy loop.
  EXPECT_LT(waiting->wakes, 60);
}

TEST_F(Print_service, EndingAStreamingJobCancelsIt) {
  scan_ports();
  ASSERT_EQ(init_printer("LPT1", "p.buf", 65536, 65536, &Print), 1);
  for (int i = 0; i < 20000; ++i) print_printf(&Print, "line %d\r\n", i);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(print_in_bkgrnd(), 1);
  ASSERT_NE(lp("lpstat -o capture"), "");
  end_printer(&Print);
  EXPECT_TRUE(eventually([&] { return lp("lpstat -o capture").empty(); }, 5000));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(captured(), "");
}

// A server that stops in the middle of a printout: the stream is given up, and once the server
// goes on, the job it holds is cancelled and prints nothing, not the part it had been sent.
TEST_F(Print_service, StreamCutOffPrintsNothing) {
  ASSERT_TRUE(open_on("cups:capture"));
  for (int i = 0; i < 400000; ++i) print_printf(&Print, "line %d\r\n", i);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(print_in_bkgrnd(), 1);
  const int pid = cupsd_pid();
  Stopped_server stopped(pid);
  ASSERT_TRUE(stopped.ok);
  const Job_report cut = follow_to_end(4 * Service_limit_ms);
  EXPECT_EQ(cut, (Job_report{Job_end::failed, Service_silent, true, cut.job}));
  ASSERT_EQ(::kill(pid, SIGCONT), 0);
  // The cancel goes out at the next turns of the idle function; the server, which got part of
  // the document, would print that part as it got it were the job not held.
  auto t = std::make_unique<Waiting_terminal>();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(4);
  t->done = [until] { return std::chrono::steady_clock::now() > until; };
  set_terminal(std::move(t));
  set_idle_func(print_in_bkgrnd);
  wait_event();
  set_idle_func(nullptr);
  EXPECT_EQ(captured(), "");
  EXPECT_EQ(print_report(&Print), cut);
}

// Each job is named for its file, so that the queue tells the jobs apart.
TEST_F(Print_service, JobIsNamedForItsFile) {
  lp("cupsdisable capture");
  ASSERT_TRUE(open_on("cups:capture"));
  print_printf(&Print, "named\r\n");
  ASSERT_EQ(print_start_job(&Print,
                            "Gr\xC3\xBC\xC3\x9F"
                            "e.bin"),
            1);
  follow_to_end(3000);
  // The job's name as the server tells it.
  write_bytes(dir_.path + "/name.test",
              "{ OPERATION Get-Job-Attributes GROUP operation-attributes-tag\n"
              "ATTR charset attributes-charset utf-8 ATTR naturalLanguage attributes-natural-language en\n"
              "ATTR uri printer-uri $uri ATTR integer job-id 1\n"  // the server's first job
              "ATTR name requesting-user-name $user }\n");         // the job's name is told to its owner
  std::string sock;
  for (const char ch : socket_) sock += ch == '/' ? std::string("%2F") : std::string(1, ch);
  EXPECT_NE(lp("ipptool -tv 'ipp://" + sock + "/printers/capture' " + dir_.path + "/name.test")
                .find("job-name (nameWithoutLanguage) = Gr\xC3\xBC\xC3\x9F"
                      "e.bin"),
            std::string::npos);
  lp("cupsenable capture");
  EXPECT_EQ(follow_to_end(), (Job_report{Job_end::done, ""}));
  EXPECT_EQ(captured(), "named\r\n");
}

TEST_F(Print_service, StatusFollowsTheQueue) {
  scan_ports();
  System_ports sys;
  const std::string q = "cups:capture";
  EXPECT_EQ(sys.status(q), 0x90);
  lp("cupsdisable capture");
  EXPECT_EQ(sys.status(q), 0x00);
  lp("cupsenable capture");
  EXPECT_EQ(sys.status(q), 0x90);

  // A job waiting at a device without paper.
  write_bytes(server_ + "/out/media-empty", "");
  write_bytes(dir_.path + "/job.txt", "first\r\n");
  lp("lp -d capture -o raw " + dir_.path + "/job.txt");
  EXPECT_TRUE(eventually([&] { return sys.status(q) == 0x30; })) << sys.status(q);
  ::unlink((server_ + "/out/media-empty").c_str());
  EXPECT_TRUE(eventually([&] { return sys.status(q) == 0x90; })) << sys.status(q);
  EXPECT_TRUE(eventually([&] { return captured() == "first\r\n"; }));

  // A queue that is gone reads as a printer off-line.
  EXPECT_EQ(sys.status("cups:nosuchqueue") & Lp_selected, 0);
}

}  // namespace
}  // namespace bt::test
