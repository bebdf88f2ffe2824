// The command line: options in the GNU style, the file argument, and the colour choice that the
// options and the environment make together.
#pragma once
#include <cstdint>
#include <string>

#include "platform/tty/colour_choice.h"

namespace bt {

// How long --print follows a job to its end unless --wait says otherwise.
constexpr int64_t Default_wait_seconds = 60;

struct Options {
  // dump and print run without a screen: the dump to standard output, the printout to a printer.
  enum class Action { view, dump, print, help, version, bad };
  Action action = Action::view;
  bool has_file = false;  // exactly one file argument: it is the file to show
  std::string file;
  Colour_choice colour = Colour_choice::automatic;
  bool whole = false;     // -w: the document is the whole file
  bool mouse = true;      // false: --no-mouse or BYTARAM_MOUSE=off
  bool has_goto = false;  // -g: the cursor starts on byte goto_offset
  uint64_t goto_offset = 0;
  std::string goto_text;  // the offset as typed, blanks around it dropped
  std::string printer;    // --printer: where the printout goes instead of LPT1 (a port target)
  bool yes = false;       // --yes: a printout of any number of pages is printed without asking
  int64_t wait_seconds = Default_wait_seconds;  // --wait: how long a printout is followed
  std::string error;  // for Action::bad: the lines for standard error, each ending in a newline
};

// Reads argv. An option is an argument of two or more characters that begins with '-' and
// comes before "--"; every other argument is a file argument. Parsing stops at the first of
// -h, -V or a bad option. --dump and --print take exactly one file argument and exclude each
// other; --printer, --yes and --wait belong to --print, and --goto to the screen. no_color is the
// value of NO_COLOR (nullptr when it is not set): set and not empty, it turns colour off unless
// --color says otherwise. mouse_setting is the value of BYTARAM_MOUSE: "off" leaves the mouse to
// the terminal, as --no-mouse does.
Options parse_options(int argc, char** argv, const char* no_color, const char* mouse_setting = nullptr);

// The text of --help.
const char* usage_text();

}  // namespace bt
