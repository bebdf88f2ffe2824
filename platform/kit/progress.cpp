// The progress line and its ESC.
#include "platform/kit/progress.h"

#include "platform/kit/clock.h"
#include "platform/kit/event.h"
#include "platform/kit/keys.h"
#include "platform/kit/message_line.h"
#include "platform/kit/screen.h"
#include "platform/kit/terminal.h"

namespace bt {

namespace {
constexpr int Quiet_ms = 500;  // a job shorter than this passes without a word
constexpr int Look_ms = 20;    // how often the keys are looked at
constexpr const char* Tail = "  ESC stops.";
}  // namespace

Progress::Progress(std::string what, std::string name_cells)
    : what_(std::move(what)),
      name_(std::move(name_cells)),
      start_ms_(clk().now_ms()),
      next_look_ms_(start_ms_ + Look_ms) {}

bool Progress::step(uint64_t done, uint64_t total) {
  if (stopped_) return false;
  const int64_t now = clk().now_ms();
  if (now < next_look_ms_) return true;
  next_look_ms_ = now + Look_ms;
  if (now - start_ms_ >= Quiet_ms) {
    const int pct = total == 0 ? 100 : static_cast<int>(done >= total ? 100 : done * 100 / total);
    if (pct != percent_ || !shown_) {
      percent_ = pct;
      shown_ = true;
      msg_line(msg_fit(what_, name_, "... " + std::to_string(pct) + "%" + Tail));
    }
  }
  poll_signals();
  term().present(Screen);
  // Until no key is waiting; without a terminal to read (Key_no_terminal) there is none.
  for (int k; (k = term().read_key(0)) != Key_none && k != Key_no_terminal;) {
    if (k == Key_terminate) {
      poll_signals();
      continue;
    }
    if (k == KEY_ESC) {
      stopped_ = true;
      return false;
    }
    keep_key(k);
  }
  return true;
}

}  // namespace bt
