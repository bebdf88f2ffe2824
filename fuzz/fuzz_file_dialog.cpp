// The file dialog under arbitrary keys in a directory tree of its own: it never fails, gives the
// screen back as it found it, leaves the names alone when cancelled, and on a choice returns a
// full name made of the directory and the file name.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/files/files.h"
#include "platform/kit/keys.h"
#include "platform/kit/screen.h"
#include "platform/kit/terminal.h"
#include "platform/widgets/file_dialog.h"
#include "tests/support/seams/file_faults.h"
#include "tests/support/seams/headless.h"

using namespace bt;

namespace {

// Turns fuzz bytes into a start directory, a file name and a queue of keys, runs file_selected
// once on them, and compares the screen, the cursor and the names with copies taken before the
// call. The directory tree is built on first use and shared by later runs, and a replaced
// directory lister confines the dialog to it. The keys are queued before the call, since the
// dialog reads them from the headless terminal.
constexpr int Keys[] = {KEY_ENTER,  KEY_TAB,       KEY_SHIFT_TAB, KEY_BACKSPACE, KEY_UP,     KEY_DOWN,
                        KEY_PGUP,   KEY_PGDN,      KEY_HOME,      KEY_END,       KEY_LEFT,   KEY_RIGHT,
                        KEY_DELETE, KEY_CTRL_HOME, KEY_CTRL_END,  KEY_F1,        KEY_INSERT, KEY_ESC};
constexpr int Key_count = sizeof Keys / sizeof Keys[0];

const std::string& tree() {
  static const std::string root = [] {
    const std::string r = fuzz::scratch_dir() + "/tree";
    mkdir(r.c_str(), 0700);
    // Parents come before children, as mkdir makes one level at a time.
    for (const char* d : {"/sub", "/sub/deeper", "/empty", "/a.dir"}) mkdir((r + d).c_str(), 0700);
    const unsigned char x = 'x';
    // Some names carry a terminal escape sequence, bytes that are not UTF-8 or a tab, to try the
    // drawing of the list.
    for (const char* f : {"/readme.txt", "/DATA.BIN", "/noext", "/sub/inner.c", "/sub/deeper/x.y.z",
                          "/a very long name that goes on past the width of the list.txt", "/esc\x1b[31mname",
                          "/bad\xff\xfeutf8", "/tab\tname"})
      fuzz::write_file(r + f, &x, 1);
    for (int i = 0; i < 30; ++i) fuzz::write_file(r + "/sub/file" + std::to_string(i), &x, 1);
    return r;
  }();
  return root;
}

bool inside_tree(const std::string& dir) {
  const std::string& r = tree();
  // The prefix alone is not enough: with the root /t/tree, /t/treetop shares it but has no slash
  // at that place and is refused.
  return dir.compare(0, r.size(), r) == 0 && (dir.size() == r.size() || dir[r.size()] == '/');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::setup_screen();
  auto* term = dynamic_cast<Headless_terminal*>(&bt::term());
  if (!term) fuzz::fail("no headless terminal");
  // Directories outside the tree list as empty, so that ".." cannot wander over the machine.
  set_dir_lister([](const std::string& dir, std::vector<Dir_entry>& out) {
    if (!inside_tree(dir)) {
      out.clear();
      // Success with no entries makes the directory read as empty, not as unreadable.
      return true;
    }
    return system_list_dir(dir, out);
  });

  FuzzedDataProvider in(data, size);
  const int start = in.ConsumeIntegralInRange(0, 2);
  // tree() never makes /gone, so start 2 opens on a directory that does not exist.
  std::string path = start == 0 ? tree() : start == 1 ? tree() + "/sub" : tree() + "/gone";
  std::string filename = in.ConsumeBool() ? in.ConsumeRandomLengthString(80) : std::string();
  // A marker value, so that a cancel that writes the full name shows up.
  std::string fullname = "unchanged";
  const std::string path0 = path, filename0 = filename, fullname0 = fullname;

  term->keys.clear();
  while (in.remaining_bytes() > 0 && term->keys.size() < 400) {
    // Byte 65 goes in as the character A; byte 200 gives index 200 % 18 = 2, KEY_SHIFT_TAB.
    const uint8_t b = in.ConsumeIntegral<uint8_t>();
    // Printable characters as themselves, the rest as the dialog's keys.
    term->keys.push_back(b >= 32 && b < 127 ? b : Keys[b % Key_count]);
  }
  const Screen_mem before = Screen;
  const int r = file_selected("*.*", path, filename, fullname);

  for (size_t i = 0; i < Screen.cells.size(); ++i)
    if (!(Screen.cells[i] == before.cells[i]))
      fuzz::fail("screen not given back at cell " + std::to_string(i));
  if (Screen.cur_x != before.cur_x || Screen.cur_y != before.cur_y ||
      Screen.cur_visible != before.cur_visible)
    fuzz::fail("cursor not given back");
  if (r == 0) {
    if (path != path0 || filename != filename0 || fullname != fullname0)
      fuzz::fail("cancel changed the names");
  } else if (r == 1) {
    if (filename.empty()) fuzz::fail("chosen with an empty name");
    // A slash is added only where one is missing: "/t" and "a" give "/t/a", "/" and "a" give "/a",
    // and an empty path gives the name alone.
    const std::string want = path.empty() || path.back() == '/' ? path + filename : path + "/" + filename;
    if (fullname != want) fuzz::fail("full name '" + fullname + "' is not directory and name");
  } else {
    fuzz::fail("result " + std::to_string(r));
  }
  term->keys.clear();
  return 0;
}
