// The conversion of files into hex lines.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <random>

#include "app/open.h"
#include "app/shell.h"
#include "document/convert.h"
#include "document/editor.h"
#include "platform/files/files.h"
#include "platform/kit/clock.h"
#include "tests/support/devices.h"
#include "tests/support/golden.h"
#include "tests/support/sample_data.h"

namespace bt::test {
namespace {

// What stands under the name "in".
enum Kind { file, no_file, directory, fifo_without_writer, unreadable_file };

struct Case {
  const char* what;
  std::string content;  // of the file
  Kind kind;
  int lines;
  int bytes;
  std::string first;  // text of line 0
  std::string last;   // text of the last line
  size_t held;        // the file's bytes the document holds: up to where the conversion stopped
};

const std::string Hello = "48,65,6C,6C,6F,2C,20,77,6F,72,6C,64,21  Hello, world!";

std::vector<Case> cases() {
  return {
      {"empty file", "", file, 1, 0, "", "", 0},
      {"first byte 26",
       std::string("\x1a"
                   "abc",
                   4),
       file, 1, 0, "", "", 0},
      {"no such file", "", no_file, 1, 0, "", "", 0},
      {"a directory", "", directory, 1, 0, "", "", 0},
      // Opened without waiting for a writer, and read at once as empty.
      {"a FIFO without a writer", "", fifo_without_writer, 1, 0, "", "", 0},
      {"a file the user may not read", "abcdef", unreadable_file, 1, 0, "", "", 0},
      {"13 bytes: one line without trailing blanks", "Hello, world!", file, 1, 13, Hello, Hello, 13},
      {"14 bytes: the second line padded with 00", "Hello, world!!", file, 2, 26, Hello + "  ",
       "21,00,00,00,00,00,00,00,00,00,00,00,00  !............", 14},
      {"byte 26 at a line start ends the conversion",
       "Hello, world!" + std::string("\x1a") + "more bytes here", file, 1, 13, Hello, Hello, 13},
      {"byte 26 inside a line is converted",
       std::string("ABCDE\x1a"
                   "GHIJKLM",
                   13),
       file, 1, 13, "41,42,43,44,45,1A,47,48,49,4A,4B,4C,4D  ABCDE.GHIJKLM",
       "41,42,43,44,45,1A,47,48,49,4A,4B,4C,4D  ABCDE.GHIJKLM", 13},
      {"byte values", std::string("\x00\x0a\x1f\x20\x41\x7f\x80\xff", 8), file, 1, 13,
       "00,0A,1F,20,41,7F,80,FF,00,00,00,00,00  ... A\x7f\x80\xff.....",
       "00,0A,1F,20,41,7F,80,FF,00,00,00,00,00  ... A\x7f\x80\xff.....", 8},
  };
}

// The reader's buffer size: 1 and 5 make every small file cross buffer boundaries.
class Conversion : public App_test, public testing::WithParamInterface<size_t> {
 protected:
  void SetUp() override {
    App_test::SetUp();
    make_windows();
    init_clock(13107);  // the tone sounds only while the clock runs
    ASSERT_EQ(create_edit(&Editor, &Editor_win), 1);
  }
  // The cursor of a document viewed before stands elsewhere; the conversion starts it afresh.
  int16_t convert(const std::string& path) {
    destroy_edit(&Editor);
    create_edit(&Editor, &Editor_win);
    Editor.line = 3;
    Editor.col = 7;
    Editor.name = path;
    return read_file(&Editor, GetParam());
  }
};

TEST_P(Conversion, TableOfFiles) {
  for (const Case& c : cases()) {
    const std::string path = dir_.path + "/in";
    ::unlink(path.c_str());
    ::rmdir(path.c_str());
    if (c.kind == file || c.kind == unreadable_file) dir_.file("in", c.content);
    if (c.kind == unreadable_file) ::chmod(path.c_str(), 0);
    if (c.kind == directory) ::mkdir(path.c_str(), 0755);
    if (c.kind == fifo_without_writer) ::mkfifo(path.c_str(), 0600);
    {
      // Root would read the unreadable file: an ordinary user, who may enter the directory.
      std::optional<As_ordinary_user> user;
      if (c.kind == unreadable_file) {
        ::chmod(dir_.path.c_str(), 0755);
        user.emplace();
      }
      EXPECT_EQ(convert(path), 1) << c.what;
    }
    EXPECT_EQ(Trunc, 0) << c.what;
    ASSERT_EQ(Editor.lines, c.lines) << c.what;
    EXPECT_EQ(Editor.bytes, c.bytes) << c.what;
    EXPECT_EQ(std::string(line_text(&Editor, 0).c_str()), c.first) << c.what;
    EXPECT_EQ(std::string(line_text(&Editor, Editor.lines - 1).c_str()), c.last) << c.what;
    // The document keeps the file's own bytes, never the padding of a short last line.
    std::string held(doc_size(&Editor), '\0');
    doc_read(&Editor, 0, reinterpret_cast<uint8_t*>(held.data()), held.size());
    EXPECT_EQ(held, c.content.substr(0, c.held)) << c.what;
    EXPECT_EQ(Editor.line, 0) << c.what;
    EXPECT_EQ(Editor.col, 0) << c.what;
    // Every byte after the text is zero: the block is zero-filled.
    for (int i = 0; i < Editor.lines; ++i) {
      const Line_text t = line_text(&Editor, i);
      for (size_t k = t.size(); k < Line_size; ++k) ASSERT_EQ(t[k], '\0') << c.what << " line " << i;
    }
  }
  ::rmdir((dir_.path + "/in").c_str());
}

TEST_P(Conversion, FullDocumentFitsAndOneByteMoreIsCut) {
  const std::string fits = counting_file(dir_, "fits", 77987, 1);  // no byte 26 at a line start
  EXPECT_EQ(convert(fits), 1);
  EXPECT_EQ(Editor.lines, 5999);
  EXPECT_EQ(Editor.bytes, 77987);
  EXPECT_EQ(Trunc, 0);
  EXPECT_EQ(term_->bells, 0);
  EXPECT_EQ(line_text(&Editor, 5997).size(), 55u);
  EXPECT_EQ(line_text(&Editor, 5998).size(), 53u);

  // The loading reports the cut as the start-up and F1 do: a beep and the warning for 15 s.
  const int64_t before = clock_->now;
  const std::string cut = counting_file(dir_, "cut", 77988, 1);
  destroy_edit(&Editor);
  create_edit(&Editor, &Editor_win);
  EXPECT_EQ(load_file(&Editor, cut), 0);
  EXPECT_EQ(Trunc, 1);
  EXPECT_EQ(Editor.lines, 5999);
  EXPECT_EQ(line_text(&Editor, 5998).size(), 55u);
  EXPECT_EQ(doc_size(&Editor), uint64_t{Max_bytes});
  EXPECT_EQ(term_->bells, 1);
  EXPECT_GE(clock_->now - before, 15000);
  EXPECT_EQ(row_text(Screen, 24),
            "      Warning: File is too large and will not completely display or save.");

  EXPECT_EQ(convert(fits), 1);  // the next conversion starts afresh
  EXPECT_EQ(Trunc, 0);
}

INSTANTIATE_TEST_SUITE_P(BufferSizes, Conversion, testing::Values(size_t{1}, size_t{5}, size_t{16384}));

class Conversion_input : public Conversion {};

TEST_P(Conversion_input, EndlessDeviceStopsAtTheCap) {
  EXPECT_EQ(convert("/dev/zero"), 0);
  EXPECT_EQ(Editor.lines, 5999);
  EXPECT_EQ(Trunc, 1);
}

INSTANTIATE_TEST_SUITE_P(Default, Conversion_input, testing::Values(size_t{16384}));

TEST(Itoh, DigitsAndTheEndOfFileValue) {
  const std::pair<int16_t, const char*> table[] = {{0, "00"},   {10, "0A"},  {127, "7F"},
                                                   {128, "80"}, {255, "FF"}, {End_of_file, "00"}};
  for (auto [v, want] : table) {
    char out[3] = {'x', 'x', 'x'};
    itoh(v, out);
    EXPECT_STREQ(out, want) << v;
  }
}

// The hex part of every line, commas removed, against xxd for the same bytes.
TEST_F(App_test, HexPartAgreesWithXxd) {
  make_windows();
  std::mt19937 rng(1234);
  for (int round = 0; round < 4; ++round) {
    const size_t n = 1 + rng() % 3000;
    std::string data(n, '\0');
    for (auto& ch : data) ch = static_cast<char>(rng() & 0xFF);
    const std::string path = dir_.file("r" + std::to_string(round), whole_for_conversion(data));
    destroy_edit(&Editor);
    create_edit(&Editor, &Editor_win);
    Editor.name = path;
    read_file(&Editor);

    FILE* p = ::popen(("xxd -u -p -c 13 " + path).c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[128];
    int i = 0;
    while (std::fgets(buf, sizeof buf, p)) {
      std::string want = buf;
      want.erase(want.find_last_not_of("\n") + 1);
      want.resize(26, '0');  // the last line padded as the conversion pads it
      ASSERT_LT(i, Editor.lines);
      std::string got(line_text(&Editor, i).c_str(), 38);
      std::erase(got, ',');
      EXPECT_EQ(got, want) << "round " << round << " line " << i;
      ++i;
    }
    ::pclose(p);
    EXPECT_EQ(i, Editor.lines);
  }
}

}  // namespace
}  // namespace bt::test
