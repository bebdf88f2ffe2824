// The colour choice.
#include "platform/tty/colour_choice.h"

namespace bt {

namespace {
// Written once by the start-up (the options and the environment), read by the terminal backend.
Colour_choice Choice = Colour_choice::automatic;
}  // namespace

void set_colour_choice(Colour_choice c) { Choice = c; }
Colour_choice colour_choice() { return Choice; }

}  // namespace bt
