// The headless terminal for tests: scripted keys in, presented screens out, virtual time.
#pragma once
#include <deque>
#include <functional>
#include <memory>

#include "platform/kit/clock.h"
#include "platform/kit/terminal.h"

namespace bt {

// Virtual time: sleeping advances the clock at once.
class Virtual_clock : public Clock {
 public:
  int64_t now_ms() override { return now; }
  void sleep_ms(int ms) override { now += ms; }
  int64_t now = 0;
};

class Headless_terminal : public Terminal {
 public:
  bool open() override;
  void close() override;
  void present(const Screen_mem& scr) override;
  using Terminal::read_key;
  // The descriptors are polled at once, without waiting: a test that scripts Key_none lets
  // whatever is ready by then end the wait.
  int read_key(int timeout_ms, std::span<pollfd> also) override;
  void bell() override { ++bells; }
  Mouse_report mouse() const override { return mouse_; }
  int columns() override { return cols; }

  // Key codes to deliver in order. Key_none stands for one poll that times out without a key;
  // Key_terminate for a termination signal (SIGTERM) arriving. When the script is used up, ESC is
  // delivered (and counted in exhausted) so that a program under test always ends.
  std::deque<int> keys;
  // The reports that the scripted Key_mouse codes bring, in order.
  std::deque<Mouse_report> mice;
  bool opened = false;
  int opens = 0;
  int closes = 0;
  int presents = 0;
  int bells = 0;
  int exhausted = 0;
  int cols = Scr_cols;  // the width the terminal reports
  Screen_mem last;      // the screen as last presented
  // Called on every present, for tests that follow the screen over time.
  std::function<void(const Screen_mem&)> on_present;

 private:
  Mouse_report mouse_;
};

// Installs a fresh virtual clock and a fresh headless terminal (t, when given: a test's own
// kind of headless terminal); returns them for the test to drive. They live until the next call.
Headless_terminal* install_headless(Virtual_clock** clock = nullptr,
                                    std::unique_ptr<Headless_terminal> t = nullptr);

// Installs t as the terminal in use and keeps it until the next call; null puts the program's
// own terminal back.
void set_terminal(std::unique_ptr<Terminal> t);

}  // namespace bt
