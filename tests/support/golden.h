// Test helpers: screen memory as golden text, temporary directories, and a fixture that runs
// the program in process on the headless terminal.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kit/screen.h"
#include "tests/support/seams/headless.h"

namespace bt::test {

// A letter per attribute, so that a wrong colour shows in a diff like a wrong character:
// R 4F (white on red), g 70 (black on grey), b 1E (yellow on blue), h 34 (red on cyan),
// . 07 (the blank screen), ? anything else.
char att_letter(uint8_t att);
// Rows y0..y1 and columns x0..x1 (inclusive) as text, one line per row: printable ASCII as
// itself, the box-drawing bytes as + - |, the byte 0 as a blank, anything else as ~; a cell of
// text from a name as its UTF-8 text (a wide character's once, for both its cells).
std::string screen_chars(const Screen_mem& s, int x0 = 0, int y0 = 0, int x1 = Scr_cols - 1,
                         int y1 = Scr_rows - 1);
std::string screen_atts(const Screen_mem& s, int x0 = 0, int y0 = 0, int x1 = Scr_cols - 1,
                        int y1 = Scr_rows - 1);
// One row's characters with trailing blanks removed.
std::string row_text(const Screen_mem& s, int y);
// A row as the message line shows text (as row_text gives it): centred, cut at the right edge.
std::string centred_row(const std::string& text);
// The cells of a rectangle that have the attribute.
int count_att(const Screen_mem& s, uint8_t att, int x0 = 0, int y0 = 0, int x1 = Scr_cols - 1,
              int y1 = Scr_rows - 1);

std::string read_bytes(const std::string& path);
void write_bytes(const std::string& path, const std::string& data);
bool exists(const std::string& path);

// A UTF-8 locale named by the environment (LC_ALL) for the life of the object, as a user's
// terminal has it; ok is always true (the program reads only the codeset that the name gives).
struct Utf8_locale {
  Utf8_locale();
  ~Utf8_locale();
  Utf8_locale(const Utf8_locale&) = delete;
  Utf8_locale& operator=(const Utf8_locale&) = delete;
  std::optional<std::string> saved;
  bool ok = true;
};

// A fresh directory under the system's temporary directory, removed with everything in it.
struct Temp_dir {
  Temp_dir();
  ~Temp_dir();
  Temp_dir(const Temp_dir&) = delete;
  Temp_dir& operator=(const Temp_dir&) = delete;
  std::string file(const std::string& name, const std::string& content) const;  // returns its path
  std::string path;
};

// Changes the current directory for the life of the object.
struct Cwd_guard {
  explicit Cwd_guard(const std::string& dir);
  ~Cwd_guard();
  std::string saved;
};

// Puts back every global of the program as it is when the process starts, with the program's own
// terminal, clock, file system, ports, dialog, console and exit in use (no fake installed).
void reset_program_state();

// The background and viewer windows as the start-up draws them, without a document.
void make_windows();
// Creates the document, converts the file into it and draws it, as the start-up does.
void load_and_show(const std::string& path);
// A file of n bytes counting start, start + 1, ... (mod 256), written into dir; a byte 26 that
// would begin a line (and end the conversion) is written as 27. Returns its path.
std::string counting_file(const Temp_dir& dir, const std::string& name, size_t n, int start = 0);

// In-process runs of the program on the headless terminal with virtual time, in a temporary
// current directory.
class App_test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Puts every global back and installs a fresh headless terminal (new_terminal's, when it makes
  // one) and virtual clock, with the program's exit recorded: the state SetUp leaves.
  void restart();
  virtual std::unique_ptr<Headless_terminal> new_terminal() { return nullptr; }
  // Runs the program with the arguments (without argv[0]); the keys are delivered in order.
  int run(const std::vector<std::string>& args, const std::vector<int>& keys);

  Headless_terminal* term_ = nullptr;
  Virtual_clock* clock_ = nullptr;
  Temp_dir dir_;
  std::unique_ptr<Cwd_guard> cwd_;
};

// App_test with the two windows drawn, for tests of the viewer's keys.
class Viewer_test : public App_test {
 protected:
  void SetUp() override;
  // Hands one event to the viewer as the main loop does.
  void key(int k, int type = 0);
};

}  // namespace bt::test
