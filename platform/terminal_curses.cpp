// PLACEHOLDER until the real curses backend lands.
#include "platform/terminal_headless.h"

namespace bt {
std::unique_ptr<Terminal> make_curses_terminal() { return std::make_unique<Headless_terminal>(); }
}  // namespace bt
