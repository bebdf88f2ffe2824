// The system's time, the kit clock, tone and delay.
#include "platform/kit/clock.h"

#include <algorithm>
#include <ctime>

#include "platform/kit/event.h"
#include "platform/kit/screen.h"
#include "platform/kit/terminal.h"
#include "platform/process/signals.h"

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

Real_clock System_clock;
Clock* In_use = &System_clock;  // written by install_clock
int Divisor = 0;                // written by init_clock and end_clock

}  // namespace

Clock& clk() { return *In_use; }
void install_clock(Clock* c) { In_use = c ? c : &System_clock; }

void clock_reset() {
  Divisor = 0;
  In_use = &System_clock;
}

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
