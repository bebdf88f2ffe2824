// Test helpers.
#include "tests/support/golden.h"

#include <fcntl.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/critical.h"
#include "app/find.h"
#include "app/go_to.h"
#include "app/open.h"
#include "app/shell.h"
#include "app/zido9.h"
#include "document/convert.h"
#include "document/editor.h"
#include "output/printer_port.h"
#include "platform/files/files.h"
#include "platform/kit/clock.h"
#include "platform/kit/console.h"
#include "platform/kit/event.h"
#include "platform/kit/key_input.h"
#include "platform/kit/message_line.h"
#include "platform/kit/text_cells.h"
#include "platform/kit/video.h"
#include "platform/kit/window.h"
#include "platform/printing/printer_ports.h"
#include "platform/printing/spooler.h"
#include "platform/process/process.h"
#include "platform/process/signals.h"
#include "platform/tty/colour_choice.h"
#include "platform/widgets/file_dialog.h"
#include "tests/support/sample_data.h"
#include "tests/support/seams/process.h"
#include "view/display.h"
#include "view/highlight.h"
#include "view/inspector.h"
#include "view/navigate.h"

namespace bt::test {

// Turns screen memory into text that tests can compare, and runs the program inside the test
// process. The screen functions walk a rectangle of cells through one template and differ in what
// they take from a cell. The fixtures put the program's globals back, install the headless
// terminal, virtual clock and throwing exit, and then work in a temporary directory. That order
// matters, because the reset takes out whatever fakes were installed before it.
char att_letter(uint8_t att) {
  switch (att) {
    case 0x4F: return 'R';
    case 0x70: return 'g';
    case 0x1E: return 'b';
    case 0x34: return 'h';
    case 0x07: return '.';
    default: return '?';
  }
}

namespace {
char char_letter(uint8_t ch) {
  switch (ch) {
    case 0x00: return ' ';
    case 0xC4: return '-';
    case 0xB3: return '|';
    case 0xDA:
    case 0xBF:
    case 0xC0:
    case 0xD9: return '+';
    default: return ch >= 32 && ch < 127 ? static_cast<char>(ch) : '~';
  }
}

// A cell as text: its character, or for a cell of text from a name that text (nothing for the
// second cell of a wide character, which the first one covers).
std::string cell_chars(const Cell& c) {
  if (c.text == Text_tail) return "";
  if (c.text) return cell_text(c.text).bytes;
  return std::string(1, char_letter(c.ch));
}

// f may give a char or a string for a cell, since both can be appended; a line can therefore have
// fewer or more bytes than the rectangle has columns.
template <typename F>
std::string block(const Screen_mem& s, int x0, int y0, int x1, int y1, F f) {
  std::string out;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) out += f(s.at(x, y));
    out += '\n';
  }
  return out;
}
}  // namespace

std::string screen_chars(const Screen_mem& s, int x0, int y0, int x1, int y1) {
  return block(s, x0, y0, x1, y1, cell_chars);
}

std::string screen_atts(const Screen_mem& s, int x0, int y0, int x1, int y1) {
  return block(s, x0, y0, x1, y1, [](const Cell& c) { return att_letter(c.att); });
}

std::string row_text(const Screen_mem& s, int y) {
  std::string r = screen_chars(s, 0, y, Scr_cols - 1, y);
  // The newline that block puts after the row goes first; otherwise the trimming below would stop
  // at it and keep the blanks.
  r.pop_back();
  while (!r.empty() && r.back() == ' ') r.pop_back();
  return r;
}

int count_att(const Screen_mem& s, uint8_t att, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) n += s.at(x, y).att == att;
  return n;
}

std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_bytes(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << data;
}

bool exists(const std::string& path) {
  // access follows symbolic links, so a link whose target is missing fails there and is found by
  // the second test.
  return ::access(path.c_str(), F_OK) == 0 || std::filesystem::is_symlink(path);
}

Temp_dir::Temp_dir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "bytaram-test-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) std::abort();
  path = tmpl;
}

Temp_dir::~Temp_dir() {
  std::error_code ec;
  // Tests may leave directories without permissions behind; give them back before removing.
  for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
       !ec && it != std::filesystem::end(it); it.increment(ec))
    std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
  // Errors go into ec instead of being thrown, as an exception leaving a destructor would end the
  // test binary.
  std::filesystem::remove_all(path, ec);
}

std::string Temp_dir::file(const std::string& name, const std::string& content) const {
  const std::string p = path + "/" + name;
  write_bytes(p, content);
  return p;
}

Cwd_guard::Cwd_guard(const std::string& dir) : saved(std::filesystem::current_path().string()) {
  std::filesystem::current_path(dir);
}

Cwd_guard::~Cwd_guard() {
  std::error_code ec;
  // The saved directory may have been removed meanwhile; with ec that is ignored and does not
  // throw from the destructor.
  std::filesystem::current_path(saved, ec);
}

Utf8_locale::Utf8_locale() {
  // saved stays empty when the variable is not set, which lets the destructor tell an unset
  // variable from one set to an empty string.
  if (const char* v = std::getenv("LC_ALL")) saved = v;
  ::setenv("LC_ALL", "C.UTF-8", 1);
}
Utf8_locale::~Utf8_locale() {
  if (saved)
    ::setenv("LC_ALL", saved->c_str(), 1);
  else
    ::unsetenv("LC_ALL");
}

// Each module puts back its own state, top layer first: what a module resets may still be used
// by the resets of the layers above it.
void reset_program_state() {
  critical_reset();
  find_reset();
  go_to_reset();
  open_reset();
  shell_reset();
  printer_port_reset();
  highlight_reset();
  inspector_reset();
  editor_reset();
  convert_reset();
  install_file_selector(nullptr);
  spooler_reset();
  ports_reset();
  files_reset();
  message_line_reset();
  event_reset();
  clock_reset();
  signals_reset();
  video_reset();
  window_reset();
  screen_reset();
  set_colour_choice(Colour_choice::automatic);
  install_console_io(nullptr);
  install_process_end(nullptr);
  set_key_input(Key_input::standard_input);
}

void make_windows() { ASSERT_TRUE(create_windows()); }

void load_and_show(const std::string& path) {
  // A failed ASSERT returns from this helper but not from its caller, so the test goes on after it
  // with no document loaded.
  ASSERT_EQ(create_edit(&Editor, &Editor_win), 1);
  Editor.name = path;
  read_file(&Editor);
  Editor_win.title = "t";
  wn_set(&Editor_win);
  display_editor(&Editor, &Editor_win);
}

std::string counting_file(const Temp_dir& dir, const std::string& name, size_t n, int start) {
  std::string data(n, '\0');
  // The mask wraps the count: with start 250, byte 5 is 255 and byte 6 is 0. With start 0, byte 26
  // has the value 26 and stands at 2 * 13, the beginning of a line, so whole_for_conversion makes
  // it 27.
  for (size_t i = 0; i < n; ++i) data[i] = static_cast<char>((start + i) & 0xFF);
  return dir.file(name, whole_for_conversion(data));
}

std::string centred_row(const std::string& text) {
  // Counted in cells, as text from names takes them.
  const size_t cells = text_cells(text), width = Scr_cols;
  // An odd remainder goes to the right: 11 cells on a row of 80 get (80 - 11) / 2 = 34 blanks
  // before them. Text as wide as the row or wider is cut by cells, not bytes, and gets no blanks.
  std::string row =
      cells >= width ? std::string(text_head(text, width)) : std::string((width - cells) / 2, ' ') + text;
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

void Viewer_test::SetUp() {
  // The base comes first, because its restart resets the windows and would undo the ones drawn
  // here.
  App_test::SetUp();
  make_windows();
}

void Viewer_test::key(int k, int type) {
  // The event goes through the program's global Event, which editor_event is left to read; both
  // fields are set on every call, so nothing of the previous event's type or key remains.
  Event.type = static_cast<int16_t>(type);
  Event.key = static_cast<int16_t>(k);
  editor_event(&Editor, &Editor_win);
}

void App_test::restart() {
  reset_program_state();
  // The previous terminal and clock are destroyed here, so pointers to them that a test kept from
  // before are no longer valid; term_ and clock_ are set to the new ones.
  term_ = install_headless(&clock_, new_terminal());
  set_exit_throws(true);
}

void App_test::SetUp() {
  restart();
  cwd_ = std::make_unique<Cwd_guard>(dir_.path);
}

void App_test::TearDown() {
  // Leaves the temporary directory before dir_, destroyed with the fixture, removes it.
  cwd_.reset();
  reset_program_state();
}

int App_test::run(const std::vector<std::string>& args, const std::vector<int>& keys) {
  // Replaces the script, so keys left over from an earlier run in the same test are dropped.
  term_->keys.assign(keys.begin(), keys.end());
  std::vector<std::string> store{"bytaram"};
  store.insert(store.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // Pointers are taken once store is complete, since a string added later could move the others.
  // Two arguments give an argc of 3, with argv[3] the null that ends the list.
  for (auto& s : store) argv.push_back(s.data());
  argv.push_back(nullptr);
  // With the throwing exit installed, a program that ends through it leaves here by an Exit_called
  // exception, not by a return value.
  return zido9_main(static_cast<int>(store.size()), argv.data());
}

}  // namespace bt::test
