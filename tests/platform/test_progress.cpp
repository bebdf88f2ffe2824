// The progress of a long job: quiet for half a second, then the percentage on the message line;
// ESC stops the job, other keys wait for the main loop, and a job goes on without a terminal.
#include <gtest/gtest.h>

#include <string>

#include "platform/kit/event.h"
#include "platform/kit/keys.h"
#include "platform/kit/message_line.h"
#include "platform/kit/progress.h"
#include "tests/support/golden.h"
#include "tests/support/seams/headless.h"

namespace bt::test {
namespace {

// A terminal that was never taken: every read comes back at once without a key.
struct Untaken_terminal : Headless_terminal {
  int read_key(int, std::span<pollfd>) override {
    ++reads;
    return Key_no_terminal;
  }
  int reads = 0;
};

// The program's windows are up, so the message line can be read back.
class Progress_test : public Viewer_test {};

TEST_F(Progress_test, QuietAtFirstThenThePercentageAndEscStops) {
  msg_line("before");
  Progress p("Finding");
  term_->keys = {Key_none, Key_none, 'x', KEY_F5, KEY_ESC};
  ASSERT_TRUE(p.step(1, 4));  // too soon to look at anything
  clock_->now += 100;
  ASSERT_TRUE(p.step(1, 4));
  EXPECT_FALSE(p.shown());
  EXPECT_EQ(msg_text(), "before");
  clock_->now += 500;
  ASSERT_TRUE(p.step(1, 4));
  EXPECT_TRUE(p.shown());
  EXPECT_EQ(msg_text(), "Finding... 25%  ESC stops.");
  clock_->now += 100;
  EXPECT_FALSE(p.step(3, 4)) << "the ESC after the other keys stops the job";
  EXPECT_FALSE(p.step(4, 4)) << "and it stays stopped";
  // The keys typed meanwhile come to the main loop in order; the ESC does not.
  term_->keys = {'q'};
  for (const int want : {int{'x'}, int{KEY_F5}, int{'q'}}) {
    wait_event();
    EXPECT_EQ(Event.key, want);
  }
}

TEST_F(Progress_test, WithoutATerminalTheJobGoesOn) {
  auto t = std::make_unique<Untaken_terminal>();
  Untaken_terminal* u = t.get();
  Virtual_clock* clock = nullptr;
  install_headless(&clock, std::move(t));
  Progress p("Saving X.HEX");
  for (int i = 1; i <= 3; ++i) {
    clock->now += 300;
    ASSERT_TRUE(p.step(static_cast<uint64_t>(i), 3));
  }
  EXPECT_EQ(u->reads, 3) << "one look for keys each time, none kept";
  EXPECT_EQ(msg_text(), "Saving X.HEX... 100%  ESC stops.");
}

}  // namespace
}  // namespace bt::test
