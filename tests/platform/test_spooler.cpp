// The printer spooler: the spool file as the queue, background output between keys, printers
// that block or fail, and the spool file's safety.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <random>

#include "platform/files/files.h"
#include "platform/kit/event.h"
#include "platform/printing/printer_ports.h"
#include "platform/printing/spool_file.h"
#include "platform/printing/spooler.h"
#include "tests/support/devices.h"
#include "tests/support/golden.h"
#include "tests/support/seams/file_faults.h"
#include "tests/support/seams/headless.h"
#include "tests/support/seams/ports.h"

namespace bt::test {
namespace {

constexpr const char* Spool = "p.buf";

// Remembers how long every key read was allowed to wait.
struct Timing_terminal : Headless_terminal {
  int read_key(int timeout_ms, std::span<pollfd> also) override {
    timeouts.push_back(timeout_ms);
    fds.assign(also.begin(), also.end());
    return Headless_terminal::read_key(timeout_ms, also);
  }
  std::vector<int> timeouts;
  std::vector<pollfd> fds;  // what the last read also waited on
};

struct Spool_env {
  Spool_env() {
    reset_program_state();
    std::signal(SIGPIPE, SIG_IGN);
    auto p = std::make_unique<Scripted_ports>();
    ports = p.get();
    ports->targets = {printer, "", ""};
    set_port_source(std::move(p));
    scan_ports();
  }
  ~Spool_env() { reset_program_state(); }
  Spool_env(const Spool_env&) = delete;
  Spool_env& operator=(const Spool_env&) = delete;

  bool open() { return init_printer("LPT1", Spool, 65536, 65536, &Print) != 0; }
  // Queues the bytes one by one, NUL and control bytes included.
  void queue(const std::string& data) {
    for (const char c : data) ASSERT_EQ(print_char(static_cast<unsigned char>(c), &Print), 1);
  }
  std::string drain() {
    for (int guard = 0; print_in_bkgrnd() && guard < 1000000; ++guard) {
    }
    return read_bytes(printer);
  }

  Temp_dir dir;
  Cwd_guard cwd{dir.path};
  std::string printer = dir.path + "/printer.out";
  Scripted_ports* ports = nullptr;
};

std::string random_bytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

off_t size_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

TEST(Spooler, BackgroundOutputGoesBetweenKeysInOrderAndInPieces) {
  Spool_env env;
  auto* term = static_cast<Timing_terminal*>(install_headless(nullptr, std::make_unique<Timing_terminal>()));

  ASSERT_TRUE(env.open());
  const std::string data = random_bytes(5 * Spool_piece + 100, 1);
  env.queue(data);
  set_idle_func(print_in_bkgrnd);
  term->keys = {Key_none, 'a', Key_none, Key_none, 'b', Key_none, Key_none, Key_none, 'c'};

  wait_event();
  EXPECT_EQ(Event.key, 'a');
  EXPECT_EQ(read_bytes(env.printer), data.substr(0, 2 * Spool_piece));
  wait_event();
  EXPECT_EQ(Event.key, 'b');
  EXPECT_EQ(read_bytes(env.printer), data.substr(0, 5 * Spool_piece));
  wait_event();
  EXPECT_EQ(Event.key, 'c');
  EXPECT_EQ(read_bytes(env.printer), data);
  // Keys are looked for without waiting while output flows; once it is all out, the wait sleeps.
  EXPECT_EQ(term->timeouts, (std::vector<int>{0, 0, 0, 0, 0, 0, -1, -1, -1}));
}

TEST(Spooler, SpoolFileHoldsAWindowOfThePrintout) {
  Spool_env env;
  ASSERT_TRUE(env.open());
  const std::string data = random_bytes(300000, 2);
  env.queue(data);
  ASSERT_NE(print_in_bkgrnd(), 0);
  EXPECT_EQ(size_of(Spool), 65536);
  struct stat st {};
  ASSERT_EQ(::lstat(Spool, &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // Emptied and filled again as the printer takes it: never more than the window.
  off_t most = 0;
  while (print_in_bkgrnd()) most = std::max(most, size_of(Spool));
  EXPECT_EQ(most, 65536);
  EXPECT_EQ(read_bytes(env.printer), data);
  // Ending the printer leaves the spool file for its owner to remove.
  end_printer(&Print);
  EXPECT_TRUE(exists(Spool));
  EXPECT_EQ(print_printf(&Print, "%s", "late"), 0);
  EXPECT_EQ(print_in_bkgrnd(), 0);
}

TEST(Spooler, FormattedTextIsQueuedWithoutItsTerminator) {
  Spool_env env;
  ASSERT_TRUE(env.open());
  const std::string long_text(10000, 'x');
  print_printf(&Print, "%s|%d|%s\r\n", "a", -42, long_text.c_str());
  print_char(12, &Print);
  EXPECT_EQ(env.drain(), "a|-42|" + long_text + "\r\n\f");
}

// A file or link already under the name is neither written through nor removed: the spool file
// is made in a directory of the user's own instead.
TEST(Spooler, NothingIsWrittenThroughAPlantedSpoolFile) {
  Spool_env env;
  const std::string victim = env.dir.file("victim", "keep");
  const std::string own = env.dir.path + "/tmp";
  ASSERT_EQ(::mkdir(own.c_str(), 0700), 0);
  ::setenv("TMPDIR", own.c_str(), 1);
  ::unsetenv("XDG_RUNTIME_DIR");
  for (const bool link : {true, false}) {
    if (link)
      ASSERT_EQ(::symlink(victim.c_str(), Spool), 0);
    else
      write_bytes(Spool, "old");
    ASSERT_TRUE(env.open()) << link;
    EXPECT_TRUE(spool_path().starts_with(own + "/bytaram-")) << spool_path();
    env.queue(random_bytes(3 * Spool_piece, 2));
    env.drain();
    end_printer(&Print);
    del_print_buff();
    EXPECT_EQ(read_bytes(victim), "keep");
    EXPECT_EQ(link ? read_bytes(victim) : read_bytes(Spool), link ? "keep" : "old");
    EXPECT_EQ(::unlink(Spool), 0) << "the planted file stays";
  }
  ::unsetenv("TMPDIR");
}

TEST(Spooler, FailsWithoutADeviceOrPort) {
  Spool_env env;
  env.ports->targets = {env.dir.path + "/no/such/dir/printer", "", ""};
  scan_ports();
  EXPECT_FALSE(env.open());
  EXPECT_FALSE(exists(Spool));  // the printer is opened first
  EXPECT_EQ(init_printer("LPT2", Spool, 65536, 65536, &Print), 0);
  EXPECT_EQ(init_printer("PRN", Spool, 65536, 65536, &Print), 0);
  EXPECT_FALSE(Print.st);
}

TEST(Spooler, PrinterThatTakesNothingNeverBlocks) {
  Spool_env env;
  const std::string fifo = env.dir.path + "/lp.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  env.ports->targets = {fifo, "", ""};
  scan_ports();
  ASSERT_TRUE(env.open());
  const std::string data = random_bytes(200000, 3);
  env.queue(data);
  // The pipe fills up long before the printout is through: the calls go on returning, and once
  // the pipe is full they ask to be woken when it takes more, instead of being called again.
  int full = 0;
  for (int i = 0; i < 1000; ++i) full += print_in_bkgrnd() == 0;
  EXPECT_GT(full, 800);
  Virtual_clock* clock = nullptr;
  Timing_terminal* term = nullptr;
  {
    install_headless(&clock);
    auto t = std::make_unique<Timing_terminal>();
    term = t.get();
    set_terminal(std::move(t));
  }
  set_idle_func(print_in_bkgrnd);
  term->keys = {'a'};
  wait_event();
  ASSERT_EQ(term->fds.size(), 1u);
  EXPECT_EQ(term->fds[0].events, POLLOUT);
  EXPECT_EQ(term->timeouts, std::vector<int>{-1});  // no timer: the descriptor wakes the wait
  set_idle_func(nullptr);

  std::string got;
  char buf[8192];
  for (int round = 0; round < 100000 && got.size() < data.size(); ++round) {
    print_in_bkgrnd();
    const ssize_t r = ::read(reader, buf, sizeof buf);
    if (r > 0) got.append(buf, static_cast<size_t>(r));
  }
  ::close(reader);
  EXPECT_EQ(got, data);
}

int Crit_calls = 0;
unsigned Crit_code = 0, Crit_dev = 0;
bool End_on_error = false;

int record_crit(unsigned dev, unsigned code) {
  ++Crit_calls;
  Crit_code = code;
  Crit_dev = dev;
  if (End_on_error) end_printer(&Print);  // as the answer T does, from inside the failed write
  return 2;
}

// No one can feed a FIFO paper or bring it online: a reader gone ends the printout with the
// system's words, and the prompt is not shown.
TEST(Spooler, FifoWhoseReaderWentAwayFailsWithoutAPrompt) {
  Spool_env env;
  const std::string fifo = env.dir.path + "/lp.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  env.ports->targets = {fifo, "", ""};
  scan_ports();
  ASSERT_TRUE(env.open());
  env.queue(random_bytes(4 * Spool_piece, 4));
  ASSERT_EQ(print_in_bkgrnd(), 1);
  ::close(reader);

  Crit_calls = 0;
  End_on_error = true;
  set_crit_handler(record_crit);
  EXPECT_EQ(print_in_bkgrnd(), 0);
  EXPECT_EQ(Crit_calls, 0);
  EXPECT_EQ(print_report(&Print), (Job_report{Job_end::failed, "Broken pipe"}));
  EXPECT_EQ(print_in_bkgrnd(), 0);
  End_on_error = false;
}

TEST(Spooler, FailedPieceStaysQueuedWhenThePrintoutGoesOn) {
  Spool_env env;
  ASSERT_TRUE(env.open());
  const std::string data = random_bytes(3 * Spool_piece, 5);
  env.queue(data);
  ASSERT_EQ(print_in_bkgrnd(), 1);
  int failures = 1;
  set_fault([&](Fop op, const std::string& path) {
    return op == Fop::write && path == env.printer && failures-- > 0 ? EIO : 0;
  });
  Crit_calls = 0;
  End_on_error = false;
  set_crit_handler(record_crit);
  EXPECT_EQ(print_in_bkgrnd(), 1);
  EXPECT_EQ(Crit_calls, 1);
  EXPECT_EQ(Crit_code, 10u);
  EXPECT_EQ(env.drain(), data);
}

TEST(Spooler, FullDiskLosesNothing) {
  Spool_env env;
  ASSERT_TRUE(env.open());
  set_fault([](Fop op, const std::string& path) { return op == Fop::write && path == Spool ? ENOSPC : 0; });
  const std::string data = random_bytes(20000, 6);
  env.queue(data);
  EXPECT_EQ(env.drain(), data);
}

TEST(Printer_status, ParallelPortRegisterToStatusByte) {
  struct Case {
    int raw, status;
  } cases[] = {
      {0xDF, 0x90},  // not busy, selected, paper, no error, ack line high: a ready printer
      {0x5F, 0x10},  // busy
      {0xFF, 0xB0},  // paper out
      {0xCF, 0x80},  // not selected
      {0xD7, 0x98},  // error line low: I/O error
      {0x9F, 0xD0},  // acknowledge
      {0x07, 0x48},  // bits 0 to 2 carry nothing
  };
  for (const auto& c : cases) EXPECT_EQ(lp_status_byte(c.raw), c.status) << std::hex << c.raw;
}

TEST(Printer_status, FilesFifosAndOtherDevicesAreReadyPrinters) {
  Temp_dir dir;
  const std::string file = dir.file("out.prn", "");
  const std::string fifo = dir.path + "/lp.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  System_ports sys;
  EXPECT_EQ(sys.status(file), Lp_ready);
  EXPECT_EQ(sys.status(fifo), Lp_ready);  // even without a reader: nothing is opened for it
  EXPECT_EQ(sys.status("/dev/null"), Lp_ready);
}

// Sets environment variables for the life of the object.
struct Env_guard {
  explicit Env_guard(std::vector<std::pair<std::string, const char*>> vars) {
    for (auto& [name, value] : vars) {
      const char* old = std::getenv(name.c_str());
      saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      if (value)
        ::setenv(name.c_str(), value, 1);
      else
        ::unsetenv(name.c_str());
    }
  }
  ~Env_guard() {
    for (auto& [name, value] : saved)
      value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

TEST(Port_table, SettingsNameThePorts) {
  Env_guard env({{"BYTARAM_LPT1", "/tmp/lp.fifo"}, {"BYTARAM_LPT2", ""}, {"BYTARAM_LPT3", "cups:office"}});
  EXPECT_EQ(System_ports().find(), (Port_targets{"/tmp/lp.fifo", "", "cups:office"}));
  set_port_source(nullptr);
  const uint16_t* t = scan_ports();
  EXPECT_NE(t[0], 0);
  EXPECT_EQ(t[1], 0);
  EXPECT_NE(t[2], 0);
  EXPECT_EQ(port_target(2), "cups:office");
  EXPECT_EQ(port_index("LPT3"), 2);
  EXPECT_EQ(port_index("LPT4"), -1);
}

TEST(Port_table, WithoutAPrintServiceOnlyParallelDevicesCount) {
  Temp_dir dir;
  const std::string nowhere = dir.path + "/no-server.sock";
  Env_guard env({{"BYTARAM_LPT1", nullptr},
                 {"BYTARAM_LPT2", nullptr},
                 {"BYTARAM_LPT3", "/dev/named"},
                 {"CUPS_SERVER", nowhere.c_str()}});
  // A /dev of the test's own: lp0 a character device, lp1 a plain file, no lp2.
  Tmpfs_mount dev("size=16k", "/dev");
  if (!dev.ok) GTEST_SKIP() << dev.why;
  ASSERT_EQ(::mknod("/dev/lp0", S_IFCHR | 0600, makedev(1, 3)), 0) << std::strerror(errno);
  write_bytes("/dev/lp1", "");
  const Port_targets t = System_ports().find();
  EXPECT_EQ(t, (Port_targets{"/dev/lp0", "", "/dev/named"}));
}

}  // namespace
}  // namespace bt::test
