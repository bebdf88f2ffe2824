// Real and virtual time, the kit clock, tone and delay.
#include "platform/terminal/clock.h"

#include <algorithm>
#include <ctime>

#include "platform/terminal/event.h"
#include "platform/terminal/screen.h"
#include "platform/terminal/signals.h"
#include "platform/terminal/terminal.h"

namespace bt {

namespace {

class Real_clock : public Clock {
 public:
  int64_t now_ms() override {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  }
  void sleep_ms(int ms) override {
    timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
    nanosleep(&ts, nullptr);
  }
};

std::unique_ptr<Clock>& clock_slot() {
  static std::unique_ptr<Clock> c = std::make_unique<Real_clock>();
  return c;
}

int Divisor = 0;

}  // namespace

Clock& clk() { return *clock_slot(); }
void set_clock(std::unique_ptr<Clock> c) { clock_slot() = std::move(c); }

void init_clock(int divisor) { Divisor = divisor > 0 ? divisor : 65536; }

void end_clock() { Divisor = 0; }
bool clock_running() { return Divisor != 0; }

void tone(int hz, int ticks) {
  if (!clock_running() || hz <= 18 || ticks <= 0) return;
  term().bell();
}

void delay(int ms) {
  // What was written before the delay is on the screen while it lasts.
  term().present(Screen);
  // Slices keep a termination signal or a resize from waiting for the end of a long delay.
  while (ms > 0) {
    const int slice = std::min(ms, 50);
    clk().sleep_ms(slice);
    ms -= slice;
    poll_signals();
    if (take_resize()) term().present(Screen);  // the terminal follows its new size at once
  }
}

}  // namespace bt
