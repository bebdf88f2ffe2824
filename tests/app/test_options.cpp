// The command line: which argument is the file, and the colour choice of --color and NO_COLOR.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"

namespace bt::test {
namespace {

// Builds command lines from plain lists of words and checks what parse_options makes of them. The
// tests go through parse(), which puts the program name first, ends the pointer array with a null
// and hands the NO_COLOR and mouse settings over as arguments, where a null pointer stands for an
// unset one. Most tests walk a table, one command line per row, and compare the fields of the
// returned Options with the row. The arguments of the row go into the trace, so that a failure
// inside the loop tells which row it belongs to.
Options parse(std::vector<std::string> args, const char* no_color = nullptr, const char* mouse = nullptr) {
  // The name goes in before any pointer is taken: inserting at the front moves the strings, and
  // pointers taken earlier would no longer be good.
  args.insert(args.begin(), "bytaram");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  // The closing null is not counted in argc: for {"a"} argc is 2 while argv holds three pointers.
  argv.push_back(nullptr);
  return parse_options(static_cast<int>(args.size()), argv.data(), no_color, mouse);
}

// Either one is enough to turn the mouse off, and a setting of "on" does not undo --no-mouse, as
// the last row shows. A setting that is empty leaves the mouse on, as an unset one does.
TEST(Options, MouseIsLeftToTheTerminalByTheOptionOrTheSetting) {
  const struct {
    std::vector<std::string> args;
    const char* setting;
    bool mouse;
  } cases[] = {
      {{}, nullptr, true}, {{"--no-mouse"}, nullptr, false},   {{}, "off", false}, {{}, "on", true},
      {{}, "", true},      {{"a", "--no-mouse"}, "on", false},
  };
  for (const auto& c : cases) {
    const Options o = parse(c.args, nullptr, c.setting);
    SCOPED_TRACE(testing::PrintToString(c.args));
    EXPECT_EQ(o.action, Options::Action::view);
    // Four rows have no arguments and so the same trace; the setting printed here tells them
    // apart. A null pointer must not be streamed as a string, hence the substitute text.
    EXPECT_EQ(o.mouse, c.mouse) << (c.setting ? c.setting : "(unset)");
  }
}

// A file is taken only when exactly one argument is left after the options. The first "--" ends
// the options and is not counted itself, so {"--", "--"} names a file called "--", while {"a",
// "--", "-x"} has two files and therefore none.
TEST(Options, TheFileIsTheOnlyFileArgument) {
  struct Case {
    std::vector<std::string> args;
    // Needed beside the name because an empty argument is still a file: {""} and {} both give an
    // empty name, but only the first sets this.
    bool has_file;
    std::string file;
  };
  const Case cases[] = {
      {{}, false, ""},
      {{"a"}, true, "a"},
      {{"a", "b"}, false, ""},  // more than one: the welcome screen, as with none
      {{"-"}, true, "-"},
      {{""}, true, ""},
      {{"--"}, false, ""},
      {{"--", "-x"}, true, "-x"},
      {{"--", "--"}, true, "--"},
      {{"a", "--", "-x"}, false, ""},
      {{"--color=never", "a"}, true, "a"},
      {{"--color", "text.txt"}, true, "text.txt"},  // the value comes only after '='
      {{"a", "--color", "never"}, false, ""},
      {{"a", "--color=auto", "b"}, false, ""},
  };
  for (const Case& c : cases) {
    const Options o = parse(c.args);
    SCOPED_TRACE(testing::PrintToString(c.args));
    // Two file arguments are no error here; the action stays view and only has_file tells that
    // none was taken.
    EXPECT_EQ(o.action, Options::Action::view);
    EXPECT_EQ(o.has_file, c.has_file);
    EXPECT_EQ(o.file, c.file);
  }
}

// Any --color option wins over NO_COLOR, even when it asks for the default: with NO_COLOR at "1",
// --color=auto gives automatic, whereas no option at all gives never.
TEST(Options, ColourFollowsTheOptionThenNoColor) {
  struct Case {
    std::vector<std::string> args;
    const char* no_color;
    Colour_choice want;
  };
  const Case cases[] = {
      {{}, nullptr, Colour_choice::automatic},
      {{}, "", Colour_choice::automatic},  // set but empty counts as not set
      {{}, "1", Colour_choice::never},
      {{}, "0", Colour_choice::never},  // any value that is not empty
      {{"--color=always"}, "1", Colour_choice::always},
      {{"--color=auto"}, "1", Colour_choice::automatic},
      {{"--color=never"}, nullptr, Colour_choice::never},
      {{"--color=never", "--color=always"}, nullptr, Colour_choice::always},  // the last one counts
      {{"--color"}, "1", Colour_choice::always},
      {{"--color", "never"}, nullptr, Colour_choice::always},  // "never" is a file argument
  };
  for (const Case& c : cases) {
    // Adding a null pointer to a std::string is undefined, so an unset NO_COLOR is replaced by a
    // word before the trace is built.
    SCOPED_TRACE(testing::PrintToString(c.args) + " NO_COLOR=" + (c.no_color ? c.no_color : "(unset)"));
    EXPECT_EQ(parse(c.args, c.no_color).colour, c.want);
  }
}

// The rules of getopt_long that scripts rely on: long options by any prefix that names only one,
// an exact name before a longer one it begins, grouped short options, a value as the next
// argument whatever it looks like, and the error each wrong form gives.
TEST(Options, TheCommandLineIsReadAsGetoptLongReadsIt) {
  struct Case {
    std::vector<std::string> args;
    // Left empty in the rows that expect an error, where it is not compared.
    std::string file;   // the file, when the line is good
    std::string error;  // else the first line of the error
  };
  const Case cases[] = {
      {{"--wh", "a"}, "a", ""},
      {{"--col=never", "a"}, "a", ""},
      {{"--print", "--printe=cups:q", "a"}, "a", ""},  // --print is exact although --printer begins so
      {{"-g", "--", "a"}, "", "bytaram: invalid offset '--'"},  // -g's value, not the end
      {{"-w", "--", "--whole"}, "--whole", ""},
      {{"-ww", "a"}, "a", ""},
      {{"--p", "a"}, "", "bytaram: unrecognized option '--p'"},  // --print or --printer
      {{"--pr=x", "a"}, "", "bytaram: unrecognized option '--pr=x'"},
      {{"--bogus=3"}, "", "bytaram: unrecognized option '--bogus=3'"},
      {{"--=x"}, "", "bytaram: unrecognized option '--=x'"},
      {{"---"}, "", "bytaram: unrecognized option '---'"},
      {{"--ver=1"}, "", "bytaram: option '--version' doesn't allow an argument"},
      {{"--wa"}, "", "bytaram: option '--wait' requires an argument"},
      {{"-wx", "a"}, "", "bytaram: invalid option -- 'x'"},
      {{"-w-", "a"}, "", "bytaram: invalid option -- '-'"},
      {{"-:"}, "", "bytaram: invalid option -- ':'"},
      {{"a", "-wg"}, "", "bytaram: option requires an argument -- 'g'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Options o = parse(c.args);
    // An empty error marks a row as good, so a row that expects a failure must give its message.
    if (c.error.empty()) {
      // Only "not bad" is asked, because the good rows do not share one action: the row with
      // --print is not a view.
      EXPECT_NE(o.action, Options::Action::bad) << o.error;
      EXPECT_EQ(o.file, c.file);
    } else {
      EXPECT_EQ(o.action, Options::Action::bad);
      // Some errors have a second line with the hint about --help, which is cut off here. Without
      // a newline find gives npos, and substr then keeps the whole text.
      EXPECT_EQ(o.error.substr(0, o.error.find('\n')), c.error);
    }
  }
  // The value of a grouped -g is the rest of its argument, or the whole next one.
  EXPECT_EQ(parse({"-wg0x10", "a"}).goto_offset, 16U);
  EXPECT_EQ(parse({"-wg", "0x10", "a"}).goto_offset, 16U);
}

// Arguments are read from left to right and the first one that settles the outcome wins: after -V
// the unknown --bogus is not reported, and after --bogus the -h gives no help.
TEST(Options, ParsingStopsAtTheFirstHelpVersionOrError) {
  EXPECT_EQ(parse({"-V", "--bogus"}).action, Options::Action::version);
  const Options o = parse({"--bogus", "-h"});
  EXPECT_EQ(o.action, Options::Action::bad);
  EXPECT_EQ(o.error, "bytaram: unrecognized option '--bogus'\nTry 'bytaram --help' for more information.\n");
  // The parser starts afresh on each call, so a later command line is read in full.
  EXPECT_EQ(parse({"-x"}).action, Options::Action::bad);
  EXPECT_EQ(parse({"a"}).file, "a");
}

}  // namespace
}  // namespace bt::test

namespace bt::test {
namespace {

TEST(Options, WholeAndAStartingOffset) {
  struct Case {
    std::vector<std::string> args;
    Options::Action action;
    bool whole;
    // Tells an offset of 0 that was asked for, as in "-wg0", from no offset at all; goto_offset is
    // 0 in both.
    bool has_goto;
    // Offsets are read as decimal or, after 0x, as hexadecimal: 0x1A is 1 * 16 + 10 = 26.
    uint64_t offset;
    // The whole text, line ends included. A bad offset gives one line only, while a missing
    // argument adds the hint about --help.
    std::string error;
  };
  const Case cases[] = {
      {{"-w", "a"}, Options::Action::view, true, false, 0, ""},
      {{"a", "--whole"}, Options::Action::view, true, false, 0, ""},
      {{"-g", "4096", "a"}, Options::Action::view, false, true, 4096, ""},
      {{"--goto=0x1A", "-w", "a"}, Options::Action::view, true, true, 26, ""},
      {{"-wg0", "-"}, Options::Action::view, true, true, 0, ""},
      {{"--goto", "12x", "a"}, Options::Action::bad, false, false, 0, "bytaram: invalid offset '12x'\n"},
      {{"-g", "", "a"}, Options::Action::bad, false, false, 0, "bytaram: invalid offset ''\n"},
      {{"a", "-g"},
       Options::Action::bad,
       false,
       false,
       0,
       "bytaram: option requires an argument -- 'g'\nTry 'bytaram --help' for more information.\n"},
      {{"a", "--goto"},
       Options::Action::bad,
       false,
       false,
       0,
       "bytaram: option '--goto' requires an argument\nTry 'bytaram --help' for more information.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Options o = parse(c.args);
    EXPECT_EQ(o.action, c.action);
    EXPECT_EQ(o.error, c.error);
    // In a bad row the remaining values are mere fillers. The error is compared before this point,
    // so good rows are also held to an empty one.
    if (c.action != Options::Action::view) continue;
    EXPECT_EQ(o.whole, c.whole);
    EXPECT_EQ(o.has_goto, c.has_goto);
    EXPECT_EQ(o.goto_offset, c.offset);
  }
}

// Runs without a screen: which options they take, and the combinations refused with status 2.
TEST(Options, DumpAndPrintAndWhatGoesWithThem) {
  // Each refusal in this table must end with this hint, those for a bad --wait or --printer value
  // too, unlike the one for a bad --goto offset.
  const std::string Try = "Try 'bytaram --help' for more information.\n";
  struct Case {
    std::vector<std::string> args;
    Options::Action action;
    std::string error;  // the first line, for Action::bad
  };
  // The rows fix both ends of the range of --wait: 0 and 86400 are taken, -1 and 86401 are
  // refused, and so is an empty value. For --printer an empty value is refused, and so is "cups:"
  // with no queue name after it.
  const Case cases[] = {
      {{"--dump", "a"}, Options::Action::dump, ""},
      {{"a", "--dump", "--whole", "--color=never"}, Options::Action::dump, ""},
      {{"--dump", "-"}, Options::Action::dump, ""},
      {{"--print", "--printer=/dev/usb/lp0", "--yes", "--wait=0", "a"}, Options::Action::print, ""},
      {{"--print", "--printer", "cups:office", "a"}, Options::Action::print, ""},
      {{"--print", "--printer=cups-raw:office", "--wait=86400", "a"}, Options::Action::print, ""},
      {{"--dump", "--print", "a"},
       Options::Action::bad,
       "bytaram: --dump and --print cannot be given together"},
      {{"--dump"},
       Options::Action::bad,
       "bytaram: --dump takes exactly one FILE ('-' for standard input), not 0"},
      {{"--print", "a", "b"},
       Options::Action::bad,
       "bytaram: --print takes exactly one FILE ('-' for standard input), not 2"},
      {{"--dump", "-g", "5", "a"}, Options::Action::bad, "bytaram: --goto cannot be given with --dump"},
      {{"--printer=p", "a"}, Options::Action::bad, "bytaram: --printer can only be given with --print"},
      {{"--dump", "--yes", "a"}, Options::Action::bad, "bytaram: --yes can only be given with --print"},
      {{"--wait=5", "a"}, Options::Action::bad, "bytaram: --wait can only be given with --print"},
      {{"--print", "--wait=-1", "a"}, Options::Action::bad, "bytaram: invalid argument '-1' for '--wait'"},
      {{"--print", "--wait=", "a"}, Options::Action::bad, "bytaram: invalid argument '' for '--wait'"},
      {{"--print", "--wait=86401", "a"},
       Options::Action::bad,
       "bytaram: invalid argument '86401' for '--wait'"},
      {{"--print", "--printer=", "a"}, Options::Action::bad, "bytaram: invalid argument '' for '--printer'"},
      {{"--print", "--printer=cups:", "a"},
       Options::Action::bad,
       "bytaram: invalid argument 'cups:' for '--printer'"},
      {{"--dump=x", "a"}, Options::Action::bad, "bytaram: option '--dump' doesn't allow an argument"},
      {{"--print", "a", "--wait"}, Options::Action::bad, "bytaram: option '--wait' requires an argument"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    const Options o = parse(c.args);
    EXPECT_EQ(o.action, c.action);
    if (c.action == Options::Action::bad) {
      EXPECT_EQ(o.error.substr(0, o.error.find('\n')), c.error);
      // Checked apart from the first line, so a row needs to spell out only the part that differs.
      EXPECT_TRUE(o.error.ends_with(Try));
    }
  }
  // The table compares only actions and errors; this line checks that the values themselves arrive
  // in the Options.
  const Options o = parse({"--print", "--printer=cups:office", "--wait=7", "--yes", "a"});
  EXPECT_EQ(o.printer, "cups:office");
  EXPECT_EQ(o.wait_seconds, 7);
  EXPECT_TRUE(o.yes);
  EXPECT_EQ(o.file, "a");
  // Without --wait the limit is 60 seconds, not 0, which is a value the user can ask for.
  EXPECT_EQ(parse({"--print", "a"}).wait_seconds, 60);
}

}  // namespace
}  // namespace bt::test
