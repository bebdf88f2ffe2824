// The headless terminal backend.
#include "tests/support/seams/headless.h"

#include "platform/terminal/keys.h"
#include "platform/terminal/signals.h"

namespace bt {

namespace {
Virtual_clock* Vclock = nullptr;
}

bool Headless_terminal::open() {
  opened = true;
  ++opens;
  return true;
}

void Headless_terminal::close() {
  if (opened) ++closes;
  opened = false;
}

void Headless_terminal::present(const Screen_mem& scr) {
  last = scr;
  ++presents;
  if (on_present) on_present(scr);
}

int Headless_terminal::read_key(int timeout_ms, std::span<pollfd> also) {
  if (!also.empty()) ::poll(also.data(), also.size(), 0);
  if (keys.empty()) {
    ++exhausted;
    return KEY_ESC;
  }
  const int k = keys.front();
  keys.pop_front();
  if (k == Key_terminate) simulate_terminate_signal(15);
  if (k == Key_none && Vclock && timeout_ms > 0) Vclock->now += timeout_ms;
  return k;
}

Headless_terminal* install_headless(Virtual_clock** clock) {
  auto c = std::make_unique<Virtual_clock>();
  Vclock = c.get();
  if (clock) *clock = c.get();
  set_clock(std::move(c));
  auto t = std::make_unique<Headless_terminal>();
  Headless_terminal* p = t.get();
  set_terminal(std::move(t));
  return p;
}

}  // namespace bt
