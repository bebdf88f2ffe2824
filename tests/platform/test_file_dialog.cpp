// The file dialog on the headless terminal, over a directory tree made for each test.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <new>

#include "platform/files/files.h"
#include "platform/kit/event.h"
#include "platform/kit/keys.h"
#include "platform/kit/mouse.h"
#include "platform/widgets/dialog_model.h"
#include "platform/widgets/file_dialog.h"
#include "tests/support/devices.h"
#include "tests/support/golden.h"
#include "tests/support/seams/file_faults.h"

namespace bt::test {
namespace fs = std::filesystem;
namespace {

// Where the dialog's parts lie on the screen.
constexpr int Dir_y = 4, Name_y = 5, Field_x = 21, Field_end = 64;
// The list covers rows 7 to 18, right above the notice on row 19. A name has the 42 cells 16 to
// 57, and the field above has the 44 cells 21 to 64; the cut names expected further down follow
// from these two widths.
constexpr int List_y = 7, List_rows = 12, List_x = 15, Entry_x = 16, Entry_end = 57, Tag_x = 60;
constexpr int Notice_y = 19, Buttons_y = 20, Ok_x = 30, Cancel_x = 40;
constexpr int Inside_x0 = 14, Inside_x1 = 65, Inside_y0 = 4, Inside_y1 = 20;

// The screen before each key is read: the idle function runs there, as a printout's would.
std::vector<Screen_mem> Frames;
// Copies the whole screen, so later drawing cannot change a stored frame. One frame is added per
// key read: Frames[k] shows the effect of keys 0 to k-1, and the last key's effect is in no frame.
int snapshot() {
  Frames.push_back(Screen);
  return 0;
}

// The bytes of cells x0..x1 of row y, trailing blanks removed; a cell of text from a name as
// its text (a wide character's once).
std::string cells(const Screen_mem& s, int x0, int x1, int y) {
  std::string out;
  for (int x = x0; x <= x1; ++x) {
    const Cell& c = s.at(x, y);
    // The second cell of a wide character holds Text_tail; skipping it makes the character appear
    // once in the string.
    if (c.text == Text_tail) continue;
    // A cell without text gives its raw byte, so the cut marks and code page glyphs are compared
    // as single bytes such as \xaf or \x82.
    out += c.text ? cell_text(c.text).bytes : std::string(1, static_cast<char>(c.ch));
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// What a reader of the screen would see, rebuilt from cells alone, so that the tests compare names
// and rows instead of positions.
struct Shown {
  std::string dir, field, notice;
  std::vector<std::string> rows;  // directories with a trailing '/'
  int selected = -1;              // row in the focus colour
};

// Reads the fixed areas of a frame. The selection is recognised by colour, so selected stays -1
// while the focus is on the field or a button.
Shown read_dialog(const Screen_mem& s) {
  Shown d;
  d.dir = cells(s, Field_x, Field_end, Dir_y);
  d.field = cells(s, Field_x, Field_end, Name_y);
  d.notice = cells(s, List_x, Inside_x1 - 1, Notice_y);
  for (int r = 0; r < List_rows; ++r) {
    std::string name = cells(s, Entry_x, Entry_end, List_y + r);
    // The list has no gaps, so the first blank row ends it.
    if (name.empty()) break;
    // The slash comes from the <DIR> tag in its own column, not from the name cells; this tells a
    // directory from a file of the same name.
    if (cells(s, Tag_x, Tag_x + 4, List_y + r) == "<DIR>") name += '/';
    d.rows.push_back(name);
    if (s.at(List_x, List_y + r).att == 0x4F) d.selected = r;
  }
  return d;
}

// A key script: key codes and typed text.
struct K {
  // Both constructors are implicit so that a script can mix key codes and strings in one braced
  // list.
  std::vector<int> v;
  K(int k) : v{k} {}
  K(const char* s) {
    // Without the cast, a byte such as \x82 would become a negative code where char is signed;
    // with it the code is 130.
    for (; *s; ++s) v.push_back(static_cast<unsigned char>(*s));
  }
};
// Joins the pieces in order, one int per key press: {Tab, "ab", Enter} becomes four keys.
std::vector<int> script(std::initializer_list<K> ks) {
  std::vector<int> out;
  for (const K& k : ks) out.insert(out.end(), k.v.begin(), k.v.end());
  return out;
}

const int Up = KEY_UP, Down = KEY_DOWN, Enter = KEY_ENTER, Esc = KEY_ESC, Tab = KEY_TAB, Btab = KEY_SHIFT_TAB,
          Left = KEY_LEFT, Right = KEY_RIGHT, Home = KEY_HOME, End = KEY_END, Bksp = KEY_BACKSPACE,
          Del = KEY_DELETE, PgUp = KEY_PGUP, PgDn = KEY_PGDN;

int Crit_calls = 0;
unsigned Crit_code = 0;
// Stands in for the critical error handler: counts the calls and keeps the latest code, so that a
// test can check both afterwards.
int record_crit(unsigned, unsigned code) {
  ++Crit_calls;
  Crit_code = code;
  return 3;
}

// Each test gets a fresh terminal, screen pattern and directory tree. The strings path, filename
// and fullname are the arguments the dialog reads and writes; run() passes them, and tests set
// them beforehand.
class File_dialog : public ::testing::Test {
 protected:
  void SetUp() override {
    reset_program_state();
    term_ = install_headless();
    Frames.clear();
    Crit_calls = 0;
    set_idle_func(snapshot);
    // A busy screen with a visible cursor under the dialog, to see it given back exactly.
    for (int y = 0; y < Scr_rows; ++y)
      for (int x = 0; x < Scr_cols; ++x)
        Screen.put(x, y, static_cast<uint8_t>('A' + (x + y) % 26), static_cast<uint8_t>(x * 7 + y));
    Screen.set_cursor(33, 9, true);

    // The dialog's directory is compared with root as text, so links in the temporary path are
    // resolved first; otherwise a path taken from the current directory could differ in spelling.
    root = fs::canonical(dir_.path).string();
    fs::create_directories(root + "/Alpha/deep");
    fs::create_directories(root + "/beta");
    // The same directory under a second name, which shows whether the dialog reports the path
    // walked or the link's target.
    fs::create_directory_symlink(root + "/Alpha", root + "/lnk");
    for (const char* f : {"Alpha/inner.txt", "Alpha/z.bin", ".hidden", "A.bin", "b.txt", "c.txt", "noext"})
      dir_.file(f, "data");
  }
  void TearDown() override {
    // A test's lister may hold references to the fixture, so it is taken out before the fixture is
    // destroyed.
    set_dir_lister(nullptr);
    reset_program_state();
  }

  // Plays one script through the dialog and returns its result. The script must end the dialog by
  // itself, which the exhausted count checks. Frames are not cleared here, so a test that runs
  // twice and indexes frames has to clear them in between.
  int run(const std::vector<int>& keys, const std::string& mask = "*.*") {
    term_->keys.assign(keys.begin(), keys.end());
    // Taken right before the call, as this is the state expect_screen_given_back() compares with.
    before = Screen;
    const int r = file_selected(mask, path, filename, fullname);
    EXPECT_EQ(term_->exhausted, 0) << "the dialog asked for more keys than the script holds";
    return r;
  }
  // The cursor counts as part of the screen: its position and visibility must return along with
  // the cells.
  void expect_screen_given_back() const {
    EXPECT_TRUE(Screen.cells == before.cells) << screen_chars(Screen);
    EXPECT_EQ(Screen.cur_x, before.cur_x);
    EXPECT_EQ(Screen.cur_y, before.cur_y);
    EXPECT_EQ(Screen.cur_visible, before.cur_visible);
  }

  Headless_terminal* term_ = nullptr;
  Temp_dir dir_;
  std::string root;
  std::string path, filename, fullname;
  Screen_mem before;
};

// The scripts count rows in this order: ../ is 0, Alpha 1, beta 2, lnk 3, and the files are 4 to
// 8. A new entry in the tree shifts the rows and breaks the key scripts and click rows below.
const std::vector<std::string> Root_listing = {"../",   "Alpha/", "beta/", "lnk/", ".hidden",
                                               "A.bin", "b.txt",  "c.txt", "noext"};
const std::vector<std::string> Alpha_listing = {"../", "deep/", "inner.txt", "z.bin"};

TEST_F(File_dialog, ListsDirectoriesFirstThenFilesEachByNameAndWalksInAndOut) {
  path = root;
  // Down selects Alpha and Enter opens it with ../ selected, so the second Enter goes back up.
  // Frames[2] is therefore inside Alpha and Frames[3] is the root again.
  ASSERT_EQ(run({Down, Enter, Enter, Esc}), 0);
  ASSERT_EQ(Frames.size(), 4u) << "every key is read through wait_event with its idle function";

  const Shown start = read_dialog(Frames[0]);
  EXPECT_EQ(start.dir, root);
  EXPECT_EQ(start.field, "");
  EXPECT_EQ(start.rows, Root_listing);
  EXPECT_EQ(start.selected, 0);

  const Shown inside = read_dialog(Frames[2]);
  EXPECT_EQ(inside.dir, root + "/Alpha");
  EXPECT_EQ(inside.rows, Alpha_listing);
  EXPECT_EQ(inside.selected, 0);

  const Shown back = read_dialog(Frames[3]);
  EXPECT_EQ(back.dir, root);
  EXPECT_EQ(back.rows, Root_listing);
  EXPECT_EQ(back.selected, 1) << "coming up, the directory left is selected";
  expect_screen_given_back();
}

TEST_F(File_dialog, MaskFiltersFilesButNotDirectories) {
  path = root;
  // The mask drops .hidden, A.bin and noext. The default "*.*" of the other tests lets noext
  // through although it has no dot.
  ASSERT_EQ(run({Esc}, "*.txt"), 0);
  EXPECT_EQ(read_dialog(Frames[0]).rows,
            (std::vector<std::string>{"../", "Alpha/", "beta/", "lnk/", "b.txt", "c.txt"}));
}

TEST_F(File_dialog, StartsInTheCurrentDirectoryWhenPathIsEmpty) {
  // The working directory is Alpha, not the root, so a listing of Alpha can come only from the
  // empty path.
  Cwd_guard cwd(root + "/Alpha");
  ASSERT_EQ(run({Esc}), 0);
  EXPECT_EQ(read_dialog(Frames[0]).dir, root + "/Alpha");
  EXPECT_EQ(read_dialog(Frames[0]).rows, Alpha_listing);
  EXPECT_EQ(path, "") << "a cancel leaves path as it was";
}

// One successful run: the state before, the keys, and the directory and name that must come out.
struct Choice {
  const char* what;
  const char* start;      // below the tree's root; "" is the root
  const char* name_in;    // filename when the dialog opens
  std::vector<int> keys;  // "@" in typed text stands for the tree's root
  const char* dir_out;    // below the root
  const char* name_out;
};

// Enter on a file first puts its name in the field; a second Enter on the same entry accepts it.
// In the first case Down, Enter opens Alpha, two Downs reach inner.txt on row 2, and two Enters
// choose it. Moving to another file in between makes the next Enter fill the field again, hence
// the three Enters of the second case.
std::vector<Choice> choices() {
  // Two edits traced: "abXd", Left, Backspace gives "abd"; Home, Delete gives "bd"; End and "e"
  // give "bde". With \x82 and "b" typed, two Lefts reach the start, "a" goes in front, End and two
  // Backspaces leave "a", and "c" makes "ac". The literal after \x82 is split because b is a hex
  // digit and would join the escape. The file chosen through lnk keeps lnk in its path, not Alpha.
  return {
      {"Enter twice on a file in a subdirectory", "", "", script({Down, Enter, Down, Down, Enter, Enter}),
       "Alpha", "inner.txt"},
      {"Enter on a file, then on another, chooses the second", "Alpha", "",
       script({Down, Down, Enter, Down, Enter, Enter}), "Alpha", "z.bin"},
      {"Enter on .. goes up", "Alpha", "", script({Enter, End, Enter, Enter}), "", "noext"},
      {"Backspace in the list goes up", "Alpha", "", script({Bksp, End, Enter, Enter}), "", "noext"},
      {"through a link and back up the way it came", "", "",
       script({Down, Down, Down, Enter, Enter, End, Enter, Enter}), "", "noext"},
      {"a file in a linked directory", "", "", script({Down, Down, Down, Enter, End, Enter, Enter}), "lnk",
       "z.bin"},
      {"PgDn past the end stops at the last entry", "", "", script({PgDn, Enter, Enter}), "", "noext"},
      {"Up from a file", "", "", script({End, Up, Enter, Enter}), "", "c.txt"},
      {"typed name", "", "", script({Tab, "new.dat", Enter}), "", "new.dat"},
      {"typed character above ASCII goes into the name in UTF-8", "", "", script({Tab, "caf\x82", Enter}), "",
       "caf\xc3\xa9"},
      {"Left and Backspace step over a whole character", "", "",
       script({Tab,
               "\x82"
               "b",
               Left, Left, "a", End, Bksp, Bksp, "c", Enter}),
       "", "ac"},
      {"typed name keeps its case", "", "", script({Tab, "MiXeD.Bin", Enter}), "", "MiXeD.Bin"},
      {"typed name with a /", "", "", script({Tab, "Alpha/inner.txt", Enter}), "Alpha", "inner.txt"},
      {"typed absolute name", "Alpha", "", script({Tab, "@/beta/x.y", Enter}), "beta", "x.y"},
      {"typed name with ..", "Alpha", "", script({Tab, "../c.txt", Enter}), "", "c.txt"},
      {"typed directory name shows it", "", "", script({Tab, "Alpha", Enter, Btab, End, Enter, Enter}),
       "Alpha", "z.bin"},
      {"typed name with a trailing / shows that directory", "", "",
       script({Tab, "Alpha/deep/", Enter, "f", Enter}), "Alpha/deep", "f"},
      {"Ok with a typed name", "", "", script({Tab, "c.txt", Tab, Enter}), "", "c.txt"},
      {"name field edited", "", "", script({Tab, "abXd", Left, Bksp, Home, Del, End, "e", Enter}), "", "bde"},
      {"last name is selected and in the field", "Alpha", "z.bin", script({Enter, Enter}), "Alpha", "z.bin"},
      {"last name accepted from the field", "Alpha", "z.bin", script({Tab, Enter}), "Alpha", "z.bin"},
  };
}

TEST_F(File_dialog, ChoosingAFile) {
  for (const Choice& c : choices()) {
    SCOPED_TRACE(c.what);
    std::vector<int> keys;
    for (int k : c.keys) {
      // Key codes pass through unchanged; '@' is replaced by the bytes of root, known only once
      // the fixture has made the tree.
      if (k != '@') {
        keys.push_back(k);
        continue;
      }
      for (char ch : root) keys.push_back(static_cast<unsigned char>(ch));
    }
    path = std::string(c.start).empty() ? root : root + "/" + c.start;
    filename = c.name_in;
    // A value that no case expects, so a fullname left unwritten is noticed.
    fullname = "old";
    ASSERT_EQ(run(keys), 1);
    const std::string want_dir = std::string(c.dir_out).empty() ? root : root + "/" + c.dir_out;
    EXPECT_EQ(path, want_dir);
    EXPECT_EQ(filename, c.name_out);
    EXPECT_EQ(fullname, want_dir + "/" + c.name_out);
    expect_screen_given_back();
  }
}

// Tab goes from the list to the field, Ok, Cancel and back to the list. So three Tabs or one
// Shift-Tab reach Cancel. The second ESC case has already opened Alpha and put inner.txt in the
// field, yet path and filename must stay as they were.
TEST_F(File_dialog, LeavingWithoutAChoiceChangesNothing) {
  const std::vector<std::pair<const char*, std::vector<int>>> cases = {
      {"ESC", {Esc}},
      {"ESC after walking and filling the field", {Down, Enter, Down, Down, Enter, Esc}},
      {"Cancel", {Tab, Tab, Tab, Enter}},
      {"Cancel reached with Right from Ok", {Tab, Tab, Right, Enter}},
      {"Cancel reached with Shift-Tab", {Btab, Enter}},
      {"Ok on an empty field", {Tab, Tab, Enter}},
      {"Ok after the field was emptied", script({Tab, "ab", Bksp, Bksp, Tab, Enter})},
  };
  for (const auto& [what, keys] : cases) {
    SCOPED_TRACE(what);
    path = root;
    filename = "";
    fullname = "kept";
    ASSERT_EQ(run(keys), 0);
    EXPECT_EQ(path, root);
    EXPECT_EQ(filename, "");
    EXPECT_EQ(fullname, "kept");
    expect_screen_given_back();
    Frames.clear();
  }
}

// Between two reads of the dialog's events the clock moves on this much.
Virtual_clock* Dialog_clock = nullptr;
int Step_ms = 0;
// The clock moves in the idle function, which runs once before each key is read, so two
// consecutive clicks are exactly Step_ms apart. Dialog_clock must be set before the dialog runs.
int step_and_snapshot() {
  Dialog_clock->now += Step_ms;
  return snapshot();
}

constexpr Mouse_report click_at(int x, int y) { return mouse_from_code(0, x, y, false); }

class File_dialog_mouse : public File_dialog {
 protected:
  // Runs the dialog on a script where Key_mouse stands for the next of the clicks.
  int run_clicks(int step_ms, const std::vector<int>& keys, const std::vector<Mouse_report>& clicks) {
    // Replaces the terminal from SetUp with one on a virtual clock. This comes before run() copies
    // the screen, so the comparison uses the new terminal's state.
    term_ = install_headless(&Dialog_clock);
    Step_ms = step_ms;
    set_idle_func(step_and_snapshot);
    // Each Mouse in the keys takes one report from here, so both lists need the same number of
    // clicks.
    term_->mice.assign(clicks.begin(), clicks.end());
    path = root;
    filename = "";
    fullname = "kept";
    return run(keys);
  }
  // The row is counted on the screen from the top of the list, and the column lies inside the
  // name.
  static Mouse_report entry(int row) { return click_at(Entry_x + 3, List_y + row); }
};

constexpr int Mouse = Key_mouse;

TEST_F(File_dialog_mouse, DoubleClickChoosesAFileAndEntersADirectory) {
  // Rows of the root: ../ Alpha/ beta/ lnk/ .hidden A.bin b.txt c.txt noext
  ASSERT_EQ(run_clicks(Double_click_ms / 2, {Mouse, Mouse}, {entry(6), entry(6)}), 1);
  EXPECT_EQ(filename, "b.txt");
  EXPECT_EQ(fullname, root + "/b.txt");
  expect_screen_given_back();

  // Alpha/, then inner.txt in it (../ deep/ inner.txt z.bin), each clicked twice at once.
  ASSERT_EQ(run_clicks(1, {Mouse, Mouse, Mouse, Mouse}, {entry(1), entry(1), entry(2), entry(2)}), 1);
  // The second and third clicks are also 1 ms apart, but the third lands on another row of a new
  // listing and must begin a new pair.
  EXPECT_EQ(path, root + "/Alpha");
  EXPECT_EQ(filename, "inner.txt");
}

TEST_F(File_dialog_mouse, ClickSelectsAndOnlyAQuickSecondClickOnTheSameEntryActs) {
  // A second click acts if it is both quick and on the same entry; the cases break one condition
  // at a time. The root has rows 0 to 8, so row 10 is empty and the selection stays on 3. The
  // border click is at column 13, just left of the inside.
  const struct {
    const char* what;
    int step_ms;
    std::vector<Mouse_report> clicks;
    int selected;  // the row selected before the ESC
  } cases[] = {
      {"one click", 10, {entry(5)}, 5},
      {"two clicks too far apart", Double_click_ms + 1, {entry(6), entry(6)}, 6},
      {"two quick clicks on two entries", 10, {entry(6), entry(7)}, 7},
      {"a click below the last entry", 10, {entry(3), entry(10)}, 3},
      {"a click on the border", 10, {entry(4), click_at(Inside_x0 - 1, List_y + 4)}, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Frames.clear();
    // One Mouse per click, then ESC, so the last frame shows the selection after the final click.
    std::vector<int> keys(c.clicks.size(), Mouse);
    keys.push_back(Esc);
    ASSERT_EQ(run_clicks(c.step_ms, keys, c.clicks), 0);
    EXPECT_EQ(read_dialog(Frames.back()).selected, c.selected);
    EXPECT_EQ(fullname, "kept");
    expect_screen_given_back();
  }
  // A click gives the list the focus back, from the field.
  Frames.clear();
  ASSERT_EQ(run_clicks(10, {Tab, Mouse, Esc}, {entry(2)}), 0);
  EXPECT_EQ(Frames.back().at(List_x, List_y + 2).att, 0x4F);
  EXPECT_EQ(Frames.back().at(Field_x, Name_y).att, 0x1E);
}

TEST_F(File_dialog, TabMovesTheFocusAndTheFieldShowsTheCursor) {
  path = root;
  ASSERT_EQ(run({Tab, 'a', 'b', Tab, Tab, Tab, Esc}), 0);
  // Frames[k] is the screen before key k.
  EXPECT_EQ(Frames[0].at(Field_x, Name_y).att, 0x1E);
  EXPECT_FALSE(Frames[0].cur_visible);

  EXPECT_EQ(Frames[1].at(Field_x, Name_y).att, 0x4F) << "the field has the focus";
  EXPECT_EQ(Frames[1].at(List_x, List_y).att, 0x1E) << "the list's selection without the focus";
  EXPECT_TRUE(Frames[1].cur_visible);
  EXPECT_EQ(Frames[1].cur_x, Field_x);
  EXPECT_EQ(Frames[1].cur_y, Name_y);
  // Two letters have been typed by this frame, so the cursor stands two cells into the field.
  EXPECT_EQ(Frames[3].cur_x, Field_x + 2);
  EXPECT_EQ(read_dialog(Frames[3]).field, "ab");

  EXPECT_EQ(Frames[4].at(Ok_x, Buttons_y).att, 0x4F);
  EXPECT_FALSE(Frames[4].cur_visible);
  EXPECT_EQ(Frames[5].at(Cancel_x, Buttons_y).att, 0x4F);
  EXPECT_EQ(Frames[6].at(List_x, List_y).att, 0x4F) << "back to the list";
}

TEST_F(File_dialog, NamesAreShownSafelyAndOpenWithTheirOwnBytes) {
  const std::string odd = root + "/odd";
  fs::create_directory(odd);
  const std::string invalid = "\xff\xfe.bin";
  // The literal is split after \x01 because the following b would be read as a hex digit.
  for (const std::string& n : {std::string("a\x01"
                                           "b.txt"),
                               std::string("caf\xc3\xa9.txt"), std::string("esc\x1b[31m"), invalid})
    write_bytes(odd + "/" + n, "x");
  path = odd;
  const Utf8_locale utf8;
  if (!utf8.ok) GTEST_SKIP() << "no C.UTF-8 locale";
  ASSERT_EQ(run({End, Enter, Enter}), 1);

  // Bytes that are not UTF-8 keep their own glyphs, as everywhere a name is shown.
  EXPECT_EQ(read_dialog(Frames[0]).rows,
            (std::vector<std::string>{"../", "a?b.txt", "caf\x82.txt", "esc?[31m", "\xff\xfe.bin"}));
  EXPECT_EQ(read_dialog(Frames[2]).field, "\xff\xfe.bin");
  for (const Screen_mem& s : Frames)
    for (int y = Inside_y0; y <= Inside_y1; ++y)
      for (int x = Inside_x0; x <= Inside_x1; ++x) {
        // Control bytes would act on a terminal instead of showing, so no cell of the dialog may
        // hold one; bytes from 128 up are glyphs and are allowed.
        const uint8_t ch = s.at(x, y).ch;
        EXPECT_TRUE(ch >= 32 && ch != 127) << "cell " << x << "," << y << " holds " << int(ch);
      }
  // The '?' signs and glyphs are for display; the result carries the bytes read from the
  // directory.
  EXPECT_EQ(filename, invalid);
  EXPECT_EQ(fullname, odd + "/" + invalid);
  EXPECT_EQ(::access(fullname.c_str(), R_OK), 0);  // the real bytes name the file
}

TEST_F(File_dialog, NamesInAnyScriptAreListedAndCutByCells) {
  const Utf8_locale utf8;
  const std::string dir = root + "/scripts";
  fs::create_directory(dir);
  std::string wide;
  // With the x in front and .bin behind, the name takes 1 + 60 + 4 = 65 cells, too wide for both
  // the list and the field.
  for (int i = 0; i < 30; ++i) wide += "\u65e5";  // 60 cells
  for (const std::string& n :
       {std::string("\u041f\u0440\u0438\u0432\u0435\u0442.txt"), "x" + wide + ".bin", std::string("\u00f8l")})
    write_bytes(dir + "/" + n, "x");
  path = dir;
  ASSERT_EQ(run({Down, Enter, Tab, Esc}), 0);
  // Repeats a whole string, since std::string's count constructor repeats a single byte and these
  // characters have three.
  auto times = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  // The list's 42 cells: the name cut before a character that would cross the mark.
  EXPECT_EQ(read_dialog(Frames[0]).rows,
            (std::vector<std::string>{"../", "x" + times("\u65e5", 20) + "\xaf", "\u00f8l",
                                      "\u041f\u0440\u0438\u0432\u0435\u0442.txt"}));
  // The field keeps the end being edited: the mark over the first cell, a blank for the second
  // cell of the wide character it covers; the cursor after the name's last cell.
  const Screen_mem& field = Frames[3];
  // The field's 44 cells leave 43 for the name and one for the cursor. The last 43 of 65 cells
  // would start at cell 22, the middle of a wide character, so the view starts at 23. The mark and
  // a blank cover that character, then come 18 characters and .bin: 2 + 36 + 4 = 42 cells, which
  // puts the cursor at Field_x + 42.
  EXPECT_EQ(read_dialog(field).field, "\xae " + times("\u65e5", 18) + ".bin");
  EXPECT_TRUE(field.cur_visible);
  EXPECT_EQ(field.cur_x, Field_x + 42);
}

TEST_F(File_dialog, LongNamesAreCutOnScreenOnly) {
  const std::string longname = "L" + std::string(100, 'x') + ".bin";
  const std::string dir = root + "/long";
  fs::create_directory(dir);
  write_bytes(dir + "/" + longname, "x");
  path = dir;
  ASSERT_EQ(run({Down, Enter, Enter}), 1);
  const Shown listed = read_dialog(Frames[1]);
  ASSERT_EQ(listed.rows.size(), 2u);
  // The list's 42 cells hold L, 40 x's and the mark.
  EXPECT_EQ(listed.rows[1], "L" + std::string(40, 'x') + "\xaf");
  const Shown field = read_dialog(Frames[2]);
  // The mark, 38 x's and .bin fill 43 cells; the last one is kept for the cursor even though the
  // focus is still on the list.
  EXPECT_EQ(field.field, "\xae" + std::string(38, 'x') + ".bin") << "the field shows the end being edited";
  EXPECT_EQ(Frames[2].cur_visible, false);
  EXPECT_EQ(filename, longname) << "the name is neither cut nor changed";
}

TEST_F(File_dialog, LongFieldScrollsAndComesBackAfterDeleting) {
  path = root;
  const std::string typed(60, 'y');
  std::vector<int> keys = script({Tab, typed.c_str()});
  for (int i = 0; i < 30; ++i) keys.push_back(Bksp);
  keys.push_back(Esc);
  ASSERT_EQ(run(keys), 0);
  // Frame 0 precedes Tab and frame 1 the first letter, so frame 61 is the first with all 60
  // letters typed.
  const Screen_mem& full = Frames[1 + typed.size()];
  EXPECT_EQ(read_dialog(full).field, "\xae" + std::string(42, 'y'));
  EXPECT_EQ(full.cur_x, Field_end) << "the cursor stays inside the field";
  // The 30 letters left fit the field again, so the view must return to the start and drop the
  // mark.
  EXPECT_EQ(read_dialog(Frames.back()).field, std::string(30, 'y'));
  EXPECT_EQ(Frames.back().cur_x, Field_x + 30);
}

TEST_F(File_dialog, ATwentyThousandEntryDirectoryScrolls) {
  const std::string big = root + "/big";
  fs::create_directory(big);
  char name[16];
  for (int i = 0; i < 20000; ++i) {
    // The zeros in front make name order equal to number order, so the expected names can be
    // worked out from row positions.
    std::snprintf(name, sizeof name, "f%05d", i);
    write_bytes(big + "/" + name, "");
  }
  path = big;
  ASSERT_EQ(run({End, PgUp, PgDn, Home, Down, Enter, Enter}), 1);
  const Shown end = read_dialog(Frames[1]);
  ASSERT_EQ(end.rows.size(), 12u);
  // With ../ there are 20001 entries; the last twelve rows hold f19988 to f19999.
  EXPECT_EQ(end.rows.front(), "f19988");
  EXPECT_EQ(end.rows.back(), "f19999");
  EXPECT_EQ(end.selected, 11);
  // The position counter sits at the right end of the button row, in the twelve cells 53 to 64.
  EXPECT_EQ(cells(Frames[1], Inside_x0 + 39, Inside_x1 - 1, Buttons_y), " 20001/20001");
  // A page is the twelve visible rows: 19999 - 12 = 19987.
  EXPECT_EQ(read_dialog(Frames[2]).rows[read_dialog(Frames[2]).selected], "f19987");
  EXPECT_EQ(read_dialog(Frames[4]).rows.front(), "../");
  EXPECT_EQ(filename, "f00000");
}

TEST_F(File_dialog, UnreadableDirectoryKeepsTheDialogWhereItWas) {
  // The tree's root is opened to other users so that the ordinary user can list it, and beta alone
  // refuses.
  const std::string locked = root + "/beta";
  ::chmod(root.c_str(), 0755);
  ::chmod(locked.c_str(), 0);
  path = root;
  {
    As_ordinary_user user;  // root would read it anyway
    ASSERT_EQ(run({Down, Down, Enter, Esc}), 0);
  }
  // The frame after Enter on beta: the failed listing must leave the old directory, rows and
  // selection in place.
  const Shown after = read_dialog(Frames[3]);
  EXPECT_EQ(after.dir, root);
  EXPECT_EQ(after.rows, Root_listing);
  EXPECT_EQ(after.selected, 2);
  EXPECT_EQ(after.notice, "Cannot read directory: Permission denied");
  EXPECT_EQ(Crit_calls, 0);
  expect_screen_given_back();
}

TEST_F(File_dialog, DeviceErrorWhileListingReachesTheCriticalErrorHandler) {
  set_crit_handler(record_crit);
  // The fault hits the listing of Alpha each time it is tried; for other paths and operations 0
  // means no fault.
  set_fault([&](Fop op, const std::string& p) { return op == Fop::list && p == root + "/Alpha" ? EIO : 0; });
  path = root;
  ASSERT_EQ(run({Down, Enter, Down, Enter, Esc}), 0);
  // Since the fault persists, a repeated listing would raise the count above one.
  EXPECT_EQ(Crit_calls, 1);
  EXPECT_EQ(Crit_code, 11u);  // read fault
  const Shown after = read_dialog(Frames[2]);
  EXPECT_EQ(after.dir, root);
  EXPECT_EQ(after.notice, "Cannot read directory: Input/output error");
  EXPECT_EQ(read_dialog(Frames[4]).dir, root + "/beta") << "the dialog goes on working";
  EXPECT_EQ(read_dialog(Frames[4]).notice, "");
}

TEST_F(File_dialog, StartingDirectoryThatIsGoneStillOpensTheDialog) {
  path = root + "/gone";
  // Enter on ../ has to lead out of a directory that does not exist, to its parent.
  ASSERT_EQ(run({Enter, Esc}), 0);
  const Shown start = read_dialog(Frames[0]);
  EXPECT_EQ(start.dir, root + "/gone");
  EXPECT_EQ(start.rows, std::vector<std::string>{"../"});
  EXPECT_EQ(start.notice, "Cannot read directory: No such file or directory");
  EXPECT_EQ(read_dialog(Frames[1]).rows, Root_listing);
}

TEST_F(File_dialog, OutOfMemoryForTheListsGivesZero) {
  path = root;
  fullname = "kept";
  // The very first listing fails, before anything is drawn or a key is read. The exception must
  // not leave the dialog; the caller gets 0, the same as for a cancel.
  set_dir_lister([](const std::string&, std::vector<Dir_entry>&) -> bool { throw std::bad_alloc(); });
  EXPECT_EQ(run({Enter, Enter}), 0);
  EXPECT_TRUE(Frames.empty()) << "nothing was shown";
  EXPECT_EQ(term_->presents, 0);
  expect_screen_given_back();

  // Short of memory later, in a subdirectory: the dialog closes and gives the screen back.
  set_dir_lister([&](const std::string& d, std::vector<Dir_entry>& out) -> bool {
    // The root lists normally and any other directory fails, so the dialog is already on the
    // screen when memory runs out.
    if (d != root) throw std::bad_alloc();
    return system_list_dir(d, out);
  });
  term_->exhausted = 0;
  EXPECT_EQ(run({Down, Enter}), 0);
  // The first run left Frames empty, so these two are the frames before Down and before Enter.
  EXPECT_EQ(Frames.size(), 2u);
  EXPECT_EQ(fullname, "kept");
  expect_screen_given_back();
}

}  // namespace
}  // namespace bt::test
