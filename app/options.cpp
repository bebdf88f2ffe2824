// The command line: -h, -V, --color and the file argument, read by the rules of getopt_long (file
// arguments in place, "--", unique prefixes of long options, grouped short options); the error
// texts begin with the program's name.
#include "app/options.h"

#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "app/go_to.h"
#include "platform/printing/printer_ports.h"

namespace bt {

namespace {

// The adjacent literals join into one string, so each line carries its own newline. Nothing ties
// this text to the tables below: an option added to Long_options or Short_options has to be
// described here by hand as well. The dump's limit is given in both units, 5,999 lines of 13 bytes
// being 77,987 bytes.
constexpr const char* Usage =
    "Usage: bytaram [OPTION]... [FILE]\n"
    "  or:  bytaram --dump [--whole] FILE\n"
    "  or:  bytaram --print [--printer=PORT] [--yes] [--wait=SECONDS] [--whole] FILE\n"
    "Show FILE as a hex dump, 13 bytes a line, in a terminal of at least 80 x 24;\n"
    "or write the dump or the printout of FILE without a screen.\n"
    "FILE '-' is standard input (a pipe or a redirected file); the keys then come\n"
    "from the terminal. Without --whole the dump holds at most 5,999 lines\n"
    "(77,987 bytes) and ends at a byte 26 (Ctrl-Z) that begins a line.\n"
    "\n"
    "Options:\n"
    "  -w, --whole       show every byte of a file of any size: no line limit, no\n"
    "                    end at a byte 26, the file read where it is shown, in\n"
    "                    constant memory; input that cannot seek is kept in a\n"
    "                    temporary file up to 1 GiB\n"
    "  -g, --goto=OFFSET start with the cursor on byte OFFSET (decimal, or 0x hex)\n"
    "      --dump        write the dump to standard output, as F2 saves it in\n"
    "                    NAME.HEX (CR LF line ends, a byte 26 at the end); no\n"
    "                    terminal is needed\n"
    "      --print       print the dump as F3 prints it, on LPT1, and follow the\n"
    "                    job to its end\n"
    "      --printer=PORT  print on PORT instead of LPT1: a path (a printer device,\n"
    "                    a FIFO, a file), cups:QUEUE or cups-raw:QUEUE\n"
    "      --yes         print a printout of more than 120 pages without asking\n"
    "      --wait=SECONDS  follow the job at most this long (default 60); 0 prints\n"
    "                    the job's id once the job is released and returns\n"
    "  -h, --help        show this help and exit\n"
    "  -V, --version     show the version and exit\n"
    "      --color[=WHEN] colour the screen: 'auto' (the default: when the terminal\n"
    "                    has colours and NO_COLOR is not set), 'always' (also\n"
    "                    when WHEN is left out) or 'never'\n"
    "      --no-mouse    leave the mouse to the terminal (also BYTARAM_MOUSE=off)\n"
    "  --                end of the options: the next argument is the file, even if\n"
    "                    it begins with '-'\n"
    "\n"
    "Keys:\n"
    "  Left, Right, Home, End     move over the hex pairs of the line\n"
    "  Up, Down, PgUp, PgDn       one line, or one window of 18 lines\n"
    "  Ctrl-Home, Ctrl-End        first or last line in the window\n"
    "  Ctrl-PgUp, Ctrl-PgDn       first or last line of the file\n"
    "  F1   open a file in the file dialog\n"
    "  F2   save the dump as NAME.HEX in the current directory\n"
    "  F3   print the dump in the background\n"
    "  F5   go to a byte offset, in decimal or as 0x and hex digits\n"
    "  F6   inspector: the bytes at the cursor as integers (both byte orders),\n"
    "       floats, a UTF-8 character, DOS and Unix times; F6 or ESC closes it\n"
    "  F7   find hex pairs (4D 5A) or \"text\" after the cursor, round the end\n"
    "  F10  show the version\n"
    "  ESC  quit (with the inspector open: close it)\n"
    "  Ctrl-L  draw the whole terminal again\n"
    "  Ctrl-Z  suspend to the shell; fg brings the viewer back\n"
    "  Alt-1 to Alt-9, Alt-0      the same as F1 to F10\n"
    "  Alt-Home, Alt-End          the same as Ctrl-PgUp, Ctrl-PgDn\n"
    "          for terminals that keep those keys for their own menus and tabs;\n"
    "          ESC typed at once before the digit acts as Alt\n"
    "  Mouse   the wheel moves three lines; a click on a hex pair or a character puts\n"
    "          the cursor there; a click on F1 Opens., F2 Saves., F3 Prints. or\n"
    "          ESC Quits. acts as that key; Shift and drag selects text as usual\n"
    "\n"
    "Printing goes to the first of LPT1 to LPT3: BYTARAM_LPT1 to BYTARAM_LPT3 name a\n"
    "printer device, a FIFO, a file, cups:QUEUE or cups-raw:QUEUE (the exact bytes,\n"
    "also for a queue with a driver); ports without a setting take the print\n"
    "service's queues, else /dev/lp0 to /dev/lp2. The spool file is p.buf in the\n"
    "current directory.\n"
    "\n"
    "A device error (a read-only disk, a device gone, a printer out of paper) is a\n"
    "prompt on the message line: T gives the operation and a printout up, so that\n"
    "the command can be repeated; A ends the program.\n"
    "\n"
    "NO_COLOR, when set and not empty, turns colour off as --color=never does.\n"
    "Exit status: 0; 1 if the terminal cannot show the screen; 2 for a bad option,\n"
    "an offset past the end of FILE, or '-' when standard input is the terminal.\n"
    "--dump: 1 when FILE cannot be read. --print: 1 when the printout failed or no\n"
    "printer was found, 2 for more than 120 pages without --yes, 3 when the job is\n"
    "held, still printing or no longer known after --wait.\n"
    "\n"
    "Examples:\n"
    "  bytaram --dump --whole disk.img | less\n"
    "  for f in *.bin; do bytaram --dump \"$f\" > \"$f.hex\"; done\n"
    "  bytaram --print --printer=cups:office report.bin\n"
    "\n"
    "The whole manual: man bytaram\n";

constexpr const char* Mouse_off_value = "off";  // of BYTARAM_MOUSE
constexpr const char* Try_help = "Try 'bytaram --help' for more information.\n";
// Goes between the error line and the hint, so it ends with its own newline. The words are those
// colour_value accepts and have to change with them.
constexpr const char* Colour_values = "Valid arguments are: 'always', 'never', 'auto'\n";

// The long options' codes lie above every character, so that an error names which form was used.
enum Long_code : int {
  // Starts at 256, above any character code, and has to stay the lowest: parse_options tells a
  // long option from a short one by comparing with Opt_help. A new code needs a row in
  // Long_options and a case in parse_options; without the case it would fall to the default
  // branch, where a step with no option and no typed text cannot form a message.
  Opt_help = 256,
  Opt_version,
  Opt_color,
  Opt_whole,
  Opt_goto,
  Opt_dump,
  Opt_print,
  Opt_printer,
  Opt_yes,
  Opt_wait,
  Opt_no_mouse,
};
// With value, the argument may follow '=' or be the next one on the command line. With
// value_after_equals, the next argument is left alone. With nothing, an '=' is an error.
enum class Takes { nothing, value, value_after_equals };
struct Long_option {
  const char* name;
  Takes takes;
  int code;
};
// Row order does not affect the lookup, but a new name can make a working abbreviation ambiguous:
// "--w" already fits both whole and wait, while "--wh" names whole alone.
constexpr Long_option Long_options[] = {
    {"help", Takes::nothing, Opt_help},
    {"version", Takes::nothing, Opt_version},
    {"color", Takes::value_after_equals, Opt_color},
    {"whole", Takes::nothing, Opt_whole},
    {"goto", Takes::value, Opt_goto},
    {"dump", Takes::nothing, Opt_dump},
    {"print", Takes::nothing, Opt_print},
    {"printer", Takes::value, Opt_printer},
    {"yes", Takes::nothing, Opt_yes},
    {"wait", Takes::value, Opt_wait},
    {"no-mouse", Takes::nothing, Opt_no_mouse},
};
// The short options, and the one of them that takes a value.
constexpr std::string_view Short_options = "hVwg";
// It must stand in Short_options too, because short_option checks that list first. A second letter
// with a value would need a change to the test there.
constexpr char Short_with_value = 'g';
// The longest --wait: a day.
constexpr int64_t Max_wait_seconds = 86400;

// Gives error texts the full name even when a prefix was typed: "--wai" without a value is
// reported as "--wait".
std::string long_name(int code) {
  for (const Long_option& o : Long_options)
    if (o.code == code) return std::string("--") + o.name;
  return "--";
}

// The command line read one option or file argument at a time, by getopt_long's rules: a file
// argument comes back in place (so an option after a file is still an option), "--" ends the
// options, a long option may be shortened to any prefix that names only it, short options may be
// grouped ("-wg0"), and a value follows its option in the same argument or as the next one.
class Command_line {
 public:
  // None of these four equals a letter in Short_options or a Long_code, so one switch can handle
  // them together with the options.
  static constexpr int File = 1, End = -1, Missing_value = ':', Unknown = '?';
  // A default Step means End. The pointers refer to argv's own text and copy nothing.
  struct Step {
    int code = End;                // an option's code or character, or one of the four above
    const char* value = nullptr;   // the value or the file argument
    int option = 0;                // what Missing_value and Unknown are about; 0: an unknown long one
    const char* typed = nullptr;   // the argument as typed, for an unknown long option
  };

  Command_line(int argc, char** argv) : argc_(argc), argv_(argv) {}
  Step next() {
    // The rest of a group comes before the check for the end: with "-hw" as the last argument, at_
    // has already reached argc_ while 'w' is still unread.
    if (group_ != nullptr) return short_option();
    if (at_ >= argc_) return {};
    const char* arg = argv_[at_++];
    // at_ has already moved past the "--", so rest() gives the argument behind it.
    if (std::strcmp(arg, "--") == 0) return {};
    // A lone "-" counts as a file argument (standard input), and so does an empty argument.
    if (arg[0] != '-' || arg[1] == '\0') return {File, arg};
    if (arg[1] == '-') return long_option(arg);
    group_ = arg + 1;
    return short_option();
  }
  // The first argument after "--", once next() has said End.
  int rest() const { return at_; }

 private:
  // Takes one letter off the group. For "-wg0" the first call gives 'w' and leaves "g0"; the
  // second gives 'g' with "0" as its value and ends the group.
  Step short_option() {
    const char c = *group_++;
    // An exhausted group becomes null at once, so a non-null group_ has at least one character
    // left and next() moves on to a new argument.
    if (*group_ == '\0') group_ = nullptr;
    if (c == ':' || Short_options.find(c) == std::string_view::npos) return {Unknown, nullptr, c};
    if (c != Short_with_value) return {c};
    if (group_ != nullptr) return {c, std::exchange(group_, nullptr)};
    // The next argument is the value whatever it looks like: "-g -w" gives 'g' the value "-w".
    if (at_ < argc_) return {c, argv_[at_++]};
    return {Missing_value, nullptr, c};
  }
  // Looks up the text between "--" and the first '=' in Long_options. An unknown or ambiguous name
  // comes back with option 0, and a value given to an option that takes none comes back with that
  // option's code, so that parse_options can word the two errors differently.
  Step long_option(const char* arg) {
    const char* name = arg + 2;
    const char* equals = std::strchr(name, '=');
    const std::string_view typed(name, equals ? static_cast<size_t>(equals - name) : std::strlen(name));
    const Long_option* found = nullptr;
    int prefixes = 0;
    for (const Long_option& o : Long_options) {
      // An exact name wins over longer ones that begin with it: "--print" is also a prefix of
      // printer, yet must mean print. The count is set back to 1 in case an earlier row matched as
      // a prefix.
      if (typed == o.name) {
        found = &o;
        prefixes = 1;
        break;
      }
      // The empty name, as in "--=x", is a prefix of every row and is therefore kept from
      // matching.
      if (!typed.empty() && std::string_view(o.name).starts_with(typed)) {
        found = &o;
        ++prefixes;
      }
    }
    if (found == nullptr || prefixes > 1) return {Unknown, nullptr, 0, arg};  // unknown or ambiguous
    if (equals != nullptr) {
      if (found->takes == Takes::nothing) return {Unknown, nullptr, found->code, arg};
      // The value may be empty, as in "--wait="; judging it is left to parse_options.
      return {found->code, equals + 1};
    }
    // A bare "--color" returns here with a null value, so in "--color FILE" the file stays a file
    // argument.
    if (found->takes != Takes::value) return {found->code};
    if (at_ < argc_) return {found->code, argv_[at_++]};
    return {Missing_value, nullptr, found->code};
  }

  int argc_;
  char** argv_;
  // Starts behind the program's name.
  int at_ = 1;                    // the next argument
  const char* group_ = nullptr;   // the rest of a group of short options
};

// Builds the whole error text: the program's name and the message, then the optional second line,
// which must bring its own newline, then the hint about --help.
std::string bad(const std::string& first_line, const char* second = nullptr) {
  std::string s = "bytaram: " + first_line + "\n";
  if (second) s += second;
  return s + Try_help;
}

// Compares whole words in lower case: neither "Always" nor "alw" is accepted. On failure out keeps
// what it had.
bool colour_value(const char* text, Colour_choice& out) {
  struct Value {
    const char* name;
    Colour_choice choice;
  };
  constexpr Value Values[] = {
      {"always", Colour_choice::always}, {"never", Colour_choice::never}, {"auto", Colour_choice::automatic}};
  for (const Value& v : Values) {
    if (std::strcmp(text, v.name) == 0) {
      out = v.choice;
      return true;
    }
  }
  return false;
}

// --wait's value: decimal seconds, at most Max_wait_seconds.
bool wait_value(const char* text, int64_t& out) {
  if (*text == '\0') return false;
  int64_t v = 0;
  // Digits alone pass, so a sign or a blank is refused. Checking the limit after each digit keeps
  // v at 864,009 or less before it is refused, so even a very long number cannot overflow.
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + (*p - '0');
    if (v > Max_wait_seconds) return false;
  }
  out = v;
  return true;
}

// --printer's value: a path, or a queue named after "cups:" or "cups-raw:".
bool printer_value(const std::string& text) {
  // A prefix with no queue name behind it is refused. The order of the two does not matter, since
  // "cups-raw:" does not begin with "cups:". Other text counts as a path if it is not empty;
  // whether it exists is not looked at.
  for (const char* prefix : {Queue_prefix, Raw_queue_prefix})
    if (text.starts_with(prefix)) return text.size() > std::string_view(prefix).size();
  return !text.empty();
}

// The options given, for the rules that tie them together.
struct Given {
  bool dump = false, print = false, printer = false, yes = false, wait = false, go_to = false;
};

// What is wrong with the options given together, or empty when they agree.
std::string conflict(const Given& g, size_t files) {
  // Comes first, so that from here on at most one of the two modes is set and batch names it.
  if (g.dump && g.print) return "--dump and --print cannot be given together";
  const char* batch = g.dump ? "--dump" : g.print ? "--print" : nullptr;
  if (batch && files != 1)
    return std::string(batch) + " takes exactly one FILE ('-' for standard input), not " +
           std::to_string(files);
  // The cursor's start concerns the viewer, and a dump or printout has no cursor.
  if (batch && g.go_to) return std::string("--goto cannot be given with ") + batch;
  const struct {
    bool given;
    const char* name;
  } Print_only[] = {{g.printer, "--printer"}, {g.yes, "--yes"}, {g.wait, "--wait"}};
  for (const auto& o : Print_only)
    if (o.given && !g.print) return std::string(o.name) + " can only be given with --print";
  return {};
}

}  // namespace

const char* usage_text() { return Usage; }

// Reads the arguments in order into o and notes in given which options appeared. The rules between
// options wait until the last argument is read, so their order on the command line does not
// matter. The two settings from outside come last, and a null pointer means not set.
Options parse_options(int argc, char** argv, const char* no_color, const char* mouse_setting) {
  Options o;
  bool colour_given = false;
  Given given;
  std::vector<std::string> files;
  Command_line line(argc, argv);
  // Help, version and the first error each change the action and so end the loop: "--help --bogus"
  // shows the help, "--bogus --help" the error. Dump and print are therefore noted in given and
  // become the action later; set here, they would cut off the arguments behind them.
  for (Command_line::Step st = line.next(); st.code != Command_line::End && o.action == Options::Action::view;
       st = line.next()) {
    // Null for options without a value. Of those that may take one, only --color can arrive with
    // null, because a missing value for the others comes as Missing_value; their cases use the
    // pointer unchecked.
    const char* value = st.value;
    switch (st.code) {
      case Command_line::File: files.emplace_back(value); break;
      case 'h':
      case Opt_help: o.action = Options::Action::help; break;
      case 'V':
      case Opt_version: o.action = Options::Action::version; break;
      case Opt_color:
        // The value only with '=': "--color FILE" shows FILE, and --color alone is always.
        if (value == nullptr) {
          o.colour = Colour_choice::always;
        } else if (!colour_value(value, o.colour)) {
          o.action = Options::Action::bad;
          o.error = bad("invalid argument '" + std::string(value) + "' for '--color'", Colour_values);
        }
        colour_given = true;  // an explicit choice wins over NO_COLOR
        break;
      case 'w':
      case Opt_whole: o.whole = true; break;
      case Opt_no_mouse: o.mouse = false; break;
      case Opt_dump: given.dump = true; break;
      case Opt_print: given.print = true; break;
      case Opt_yes:
        given.yes = true;
        o.yes = true;
        break;
      case Opt_printer:
        given.printer = true;
        o.printer = value;
        if (!printer_value(o.printer)) {
          o.action = Options::Action::bad;
          o.error = bad("invalid argument '" + o.printer + "' for '--printer'",
                        "A port is a path, cups:QUEUE or cups-raw:QUEUE\n");
        }
        break;
      case Opt_wait:
        given.wait = true;
        if (!wait_value(value, o.wait_seconds)) {
          o.action = Options::Action::bad;
          o.error = bad("invalid argument '" + std::string(value) + "' for '--wait'",
                        "The wait is a number of seconds from 0 to 86400\n");
        }
        break;
      case 'g':
      case Opt_goto: {
        const std::string typed = value;
        const auto at = parse_offset(typed);
        if (!at) {
          o.action = Options::Action::bad;
          o.error = "bytaram: invalid offset '" + typed + "'\n";
          break;
        }
        o.has_goto = true;
        given.go_to = true;
        o.goto_offset = *at;
        // Keeps the offset as typed, without the blanks around it: in "  0x10 " the text runs from
        // index 2 to 5, so 4 characters are taken. The test for npos keeps substr from being
        // called with a start past the end, which would throw.
        const size_t b = typed.find_first_not_of(' ');
        o.goto_text = b == std::string::npos ? "" : typed.substr(b, typed.find_last_not_of(' ') - b + 1);
        break;
      }
      case Command_line::Missing_value:
        o.action = Options::Action::bad;
        if (st.option >= Opt_help)
          o.error = bad("option '" + long_name(st.option) + "' requires an argument");
        else
          o.error = bad(std::string("option requires an argument -- '") + static_cast<char>(st.option) + "'");
        break;
      default:  // Command_line::Unknown
        o.action = Options::Action::bad;
        // Option 0 is a long option that was not found, the one case here that needs typed. A long
        // code means an unwanted value, and anything else is a short letter.
        if (st.option == 0)
          o.error = bad("unrecognized option '" + std::string(st.typed) + "'");
        else if (st.option >= Opt_help)
          o.error = bad("option '" + long_name(st.option) + "' doesn't allow an argument");
        else
          o.error = bad(std::string("invalid option -- '") + static_cast<char>(st.option) + "'");
        break;
    }
  }
  // Help, version and errors skip the rules below, so "--help" works along with options that would
  // conflict.
  if (o.action != Options::Action::view) return o;
  // Without a "--", rest() equals argc and nothing is added. These arguments must be in files
  // before conflict() counts them.
  for (int i = line.rest(); i < argc; ++i) files.emplace_back(argv[i]);  // after "--"

  if (const std::string why = conflict(given, files.size()); !why.empty()) {
    o.action = Options::Action::bad;
    o.error = bad(why);
    return o;
  }
  // conflict() has ruled out both being set, so the order of these two lines does not matter.
  if (given.dump) o.action = Options::Action::dump;
  if (given.print) o.action = Options::Action::print;

  // As with no argument, more than one file argument shows the welcome screen.
  if (files.size() == 1) {
    // An empty argument also counts as a file, so has_file, and not an empty name, tells whether
    // one was given.
    o.has_file = true;
    o.file = files.front();
  }
  // An empty NO_COLOR counts as not set.
  if (!colour_given && no_color != nullptr && no_color[0] != '\0') o.colour = Colour_choice::never;
  // The setting can only turn the mouse off: any other value leaves what --no-mouse decided.
  if (mouse_setting != nullptr && std::strcmp(mouse_setting, Mouse_off_value) == 0) o.mouse = false;
  return o;
}

}  // namespace bt
