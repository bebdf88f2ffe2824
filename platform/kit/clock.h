// Time: the clock seam (real monotonic time, or virtual time in tests), the kit's fast clock,
// the speaker tone and the millisecond delay.
#pragma once
#include <cstdint>

namespace bt {

class Clock {
 public:
  virtual ~Clock() = default;
  virtual int64_t now_ms() = 0;
  virtual void sleep_ms(int ms) = 0;
};

// The clock in use: the monotonic clock of the system unless another is installed.
Clock& clk();
// The seam: makes c the clock in use; null puts the system's back. The caller keeps c alive
// while it is installed.
void install_clock(Clock* c);

// The kit clock runs at 1,193,182 / divisor ticks a second once started; a tone sounds only
// while it runs.
void init_clock(int divisor);
void end_clock();
bool clock_running();
// Starts a tone and returns at once; only while the clock runs and for hz above 18.
// A terminal has no speaker, so a tone is the terminal bell.
void tone(int hz, int ticks);
// Waits ms milliseconds without reading keys (they wait in the terminal); a termination signal
// still ends the program, and a resize still redraws.
void delay(int ms);
// Puts the clock state as it is at start-up: the kit clock stopped, the system's clock in use.
void clock_reset();

}  // namespace bt
