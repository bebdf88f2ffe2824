// The mouse setting, which the start-up writes and the terminal backend reads when it takes the
// terminal.
#include "platform/kit/mouse.h"

namespace bt {

namespace {
bool Wanted = true;  // written by set_mouse_wanted (the start-up)
}  // namespace

void set_mouse_wanted(bool wanted) { Wanted = wanted; }
bool mouse_wanted() { return Wanted; }

}  // namespace bt
