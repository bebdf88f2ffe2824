// The program's own terminal backend: the terminal interface over termios and terminfo. Only
// start-up makes one and gives it to the kit.
#pragma once
#include <memory>

#include "platform/kit/terminal.h"

namespace bt {

std::unique_ptr<Terminal> make_tty_terminal();

}  // namespace bt
