// Printing through a real print service: a private server of the tests' own (tests/cups/cupsd.sh)
// with a queue whose device appends what it receives to a file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

#include "platform/printing/cups_client.h"
#include "platform/printing/printer_ports.h"
#include "platform/printing/spooler.h"
#include "tests/support/golden.h"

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

// A server for each test (each runs in a process of its own, and the library keeps the server
// it found first).
class Print_service : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::access("/usr/sbin/cupsd", X_OK) != 0)
      GTEST_SKIP() << "cupsd is not installed (package cups-daemon)";
    reset_program_state();
    set_port_source(nullptr);
    for (const char* v : {"BYTARAM_LPT1", "BYTARAM_LPT2", "BYTARAM_LPT3", "PRINTER", "LPDEST"}) ::unsetenv(v);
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
    cwd_.reset();
    if (!server_.empty()) shell(script() + " stop " + server_);
    reset_program_state();
  }
  static std::string script() { return std::string(BYTARAM_SOURCE_DIR) + "/tests/cups/cupsd.sh"; }
  std::string lp(const std::string& args) { return shell("CUPS_SERVER=" + socket_ + " " + args + " 2>&1"); }
  std::string captured() const { return exists(capture_) ? read_bytes(capture_) : std::string(); }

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
  EXPECT_EQ(cups_destinations(&how), (std::vector<std::string>{"second", "capture"}));
  EXPECT_EQ(how, Svc::answered);
  ::setenv("BYTARAM_LPT2", "/dev/null", 1);
  EXPECT_EQ(System_ports().find(), (Port_targets{"cups:second", "/dev/null", "cups:capture"}));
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
  int calls = 0;
  while (print_in_bkgrnd()) ++calls;
  EXPECT_GE(calls, static_cast<int>(data.size() / Spool_piece));
  EXPECT_TRUE(eventually([&] { return captured().size() >= data.size(); })) << captured().size();
  EXPECT_EQ(captured(), data);
  // The finished job is the service's: ending the printer afterwards takes nothing back.
  end_printer(&Print);
  EXPECT_EQ(lp("lpstat -W completed -o capture").find("capture-"), 0u);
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
