// Whether the screen is drawn in colour: chosen once at start-up, before the terminal is taken.
#pragma once

namespace bt {

enum class Colour_choice {
  automatic,  // colour when the terminal has colours
  always,
  never,  // the monochrome screen: default colours, reverse video for the marked roles
};

void set_colour_choice(Colour_choice c);
Colour_choice colour_choice();

}  // namespace bt
