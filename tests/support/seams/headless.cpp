// The headless terminal backend.
#include "tests/support/seams/headless.h"

#include "platform/kit/keys.h"
#include "platform/process/signals.h"

namespace bt {

namespace {
// Owns the terminal and the clock that the program is given in tests, while the program itself
// holds plain pointers to them. Keys come from a script, presented screens are kept and counted,
// and time moves when a scripted wait or a sleep moves it.
std::unique_ptr<Virtual_clock> Vclock;
std::unique_ptr<Terminal> Term;
constexpr int Sigterm = 15;
}  // namespace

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
  if (k == Key_terminate) post_terminate_signal(Sigterm);
  // With no report left in mice, the previous one stays in force.
  if (k == Key_mouse && !mice.empty()) {
    mouse_ = mice.front();
    mice.pop_front();
  }
  // A poll that times out uses up its whole timeout: a wait of 50 ms puts the clock 50 ms ahead at
  // once. Zero and negative timeouts leave it alone.
  if (k == Key_none && Vclock && timeout_ms > 0) Vclock->now += timeout_ms;
  return k;
}

void set_terminal(std::unique_ptr<Terminal> t) {
  // The old terminal lives until this function returns, so the program's pointer is replaced
  // before its object is destroyed.
  std::unique_ptr<Terminal> old = std::move(Term);
  Term = std::move(t);
  install_terminal(Term.get());
}

Headless_terminal* install_headless(Virtual_clock** clock, std::unique_ptr<Headless_terminal> t) {
  std::unique_ptr<Virtual_clock> old = std::move(Vclock);
  Vclock = std::make_unique<Virtual_clock>();
  install_clock(Vclock.get());
  if (clock) *clock = Vclock.get();
  if (!t) t = std::make_unique<Headless_terminal>();
  Headless_terminal* p = t.get();
  set_terminal(std::move(t));
  return p;
}

}  // namespace bt
