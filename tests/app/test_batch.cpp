// Runs without a screen: --dump writes what F2 saves, --print prints what F3 prints, and
// neither touches the terminal.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/batch.h"
#include "document/convert.h"
#include "document/editor.h"
#include "platform/files/paths.h"
#include "platform/kit/keys.h"
#include "platform/printing/spool_file.h"
#include "tests/output/print_support.h"
#include "tests/support/golden.h"

namespace bt::test {
namespace {

// Points descriptor fd at a file of its own for the life of the object; text() is what was
// written there.
class Redirect {
 public:
  // The descriptor is duplicated in the initializer list, before the body points fd at the file;
  // afterwards the copy in saved_ is the only way back to the original.
  Redirect(int fd, const std::string& path) : fd_(fd), path_(path), saved_(::dup(fd)) {
    const int to = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    ::dup2(to, fd);
    ::close(to);
  }
  ~Redirect() { restore(); }
  // Two copies would hold the same saved_ descriptor, and the second to restore would use a number
  // already closed.
  Redirect(const Redirect&) = delete;
  Redirect& operator=(const Redirect&) = delete;
  // Ends the redirection before reading, so it serves once per object: whatever is written to fd
  // after this call goes to the original descriptor.
  std::string text() {
    restore();
    return read_bytes(path_);
  }

 private:
  // Runs from both text() and the destructor. The first run sets saved_ to -1, which turns later
  // ones into no-ops; a dup that failed gives -1 as well and is skipped.
  void restore() {
    if (saved_ < 0) return;
    ::dup2(saved_, fd_);
    ::close(saved_);
    saved_ = -1;
  }
  int fd_;
  std::string path_;
  int saved_;
};

// What a run wrote on standard output and standard error, and its status.
struct Batch_run {
  int status = -1;
  std::string out, err;
};

class Batch : public App_test {
 protected:
  // Runs the program with no keys while both output descriptors point at files in the test's
  // directory. The text() calls put the descriptors back, so failures reported by the caller's
  // expectations reach the real output.
  Batch_run batch(const std::vector<std::string>& args) {
    Batch_run r;
    Redirect out(STDOUT_FILENO, dir_.path + "/.stdout");
    Redirect err(STDERR_FILENO, dir_.path + "/.stderr");
    r.status = run(args, {});
    r.out = out.text();
    r.err = err.text();
    return r;
  }
  // What F2 saves for the file named on the command line.
  std::string f2_of(const std::vector<std::string>& args) {
    // The file must be the last argument. The saved name is its base name up to the first dot, so
    // "/tmp/x/data.bin" gives "data.HEX", looked for in the current directory; a name without a
    // dot is kept whole.
    const std::string name = base_name(args.back());
    EXPECT_EQ(run(args, {KEY_F2, KEY_ESC}), 0);
    const std::string hex = name.substr(0, name.find('.')) + ".HEX";
    // Read before the unlink below. Removing the file lets a caller check afterwards that a dump
    // created none of its own.
    std::string got = read_bytes(hex);
    ::unlink(hex.c_str());
    restart();
    return got;
  }
};

// Each byte value once, in order, so value 26 lies at offset 26. With 13 bytes to a line that is 2
// * 13, the first byte of the third line.
std::string all_values() {
  std::string s;
  for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
  return s;
}

TEST_F(Batch, DumpIsWhatF2Saves) {
  struct Case {
    const char* what;
    std::string bytes;
    bool whole;
  };
  std::string cut;  // one byte more than the 5,999 lines hold
  // The bound is inclusive: i runs from 0 to Max_bytes, which makes Max_bytes + 1 bytes.
  for (int i = 0; i <= Max_bytes; ++i) cut += static_cast<char>('A' + i % 26);
  const std::string at_line_start = std::string(26, 'x') + "\x1a" + "after";  // a byte 26 inside a line
  // Thirteen bytes fill the first line exactly, so the byte 26 at offset 13 opens the second.
  const std::string ends_at_26 = std::string(13, 'y') + "\x1a" + "unseen";    // one that begins a line
  const Case cases[] = {
      {"empty file", "", false},
      {"fourteen bytes: a short last line", "0123456789abcd", false},
      {"all 256 values: the dump ends where byte 26 begins line 3", all_values(), false},
      {"all 256 values with --whole: every byte", all_values(), true},
      {"a byte 26 inside a line is 1A", at_line_start, false},
      {"a byte 26 that begins a line ends the dump", ends_at_26, false},
      {"cut after 5,999 lines", cut, false},
      {"no cut with --whole", cut + cut, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = dir_.file("data.bin", c.bytes);
    std::vector<std::string> args = {file};
    // Options go in front because f2_of takes the last argument as the file. With --dump added
    // below, the full form is --dump --whole file.
    if (c.whole) args.insert(args.begin(), "--whole");
    const std::string saved = f2_of(args);
    // Without this, two empty results would compare equal and the case would pass with nothing
    // tested.
    ASSERT_GE(saved.size(), 3u);  // F2 saved at least the empty line and the byte 26
    args.insert(args.begin(), "--dump");
    const Batch_run r = batch(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.size(), saved.size());
    // Compared inside EXPECT_TRUE so that a mismatch does not print both dumps in full; the size
    // check above gives the first hint.
    EXPECT_TRUE(r.out == saved);
    EXPECT_FALSE(exists("data.HEX"));  // nothing is saved beside the dump
    restart();
  }
}

TEST_F(Batch, DumpOfStandardInput) {
  // 512 bytes with a byte 26 at the start of a line, hence --whole in both runs: without it the
  // dump would end there.
  const std::string file = dir_.file("data.bin", all_values() + all_values());
  const std::string saved = f2_of({"--whole", file});
  const int in = ::open(file.c_str(), O_RDONLY);
  // Keeps the test's own standard input, which is put back before the expectations run.
  const int saved_in = ::dup(STDIN_FILENO);
  ::dup2(in, STDIN_FILENO);
  ::close(in);
  const Batch_run r = batch({"--dump", "--whole", "-"});
  ::dup2(saved_in, STDIN_FILENO);
  ::close(saved_in);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out == saved);
}

TEST_F(Batch, DumpReportsWhatWentWrongOnStandardError) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string err;
    bool dumped;  // the dump was written all the same
  };
  std::string cut(Max_bytes + 1, 'c');
  const std::string big = dir_.file("big.bin", cut);
  // /proc/self/mem can be opened, but a read at offset 0 hits an unmapped address and fails with
  // EIO, so it exercises the read error rather than the open error. In the last case the escape
  // byte comes out as a question mark and the rest of the name stays as it is.
  const Case cases[] = {
      {"a file that cannot be opened",
       {"--dump", "missing.bin"},
       Exit_failed,
       "bytaram: cannot open missing.bin: No such file or directory\n",
       false},
      {"a read error",
       {"--dump", "/proc/self/mem"},
       Exit_failed,
       "bytaram: /proc/self/mem: Input/output error\n",
       false},
      {"a document cut by the line limit warns and succeeds",
       {"--dump", big},
       0,
       "bytaram: warning: " + big +
           " is too large: the dump holds its first 5,999 lines (77,987 bytes); --whole takes every byte\n",
       true},
      {"a control character in a name is no escape to the terminal",
       {"--dump", "bad\x1b[2Jname"},
       Exit_failed,
       "bytaram: cannot open bad?[2Jname: No such file or directory\n",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Batch_run r = batch(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err, c.err);
    // Checks only whether something was written; the dump's content is compared in the tests
    // above.
    EXPECT_EQ(!r.out.empty(), c.dumped);
    restart();
  }
}

TEST_F(Batch, PrintToAFilePortIsTheF3Printout) {
  // 1,565 bytes: 120 full lines of 13 and a last line of 5.
  const std::string file = counting_file(dir_, "data.bin", 13 * 120 + 5, 1);
  const std::string port = dir_.path + "/printer.out";
  const Batch_run r = batch({"--print", "--printer=" + port, file});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "");
  // document_lines() takes no file, so the same file is loaded into the global Editor before the
  // expected printout is built from it.
  ASSERT_EQ(create_edit(&Editor, &Editor_win), 1);
  Editor.name = file;
  read_file(&Editor);
  EXPECT_TRUE(read_bytes(port) == expected_printout(document_lines(), file));
  EXPECT_FALSE(exists(Spool_file));
}

TEST_F(Batch, MoreThan120PagesNeedYes) {
  // 6,002 lines: 121 pages, which only a document of the whole file can have.
  const std::string file = counting_file(dir_, "long.bin", 13 * 6002, 1);
  const std::string port = dir_.path + "/printer.out";
  Batch_run r = batch({"--print", "--whole", "--printer=" + port, file});
  EXPECT_EQ(r.status, Exit_refused);
  EXPECT_EQ(r.err, "bytaram: the printout of " + file + " has 121 pages; --yes prints them all\n");
  // The refusal comes before the port is opened, so not even an empty file is left there.
  EXPECT_FALSE(exists(port));
  restart();
  r = batch({"--print", "--whole", "--yes", "--printer=" + port, file});
  EXPECT_EQ(r.status, 0);
  const std::string printed = read_bytes(port);
  // One form feed per page, the last page included, which matches the 121 pages named in the
  // refusal.
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\f'), 121);
  EXPECT_NE(printed.find("          Page: 120\r\n\f"), std::string::npos);
}

TEST_F(Batch, PrinterThatCannotBeHad) {
  const std::string file = dir_.file("data.bin", "0123456789abcd");
  // A directory is no printer.
  const Batch_run r = batch({"--print", "--printer=" + dir_.path, file});
  EXPECT_EQ(r.status, Exit_failed);
  // The cause first, as F3 tells it, then F3's failure message.
  EXPECT_EQ(r.err, "bytaram: LPT1 is " + dir_.path + ": " + std::strerror(EISDIR) +
                       "\nbytaram: No printer installed? Insufficient space on Hard Drive? Other?\n");
  // A printout that fails must not leave its spool file in the current directory.
  EXPECT_FALSE(exists(Spool_file));
}

TEST_F(Batch, UsersOwnSpoolFileIsKept) {
  const std::string file = dir_.file("data.bin", "0123456789abcdef");
  // Takes the spool file's name in the current directory before the run, so printing has to work
  // without overwriting or deleting it.
  write_bytes(Spool_file, "notes\n");
  const std::string port = dir_.path + "/printer.out";
  const Batch_run r = batch({"--print", "--printer=" + port, file});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // The hex of "0123", the start of the data: the printout reached the port although the spool
  // name was taken.
  EXPECT_NE(read_bytes(port).find("30,31,32,33"), std::string::npos);
  EXPECT_EQ(read_bytes(Spool_file), "notes\n");
}

}  // namespace
}  // namespace bt::test
