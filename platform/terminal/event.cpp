// wait_event and the idle loop.
#include "platform/terminal/event.h"

#include "platform/terminal/screen.h"
#include "platform/terminal/signals.h"
#include "platform/terminal/terminal.h"

namespace bt {

Event_rec Event;

namespace {
Idle_func Idle = nullptr;               // written by set_idle_func (the print command)
Terminate_func On_terminate = nullptr;  // written by set_terminate_func (the start-up)
// How long wait_event waits for a key before it calls a busy idle function again.
constexpr int Busy_poll_ms = 3;

void terminate_now(int sig) {
  if (On_terminate) On_terminate(sig);
}
}  // namespace

void set_idle_func(Idle_func f) { Idle = f; }
Idle_func idle_func() { return Idle; }
void set_terminate_func(Terminate_func f) { On_terminate = f; }

void event_reset() {
  Event = Event_rec{};
  Idle = nullptr;
  On_terminate = nullptr;
}

void poll_signals() {
  if (const int sig = pending_terminate_signal()) terminate_now(sig);
}

void wait_event() {
  for (;;) {
    poll_signals();
    const int more = Idle ? Idle() : 0;
    term().present(Screen);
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
  for (;;) {
    poll_signals();
    term().present(Screen);
    const int k = term().read_key(-1);
    if (k >= 0) return k;
  }
}

int wait_key(int timeout_ms) {
  poll_signals();
  term().present(Screen);
  const int k = term().read_key(timeout_ms);
  if (k == Key_terminate) poll_signals();
  return k >= 0 ? k : -1;
}

}  // namespace bt
