// wait_event and the idle loop.
#include "platform/terminal/event.h"

#include "platform/terminal/screen.h"
#include "platform/terminal/signals.h"
#include "platform/terminal/terminal.h"

namespace bt {

// Waits for keys, presenting Screen before each read so that what was drawn is visible meanwhile.
// wait_event also runs the idle function and leaves the key in Event; get_key and wait_key return
// it and leave Event alone. poll_signals hands a pending termination signal to On_terminate.
Event_rec Event;

namespace {
Idle_func Idle = nullptr;
bool Suspend_held = false;
Terminate_func On_terminate = nullptr;
// How long wait_event waits for a key before it calls a busy idle function again.
constexpr int Busy_poll_ms = 3;

void terminate_now(int sig) {
  if (On_terminate) On_terminate(sig);
}
}  // namespace

void hold_suspend(bool held) { Suspend_held = held; }
bool suspend_held() { return Suspend_held; }

void set_idle_func(Idle_func f) { Idle = f; }
Idle_func idle_func() { return Idle; }
void set_terminate_func(Terminate_func f) { On_terminate = f; }

void poll_signals() {
  if (const int sig = pending_terminate_signal()) terminate_now(sig);
}

void wait_event() {
  for (;;) {
    poll_signals();
    const int more = Idle ? Idle() : 0;
    term().present(Screen);
    // Work left in Idle limits the read to 3 ms, then the loop calls it again.
    const int k = term().read_key(more ? Busy_poll_ms : -1);
    if (k == Key_terminate) {
      poll_signals();
      continue;
    }
    if (k >= 0) {
      Event.type = 0;
      Event.key = static_cast<int16_t>(k);
      return;
    }
  }
}

int get_key() {
  // Must be cleared before returning, or suspend_held stays true after the wait.
  hold_suspend(true);
  for (;;) {
    poll_signals();
    term().present(Screen);
    const int k = term().read_key(-1);
    if (k >= 0) {
      hold_suspend(false);
      return k;
    }
  }
}

int wait_key(int timeout_ms) {
  poll_signals();
  term().present(Screen);
  const int k = term().read_key(timeout_ms);
  if (k == Key_terminate) poll_signals();
  // Negative codes all become -1, so a time-out and a termination wake look alike to the caller.
  return k >= 0 ? k : -1;
}

}  // namespace bt
