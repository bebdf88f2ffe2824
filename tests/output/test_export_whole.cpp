// The export of a document of a whole file: streamed a run of lines at a time, byte for byte the
// lines as the viewer shows them, trims included, and cut where the file's bytes have gone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "document/convert.h"
#include "document/editor.h"
#include "output/export.h"
#include "tests/support/golden.h"
#include "tests/support/seams/file_faults.h"
#include "tests/support/thread_faults.h"

namespace bt::test {
namespace {

class Export_whole : public App_test {
 protected:
  void load(const std::string& path) {
    Whole = true;
    Whole_block_size = 5;
    Window win;
    win.x1 = 10, win.y1 = 2, win.x2 = 70, win.y2 = 22;
    win.flags = WN_BORDER;
    ASSERT_EQ(create_edit(&Editor, &win), 1);
    Editor.name = path;
    read_file(&Editor);
    Filename = "in.bin";
  }
  // The dump as the lines stand, one line_text at a time.
  std::string expected(int64_t lines) const {
    std::string out;
    for (int64_t i = 0; i < lines; ++i) out += std::string(line_text(&Editor, i).c_str()) + "\r\n";
    return out + "\x1a";
  }
};

TEST_F(Export_whole, LinesAcrossRunsAndTrimsAsTheViewerLeftThem) {
  // Lines of blanks where the runs of the stream meet, and a byte 26 at a line start.
  // Long enough for more runs than are under way at once, so the converters take turns.
  std::string data;
  for (int i = 0; i < 13 * 50000 + 5; ++i) data.push_back(static_cast<char>('A' + i % 26));
  for (const int line : {0, 8191, 8192, 16383, 40000, 49999})
    data.replace(static_cast<size_t>(line) * 13, 13, std::string(13, ' '));
  data[13 * 100] = 26;
  load(dir_.file("in.bin", data));
  for (const int64_t line : {0, 8191, 8192, 16383, 40000, 49999, 50000}) trim_line(&Editor, line);
  std::string message;
  ASSERT_EQ(write_file(&Editor, message), 1);
  const std::string dump = read_bytes(dir_.path + "/in.HEX");
  EXPECT_EQ(dump, expected(Editor.lines));
  EXPECT_NE(dump.find("\r\n20,20,20,20,20,20,20,20,20,20,20,20,20\r\n"), std::string::npos);
  EXPECT_NE(dump.find("\r\n1A,"), std::string::npos) << "the byte 26 did not end the dump";
}

// Where the system has no thread to give, the export goes on with the converters that started,
// or makes every run's text itself.
TEST_F(Export_whole, ConvertersThatCannotStartLeaveTheirShareToTheRest) {
  std::string data;
  for (int i = 0; i < 13 * 50000; ++i) data.push_back(static_cast<char>('a' + i % 23));
  load(dir_.file("in.bin", data));
  for (const int started : {1, 0}) {
    SCOPED_TRACE("converters started: " + std::to_string(started));
    std::string message;
    {
      const Threads_refused refused(started);
      ASSERT_EQ(write_file(&Editor, message), 1);
    }
    EXPECT_EQ(read_bytes(dir_.path + "/in.HEX"), expected(Editor.lines));
  }
}

TEST_F(Export_whole, AFileThatShrankIsSavedAsFarAsItsBytesGo) {
  // Cut inside the first run of lines, and inside a later one of a long document.
  for (const int64_t kept_lines : {int64_t{3}, int64_t{20000}}) {
    SCOPED_TRACE(kept_lines);
    const std::string path = dir_.file("in.bin", std::string(13 * 50000, 'x'));
    load(path);
    ASSERT_EQ(truncate(path.c_str(), 13 * kept_lines + 2), 0);
    std::string message;
    ASSERT_EQ(write_file(&Editor, message), 1);
    EXPECT_EQ(read_bytes(dir_.path + "/in.HEX"), expected(kept_lines + 1))
        << "no empty lines for the bytes that are gone";
    destroy_edit(&Editor);
  }
}

// A write that fails in the middle of a long export stops it there: nothing is saved and an
// earlier NAME.HEX stays as it was.
TEST_F(Export_whole, AWriteThatFailsMidwayKeepsTheEarlierFile) {
  load(dir_.file("in.bin", std::string(13 * 50000, 'y')));
  write_bytes(dir_.path + "/in.HEX", "earlier");
  int writes = 0;
  set_fault([&](Fop op, const std::string&) { return op == Fop::write && ++writes == 3 ? ENOSPC : 0; });
  std::string message;
  EXPECT_EQ(write_file(&Editor, message), 0);
  set_fault(nullptr);
  EXPECT_EQ(writes, 3) << "the export went on writing after the failure";
  EXPECT_EQ(read_bytes(dir_.path + "/in.HEX"), "earlier");
}

}  // namespace
}  // namespace bt::test
