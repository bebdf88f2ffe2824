// The hex file export: the output name and message, the bytes of the file, and failures that
// must lose nothing and leave nothing behind.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <set>
#include <string>

#include "app/shell.h"
#include "document/convert.h"
#include "document/editor.h"
#include "output/export.h"
#include "platform/files/files.h"
#include "platform/kit/keys.h"
#include "platform/kit/window.h"
#include "platform/process/process.h"
#include "tests/support/devices.h"
#include "tests/support/golden.h"
#include "tests/support/seams/file_faults.h"
#include "tests/support/seams/process.h"

namespace bt::test {
namespace {

const std::string Tail = ". F1 Opens. F3 Prints. ESC Exits.";
const std::string Not_saved = "Warning Hex File was not saved!  F1 Opens. F2 Saves. F3 Prints. Esc Exits.";

// The two lines of the 14 bytes "0123456789abcd" as the conversion makes them.
const std::string Line1 = "30,31,32,33,34,35,36,37,38,39,61,62,63  0123456789abc  ";
const std::string Line2 = "64,00,00,00,00,00,00,00,00,00,00,00,00  d............";
const std::string Fourteen = Line1 + "\r\n" + Line2 + "\r\n\x1a";

std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> out;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d))
      if (std::string n = e->d_name; n != "." && n != "..") out.insert(n);
    ::closedir(d);
  }
  return out;
}

class Export : public App_test {
 protected:
  // Loads the file into the document as the program does, against a viewer-sized window.
  void load(const std::string& path) {
    win_.x1 = 10, win_.y1 = 2, win_.x2 = 70, win_.y2 = 22;
    win_.flags = WN_BORDER;
    ASSERT_EQ(create_edit(&Editor, &win_), 1);
    Editor.name = path;
    read_file(&Editor);
  }
  int16_t save() { return write_file(&Editor, message_); }

  Window win_;
  std::string message_;
};

TEST_F(Export, OutputNameAndMessage) {
  struct Case {
    std::string filename, out;
  };
  const std::string long_name = std::string(120, 'n') + ".data.bin";
  const Case cases[] = {
      {"DATA.BIN", "DATA.HEX"},
      {"README", "README.HEX"},
      {"ABCDEFGHIJKL", "ABCDEFGHIJKL.HEX"},
      {"", ".HEX"},
      {"a.b.c", "a.HEX"},
      {".profile", ".HEX"},
      {long_name, std::string(120, 'n') + ".HEX"},
  };
  load("none");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filename);
    Filename = c.filename;
    EXPECT_EQ(save(), 1);
    // Names too long for the message line are cut at their start: the words always show.
    const std::string want = c.filename == long_name ? "...nn.data.bin has been saved as ...nnnnnnn.HEX"
                                                     : c.filename + " has been saved as " + c.out;
    EXPECT_EQ(message_, want + Tail);
    EXPECT_EQ(read_bytes(c.out), "\r\n\x1a");
  }
  Filename = "ABCDEFGHIJKL";
  save();
  EXPECT_EQ(message_.size(), 80u);  // the longest message of 8.3 names fits the message line
}

TEST_F(Export, BytesOfTheFile) {
  Filename = "X";
  load(dir_.file("empty", ""));
  ASSERT_EQ(save(), 1);
  EXPECT_EQ(read_bytes("X.HEX"), "\r\n\x1a");

  load(dir_.file("fourteen", "0123456789abcd"));
  ASSERT_EQ(save(), 1);
  EXPECT_EQ(read_bytes("X.HEX"), Fourteen);
  EXPECT_EQ(read_bytes("X.HEX").size(), 113u);

  // A full document: a file cut after 5999 lines, each of 55 characters.
  std::string big;
  for (int i = 0; i <= Max_lines * Bytes_per_line; ++i) big += static_cast<char>('A' + i % 26);
  load(dir_.file("big", big));
  ASSERT_EQ(Editor.lines, Max_lines);
  ASSERT_EQ(Trunc, 1);
  ASSERT_EQ(save(), 1);
  const std::string got = read_bytes("X.HEX");
  EXPECT_EQ(got.size(), 341944u);
  EXPECT_EQ(got.substr(0, 57), std::string(line_text(&Editor, 0).c_str()) + "\r\n");
  EXPECT_EQ(got.substr(got.size() - 58), std::string(line_text(&Editor, Max_lines - 1).c_str()) + "\r\n\x1a");
  EXPECT_EQ(names_in("."), (std::set<std::string>{"X.HEX", "empty", "fourteen", "big"}));
}

TEST_F(Export, NewFileGetsThePermissionsTheUmaskGives) {
  Filename = "P";
  load("none");
  for (mode_t mask : {022, 077}) {
    const mode_t old = ::umask(mask);
    const int16_t r = save();
    ::umask(old);
    ASSERT_EQ(r, 1);
    struct stat st {};
    ASSERT_EQ(::stat("P.HEX", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << std::oct << mask;
    ASSERT_EQ(::unlink("P.HEX"), 0);
  }
}

TEST_F(Export, ReplacedFileKeepsItsMode) {
  Filename = "P";
  load("none");
  const mode_t old = ::umask(022);
  for (mode_t mode : {0600, 0640, 0664, 0606}) {
    write_bytes("P.HEX", "earlier");
    ASSERT_EQ(::chmod("P.HEX", mode), 0);
    const int16_t r = save();
    ASSERT_EQ(r, 1);
    EXPECT_EQ(read_bytes("P.HEX"), "\r\n\x1a");
    struct stat st {};
    ASSERT_EQ(::stat("P.HEX", &st), 0);
    EXPECT_EQ(st.st_mode & 0777, mode) << std::oct << mode;
  }
  ::umask(old);
}

TEST_F(Export, MessageShowsTheNameAsTheScreenShowsNames) {
  const Utf8_locale utf8;
  if (!utf8.ok) GTEST_SKIP() << "no C.UTF-8 locale";
  Filename = "caf\xc3\xa9\x1b.bin";
  load(dir_.file("x", "x"));
  ASSERT_EQ(save(), 1);
  EXPECT_EQ(message_, "caf\xc3\xa9?.bin has been saved as caf\xc3\xa9?.HEX" + Tail);
  EXPECT_EQ(read_bytes("caf\xc3\xa9\x1b.HEX").size(), 56u) << "the file has the name's own bytes";
}

TEST_F(Export, WithoutADocumentNothingIsWritten) {
  Filename = "DATA.BIN";
  EXPECT_EQ(save(), 0);  // no create_edit: the record holds no document
  EXPECT_EQ(message_, "DATA.BIN has been saved as DATA.HEX" + Tail);
  EXPECT_EQ(names_in("."), std::set<std::string>{});
}

// A failed save keeps the earlier DATA.HEX as it was and leaves no file of its own.
TEST_F(Export, InjectedFailuresLoseNothingAndLeaveNothing) {
  struct Case {
    Fop op;
    int err;
  };
  const Case cases[] = {
      {Fop::create, EMFILE}, {Fop::write, ENOSPC},  {Fop::write, EFBIG}, {Fop::flush, EDQUOT},
      {Fop::close, ENOSPC},  {Fop::rename, EACCES}, {Fop::stat, EACCES},
  };
  Filename = "DATA.BIN";
  load(dir_.file("data.bin", "0123456789abcd"));
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.op));
    write_bytes("DATA.HEX", "earlier");
    set_fault([&](Fop op, const std::string&) { return op == c.op ? c.err : 0; });
    EXPECT_EQ(save(), 0);
    set_fault(nullptr);
    EXPECT_EQ(read_bytes("DATA.HEX"), "earlier");
    EXPECT_EQ(names_in("."), (std::set<std::string>{"DATA.HEX", "data.bin"}));
  }
  EXPECT_EQ(save(), 1);  // saving twice overwrites
  EXPECT_EQ(read_bytes("DATA.HEX"), Fourteen);
}

// The A answer ends the process from inside the failed write; the unfinished file goes with it.
TEST_F(Export, ProgramEndingInsideAFailedWriteLeavesNoFile) {
  Filename = "DATA.BIN";
  dir_.file("data.bin", "0123456789abcd");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    set_exit_throws(false);
    set_crit_handler([](unsigned, unsigned) -> int { sys_exit(0); });
    set_fault([](Fop op, const std::string&) { return op == Fop::write ? EIO : 0; });
    Editor_rec doc;  // of its own, so that the exit has nothing of the test's to take down
    win_.x1 = 10, win_.y1 = 2, win_.x2 = 70, win_.y2 = 22;
    win_.flags = WN_BORDER;
    if (!create_edit(&doc, &win_)) std::_Exit(4);
    doc.name = "data.bin";
    read_file(&doc);
    std::string m;
    write_file(&doc, m);
    std::_Exit(3);  // not reached when the handler ends the process
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(names_in("."), std::set<std::string>{"data.bin"});
}

TEST_F(Export, NameThatIsADirectoryFails) {
  Filename = "DATA.BIN";
  load(dir_.file("data.bin", "0123456789abcd"));
  ASSERT_EQ(::mkdir("DATA.HEX", 0755), 0);
  write_bytes("DATA.HEX/inside", "x");
  EXPECT_EQ(save(), 0);
  EXPECT_EQ(read_bytes("DATA.HEX/inside"), "x");
  EXPECT_EQ(names_in("."), (std::set<std::string>{"DATA.HEX", "data.bin"}));
}

TEST_F(Export, DirectoryWithoutWritePermissionAndReadOnlyFileFail) {
  Filename = "DATA.BIN";
  load(dir_.file("data.bin", "0123456789abcd"));
  ASSERT_EQ(::chmod(dir_.path.c_str(), 0755), 0);
  write_bytes("DATA.HEX", "earlier");

  ASSERT_EQ(::chmod("DATA.HEX", 0444), 0);  // a read-only file of that name is not replaced
  {
    As_ordinary_user user;
    if (::geteuid() == 0) GTEST_SKIP() << "cannot act as an ordinary user; root overrides permissions";
    EXPECT_EQ(save(), 0);
  }
  EXPECT_EQ(read_bytes("DATA.HEX"), "earlier");

  ASSERT_EQ(::chmod("DATA.HEX", 0666), 0);
  ASSERT_EQ(::chmod(dir_.path.c_str(), 0555), 0);
  {
    As_ordinary_user user;
    EXPECT_EQ(save(), 0);
  }
  ASSERT_EQ(::chmod(dir_.path.c_str(), 0755), 0);
  EXPECT_EQ(read_bytes("DATA.HEX"), "earlier");
  EXPECT_EQ(names_in("."), (std::set<std::string>{"DATA.HEX", "data.bin"}));
}

TEST_F(Export, DiskThatFillsUpMidway) {
  Tmpfs_mount m("size=64k");
  if (!m.ok) GTEST_SKIP() << m.why;
  std::string big;
  for (int i = 0; i < Max_lines * Bytes_per_line; ++i) big += static_cast<char>('A' + i % 26);
  load(dir_.file("big", big));
  Cwd_guard in(m.path);
  Filename = "BIG";
  write_bytes("BIG.HEX", "earlier");
  EXPECT_EQ(save(), 0);
  EXPECT_EQ(read_bytes("BIG.HEX"), "earlier");
  EXPECT_EQ(names_in("."), std::set<std::string>{"BIG.HEX"});
}

// F2 in the program: the message, the file it writes into the current directory (the cursor's
// trimming of a line included), and the names a file named on the command line is saved under.
TEST_F(Export, F2InTheProgram) {
  struct Case {
    const char* what;
    std::string file;  // the file named on the command line (holding Fourteen's 14 bytes), or ""
    bool elsewhere;    // the file lies in another directory than the current one
    bool hex_is_dir;   // a directory stands under the output name
    std::vector<int> keys;
    std::string message;
    std::string out;
    std::optional<std::string> bytes;  // of out; none when nothing is saved
  };
  const std::string lng = std::string(70, 'n');
  const Case cases[] = {
      {"a file named in another directory is saved into the current one",
       "data.bin",
       true,
       false,
       {KEY_F2, KEY_ESC},
       "data.bin has been saved as data.HEX" + Tail,
       "data.HEX",
       Fourteen},
      {"a line the cursor left is written trimmed",
       "data.bin",
       false,
       false,
       {KEY_DOWN, KEY_F2, KEY_ESC},
       "data.bin has been saved as data.HEX" + Tail,
       "data.HEX",
       Line1.substr(0, 53) + "\r\n" + Line2 + "\r\n\x1a"},
      {"without a file name the welcome document is saved as .HEX",
       "",
       false,
       false,
       {KEY_F2, KEY_ESC},
       " has been saved as .HEX" + Tail,
       ".HEX",
       std::string("\r\n\x1a")},
      {"a long name shows the message cut",
       lng + ".bin",
       false,
       false,
       {KEY_F2, KEY_ESC},
       "...nnnnnnn.bin has been saved as ...nnnnnnn.HEX" + Tail,
       lng + ".HEX",
       Fourteen},
      {"a failure shows the warning",
       "data.bin",
       false,
       true,
       {KEY_F2, KEY_ESC},
       Not_saved,
       "data.HEX",
       std::nullopt},
      {"after a cancelled open the empty document is saved under the same name",
       "data.bin",
       false,
       false,
       {KEY_F1, KEY_ESC, KEY_F2, KEY_ESC},
       "data.bin has been saved as data.HEX" + Tail,
       "data.HEX",
       std::string("\r\n\x1a")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    Temp_dir here, elsewhere;
    Cwd_guard in(here.path);
    const std::string named = c.file.empty() ? "" : c.elsewhere ? elsewhere.path + "/" + c.file : c.file;
    if (!named.empty()) write_bytes(named, "0123456789abcd");
    if (c.hex_is_dir) {
      ASSERT_EQ(::mkdir(c.out.c_str(), 0755), 0);
    }
    EXPECT_EQ(run(named.empty() ? std::vector<std::string>{} : std::vector<std::string>{named}, c.keys), 0);
    EXPECT_EQ(row_text(term_->last, 24), centred_row(c.message));
    if (c.bytes)
      EXPECT_EQ(read_bytes(c.out), *c.bytes);
    else
      EXPECT_EQ(names_in("."), (std::set<std::string>{c.file, c.out}));
    EXPECT_EQ(names_in(elsewhere.path),
              c.elsewhere ? std::set<std::string>{c.file} : std::set<std::string>{});
    // As if chosen in the file dialog: the print header and the dialog's name field show it too.
    EXPECT_EQ(Fullname, named);
    EXPECT_EQ(Filename, c.file);
    EXPECT_EQ(Path, c.elsewhere ? elsewhere.path : "") << "the first F1 starts beside the file";
  }
}

// F2 never replaces the file the document is read from, under its own name or through a link:
// it says so first, then that nothing was saved, and every file stays as it was.
TEST_F(Export, F2OverTheShownFileIsRefused) {
  const struct {
    const char* what;
    std::string shown;  // the file named on the command line
    std::string link;   // "": none; "hard" or "sym": shown is that link to out
    bool whole;
  } cases[] = {
      {"the file itself", "self.HEX", "", false},
      {"the file itself, read in place", "self.HEX", "", true},
      {"a hard link to it", "a.HEX.bak", "hard", false},
      {"a symbolic link to it", "a.bin", "sym", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    restart();
    Temp_dir here;
    Cwd_guard in(here.path);
    const std::string out = c.link.empty() ? c.shown : "a.HEX";
    write_bytes(out, "abc");
    if (c.link == "hard") {
      ASSERT_EQ(::link(out.c_str(), c.shown.c_str()), 0);
    } else if (c.link == "sym") {
      ASSERT_EQ(::symlink(out.c_str(), c.shown.c_str()), 0);
    }
    std::vector<std::string> rows;
    term_->on_present = [&](const Screen_mem& scr) {
      const std::string row = row_text(scr, 24);
      if (rows.empty() || rows.back() != row) rows.push_back(row);
    };
    std::vector<std::string> args{c.shown};
    if (c.whole) args.insert(args.begin(), "--whole");
    EXPECT_EQ(run(args, {KEY_F2, Key_none, KEY_ESC}), 0);
    EXPECT_NE(std::find(rows.begin(), rows.end(), centred_row(out + " is the file being shown")), rows.end());
    EXPECT_EQ(row_text(term_->last, 24), centred_row(Not_saved));
    EXPECT_EQ(read_bytes(out), "abc");
    const std::set<std::string> want =
        c.link.empty() ? std::set<std::string>{out} : std::set<std::string>{out, c.shown};
    EXPECT_EQ(names_in("."), want);
  }
}

}  // namespace
}  // namespace bt::test
