// wait_event and the idle loop.
#include "platform/terminal/event.h"

#include <poll.h>

#include <algorithm>
#include <deque>

#include "platform/terminal/clock.h"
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
// How long the default wait_fd_or_key waits for a key before it looks at the descriptor again.
constexpr int Fd_look_ms = 10;
// Keys read while the program waited for something else, oldest first.
std::deque<int> Kept;

bool take_kept(int& k) {
  if (Kept.empty()) return false;
  k = Kept.front();
  Kept.pop_front();
  return true;
}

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
  forget_kept_keys();
}

void poll_signals() {
  if (const int sig = pending_terminate_signal()) terminate_now(sig);
}

void keep_key(int key) { Kept.push_back(key); }
void forget_kept_keys() { Kept.clear(); }

int Terminal::wait_fd_or_key(int fd, short events, int timeout_ms) {
  const int64_t start = clk().now_ms();
  for (;;) {
    pollfd p{fd, events, 0};
    if (poll(&p, 1, 0) > 0 && p.revents) return Key_fd_ready;
    int wait = Fd_look_ms;
    if (timeout_ms >= 0) {
      const int64_t left = start + timeout_ms - clk().now_ms();
      if (left <= 0) return Key_none;
      wait = static_cast<int>(std::min<int64_t>(wait, left));
    }
    const int k = read_key(wait);
    if (k != Key_none) return k;
  }
}

int wait_fd_or_key(int fd, short events, int timeout_ms) {
  for (;;) {
    poll_signals();
    term().present(Screen);
    const int k = term().wait_fd_or_key(fd, events, timeout_ms);
    if (k == Key_terminate) {
      poll_signals();
      continue;
    }
    return k;
  }
}

void wait_event() {
  int kept;
  if (take_kept(kept)) {
    Event.type = 0;
    Event.key = static_cast<int16_t>(kept);
    return;
  }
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
  if (int kept; take_kept(kept)) return kept;
  for (;;) {
    poll_signals();
    term().present(Screen);
    const int k = term().read_key(-1);
    if (k >= 0) return k;
  }
}

int wait_key(int timeout_ms) {
  if (int kept; take_kept(kept)) return kept;
  poll_signals();
  term().present(Screen);
  const int k = term().read_key(timeout_ms);
  if (k == Key_terminate) poll_signals();
  return k >= 0 ? k : -1;
}

}  // namespace bt
