// A crash or std::terminate while the program holds the terminal: the terminal comes back
// (echo, canonical mode, cursor shown, main screen) and the process ends by the signal.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "platform/kit/event.h"
#include "platform/kit/mouse.h"
#include "platform/kit/screen.h"
#include "platform/kit/terminal.h"
#include "platform/process/signals.h"
#include "platform/tty/tty_terminal.h"
#include "tests/support/seams/headless.h"

namespace bt {
namespace {

enum class Ending { terminate, fault, abort, close };

// Runs the terminal backend on a fresh pty in a child that then ends as told; returns the
// wait status, the child's terminal modes afterwards and everything it wrote.
struct Outcome {
  int status = 0;
  termios modes{};
  std::string output;
};

// drawn: screen memory is presented once before the ending.
Outcome run_child(Ending how, bool drawn = true, const char* type = "xterm-256color", bool mouse = true) {
  Outcome o;
  int master = -1, slave = -1;
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(slave, 0);
    dup2(slave, 1);
    setenv("TERM", type, 1);
    set_mouse_wanted(mouse);
    install_signal_handlers();
    auto t = make_tty_terminal();
    if (!t->open()) _exit(90);
    Screen_mem s;
    s.fill('x', 0x1E);
    if (drawn) t->present(s);
    switch (how) {
      case Ending::terminate: std::terminate();
      case Ending::fault: {
        // A store to a read-only page: a real fault, which no sanitizer reports first.
        void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        *static_cast<volatile int*>(page) = 1;
        break;
      }
      case Ending::abort: std::abort();
      case Ending::close: t->close(); _exit(0);
    }
    _exit(91);
  }
  close(slave);
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) break;
    char buf[4096];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) break;
    o.output.append(buf, static_cast<size_t>(n));
  }
  waitpid(pid, &o.status, 0);
  tcgetattr(master, &o.modes);
  close(master);
  return o;
}

TEST(Terminal_restore, CrashAndTerminateGiveTheTerminalBack) {
  const struct {
    Ending how;
    int sig;
    const char* what;
  } cases[] = {
      {Ending::terminate, SIGABRT, "std::terminate"},
      {Ending::fault, SIGSEGV, "a store to a read-only page"},
      {Ending::abort, SIGABRT, "abort"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = run_child(c.how);
    ASSERT_TRUE(WIFSIGNALED(o.status)) << "status " << o.status;
    EXPECT_EQ(WTERMSIG(o.status), c.sig);
    EXPECT_TRUE(o.modes.c_lflag & ECHO);
    EXPECT_TRUE(o.modes.c_lflag & ICANON);
    // The screen was drawn, then the main screen and the cursor came back.
    const size_t drawn = o.output.find("xxxxxxxx");
    ASSERT_NE(drawn, std::string::npos);
    EXPECT_NE(o.output.find("\x1b[?1049l", drawn), std::string::npos);
    EXPECT_NE(o.output.find("\x1b[?25h", drawn), std::string::npos);
    // Mouse reporting went on with the screen and off again with it.
    EXPECT_LT(o.output.find(Mouse_on), drawn);
    EXPECT_NE(o.output.find(Mouse_off, drawn), std::string::npos);
  }
}

// Reporting is asked for only where the terminal description has a mouse and the user leaves
// it on; it goes off with the screen, before the main screen comes back.
TEST(Terminal_restore, MouseReportingFollowsTheScreen) {
  const struct {
    const char* type;
    bool wanted;
    bool on;
  } cases[] = {
      {"xterm-256color", true, true},
      {"tmux-256color", true, true},
      {"xterm-256color", false, false},
      {"vt100", true, false},  // no kmous
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + (c.wanted ? "" : ", --no-mouse"));
    const Outcome o = run_child(Ending::close, true, c.type, c.wanted);
    EXPECT_EQ(o.status, 0);
    const size_t drawn = o.output.find("xxxxxxxx");
    ASSERT_NE(drawn, std::string::npos);
    EXPECT_EQ(o.output.find("\x1b[?1000h") != std::string::npos, c.on);
    EXPECT_EQ(o.output.find("\x1b[?1006h") != std::string::npos, c.on);
    if (!c.on) continue;
    EXPECT_LT(o.output.find(Mouse_on), drawn);
    const size_t off = o.output.find(Mouse_off, drawn);
    ASSERT_NE(off, std::string::npos);
    EXPECT_LT(off, o.output.rfind("\x1b[?1049l")) << "off before the main screen comes back";
  }
}

// The terminal is taken with the first frame: a program that ends before it, by a crash or
// normally, gives back the modes and writes nothing, so the screen stays as it was.
TEST(Terminal_restore, EndingBeforeTheFirstFrameWritesNothing) {
  for (const Ending how : {Ending::abort, Ending::close}) {
    SCOPED_TRACE(how == Ending::abort ? "abort" : "close");
    const Outcome o = run_child(how, false);
    EXPECT_EQ(o.output, "");
    EXPECT_TRUE(o.modes.c_lflag & ECHO);
    EXPECT_TRUE(o.modes.c_lflag & ICANON);
  }
  // Drawn and closed: the alternate screen came before the screen and went after it.
  const Outcome o = run_child(Ending::close);
  EXPECT_EQ(o.status, 0);
  const size_t drawn = o.output.find("xxxxxxxx");
  ASSERT_NE(drawn, std::string::npos);
  EXPECT_EQ(o.output.rfind("\x1b[?1049h", drawn), 0u);
  EXPECT_NE(o.output.find("\x1b[?1049l", drawn), std::string::npos);
}

}  // namespace
}  // namespace bt

namespace bt {
namespace {

// Ctrl-Z suspends wherever keys are read except at the device-error prompt (get_key), whose
// answer a suspended request would wait for.
TEST(Suspend, HeldOnlyWhileTheDeviceErrorPromptWaits) {
  auto* t = install_headless();
  std::vector<bool> held;
  t->keys = {'a', 'b', 'c'};
  t->on_present = [&](const Screen_mem&) { held.push_back(suspend_held()); };
  wait_event();
  get_key();
  wait_event();
  EXPECT_EQ(held, (std::vector<bool>{false, true, false}));
  EXPECT_FALSE(suspend_held());
}

}  // namespace
}  // namespace bt
