// The ended-at-will wait of a read.
#include "platform/files/read_wait.h"

#include <poll.h>

#include "platform/files/file_names.h"
#include "platform/kit/clock.h"
#include "platform/kit/event.h"
#include "platform/kit/keys.h"
#include "platform/kit/message_line.h"
#include "platform/kit/terminal.h"

namespace bt {

namespace {
// Blocks until a descriptor is readable or ESC is pressed, in two phases: a silent one limited by
// Quiet_wait_ms, then one without a time limit, entered once the message is shown.
constexpr int Quiet_wait_ms = 500;  // a wait shorter than this passes without a word
constexpr const char* Waiting_before = "Waiting for ";
constexpr const char* Waiting_after = "...  ESC stops reading.";
}  // namespace

bool wait_to_read(int fd, const std::string& name) {
  const int64_t start = clk().now_ms();
  bool told = false;
  std::string before;
  for (;;) {
    int timeout = -1;
    if (!told) {
      // Measured from start, so a wait that returns early does not begin the half second anew:
      // after 200 ms, 300 are left.
      const int64_t left = start + Quiet_wait_ms - clk().now_ms();
      if (left <= 0) {
        before = msg_text();
        msg_line(with_name(Waiting_before, name, Waiting_after));
        told = true;
        continue;
      }
      timeout = static_cast<int>(left);
    }
    pollfd p{fd, POLLIN, 0};
    switch (wait_ready({&p, 1}, timeout)) {
      case Wait_end::escape: return false;
      case Wait_end::ready:
        if (told) msg_line(before);
        return true;
      case Wait_end::timeout: break;
    }
  }
}

}  // namespace bt
