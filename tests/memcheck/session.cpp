// A whole session of the program in one process on the headless terminal, for the memory
// checker: open a file, move through it, F1 cancelled, F1 choosing another file, F2, F3 to a
// printer that is a plain file, ESC. Exits nonzero when the session did not do what it should,
// so that a clean memcheck report means a session that really ran.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/zido9.h"
#include "platform/kit/keys.h"
#include "platform/kit/terminal.h"
#include "tests/support/sample_data.h"
#include "tests/support/seams/headless.h"

namespace fs = std::filesystem;
using namespace bt;

namespace {

void write(const std::string& path, size_t n) {
  std::string data(n, '\0');
  for (size_t i = 0; i < n; ++i) data[i] = static_cast<char>(i % 256);
  std::ofstream(path, std::ios::binary) << bt::test::whole_for_conversion(data);
}

size_t size_of(const std::string& path) {
  std::error_code ec;
  const auto n = fs::file_size(path, ec);
  return ec ? 0 : static_cast<size_t>(n);
}

int fail(const char* what) {
  std::fprintf(stderr, "session: %s\n", what);
  return 1;
}

}  // namespace

int main() {
  std::string dir = (fs::temp_directory_path() / "bytaram-session-XXXXXX").string();
  if (!mkdtemp(dir.data())) return fail("no temporary directory");
  fs::current_path(dir);
  write("a.bin", 1000);
  write("b.bin", 300);
  const std::string printer = dir + "/printer";
  setenv("BYTARAM_LPT1", printer.c_str(), 1);
  setenv("BYTARAM_LPT2", "", 1);
  setenv("BYTARAM_LPT3", "", 1);

  Headless_terminal* t = install_headless();
  std::vector<int> keys = {KEY_DOWN,      KEY_PGDN, KEY_RIGHT, KEY_END,      KEY_CTRL_PGDN,
                           KEY_UP,        KEY_PGUP, KEY_HOME,  KEY_CTRL_END, KEY_CTRL_HOME,
                           KEY_CTRL_PGUP, KEY_LEFT, KEY_F1,    KEY_ESC,  // the dialog, left at once
                           KEY_F1,        KEY_TAB,  KEY_END};
  for (int i = 0; i < 5; ++i) keys.push_back(KEY_BACKSPACE);
  for (char c : std::string("b.bin")) keys.push_back(c);
  keys.insert(keys.end(), {KEY_ENTER, KEY_PGDN, KEY_DOWN, KEY_F2, KEY_F3});
  // Polls without a key, during which the printout goes to the printer in the background.
  for (int i = 0; i < 50; ++i) keys.push_back(Key_none);
  keys.push_back(KEY_ESC);
  t->keys.assign(keys.begin(), keys.end());

  std::string arg0 = "bytaram", arg1 = "a.bin";
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  const int status = zido9_main(2, argv);
  const int exhausted = t->exhausted;
  set_terminal(nullptr);

  int result = 0;
  if (status != 0) result = fail("exit status not 0");
  if (exhausted != 0) result = fail("the program asked for more keys than the script holds");
  if (size_of("b.HEX") == 0) result = fail("F2 wrote no b.HEX: the second file was not chosen");
  if (size_of(printer) == 0) result = fail("F3 printed nothing");
  if (fs::exists("p.buf")) result = fail("p.buf left behind");
  fs::current_path("/");
  fs::remove_all(dir);
  return result;
}
