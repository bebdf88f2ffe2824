// wait_event and the idle loop, the kept keys, and waits on descriptors beside the keyboard.
#include "platform/kit/event.h"

#include <algorithm>
#include <deque>
#include <vector>

#include "platform/kit/clock.h"
#include "platform/kit/keys.h"
#include "platform/kit/screen.h"
#include "platform/kit/terminal.h"
#include "platform/process/signals.h"

namespace bt {

Event_rec Event;

namespace {
Idle_func Idle = nullptr;               // written by set_idle_func (the print command)
Terminate_func On_terminate = nullptr;  // written by set_terminate_func (the start-up)
// What the idle function asked to be woken for; written by it, read and cleared by wait_event.
std::vector<pollfd> Idle_fds;
int Idle_ms = -1;
std::deque<int> Kept;
bool Suspend_held = false;  // written by hold_suspend (get_key, around the device-error prompt)

void terminate_now(int sig) {
  if (On_terminate) On_terminate(sig);
}

bool serve_kept() {
  if (Kept.empty()) return false;
  Event.type = 0;
  Event.key = static_cast<int16_t>(Kept.front());
  Kept.pop_front();
  return true;
}
}  // namespace

void hold_suspend(bool held) { Suspend_held = held; }
bool suspend_held() { return Suspend_held; }

void set_idle_func(Idle_func f) { Idle = f; }
Idle_func idle_func() { return Idle; }

void idle_wait_fd(int fd, short events) {
  if (fd >= 0) Idle_fds.push_back({fd, events, 0});
}

void idle_wait_ms(int ms) {
  ms = std::max(ms, 0);
  Idle_ms = Idle_ms < 0 ? ms : std::min(Idle_ms, ms);
}

void set_terminate_func(Terminate_func f) { On_terminate = f; }

void event_reset() {
  Event = Event_rec{};
  Idle = nullptr;
  On_terminate = nullptr;
  Idle_fds.clear();
  Idle_ms = -1;
  drop_kept_keys();
}

void poll_signals() {
  if (const int sig = pending_terminate_signal()) terminate_now(sig);
}

void keep_key(int key) {
  if (key != Key_mouse) Kept.push_back(key);
}

bool take_kept_escape() {
  if (Kept.empty() || Kept.back() != KEY_ESC) return false;
  Kept.pop_back();
  return true;
}

void drop_kept_keys() { Kept.clear(); }

void wait_event() {
  for (;;) {
    poll_signals();
    if (serve_kept()) return;
    Idle_fds.clear();
    Idle_ms = -1;
    const int more = Idle ? Idle() : 0;
    if (serve_kept()) return;  // typed while the idle function waited for the print service
    term().present(Screen);
    const int k = term().read_key(more ? 0 : Idle_ms, Idle_fds);
    if (k == Key_terminate) {
      poll_signals();
      continue;
    }
    if (k == Key_mouse) {
      Event.type = 1;
      Event.key = 0;
      Event.mouse = term().mouse();
      Event.at_ms = clk().now_ms();
      return;
    }
    if (k >= 0) {
      Event.type = 0;
      Event.key = static_cast<int16_t>(k);
      return;
    }
  }
}

int idle_turn(Idle_func f, int max_ms) {
  poll_signals();
  Idle_fds.clear();
  Idle_ms = -1;
  const int more = f ? f() : 0;
  if (more) return more;
  int ms = Idle_ms;
  if (max_ms >= 0) ms = ms < 0 ? max_ms : std::min(ms, max_ms);
  std::vector<pollfd> fds = Idle_fds;
  fds.push_back({signal_wake_fd(), POLLIN, 0});  // -1 while no handler is installed: passed over
  ::poll(fds.data(), fds.size(), ms);
  poll_signals();
  return 0;
}

int get_key() {
  hold_suspend(true);
  for (;;) {
    poll_signals();
    term().present(Screen);
    const int k = term().read_key(-1);
    if (k >= 0 && k != Key_mouse) {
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
  return k >= 0 ? k : -1;
}

Wait_end wait_ready(std::span<pollfd> fds, int timeout_ms) {
  const int64_t until = timeout_ms < 0 ? -1 : clk().now_ms() + timeout_ms;
  auto left = [until] {
    return until < 0 ? -1 : static_cast<int>(std::max<int64_t>(0, until - clk().now_ms()));
  };
  auto any_ready = [fds] {
    return std::any_of(fds.begin(), fds.end(), [](const pollfd& p) { return p.revents != 0; });
  };
  for (;;) {
    poll_signals();
    term().present(Screen);
    for (auto& f : fds) f.revents = 0;
    const int k = term().read_key(left(), fds);
    if (k == KEY_ESC) return Wait_end::escape;
    if (k >= 0) {
      keep_key(k);
      continue;
    }
    if (k == Key_terminate) continue;
    if (any_ready()) return Wait_end::ready;
    const int rest = left();
    if (rest == 0) return Wait_end::timeout;
    if (k != Key_no_terminal) continue;  // the terminal waited as asked, and no descriptor is ready
    // The terminal came back at once without a key (there is none to read): wait on the
    // descriptors alone.
    if (fds.empty()) {
      clk().sleep_ms(rest < 0 ? 1000 : rest);
    } else if (::poll(fds.data(), fds.size(), rest) > 0) {
      return Wait_end::ready;
    }
  }
}

}  // namespace bt
