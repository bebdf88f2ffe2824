// The printout's page layout, byte for byte as the printer receives it.
#include <gtest/gtest.h>

#include <algorithm>

#include "document/convert.h"
#include "output/print.h"
#include "output/printer_port.h"
#include "tests/output/print_support.h"

namespace bt::test {
namespace {

std::string print_document(Print_env& env) {
  int error = 0;
  ready_printer(&error);
  EXPECT_EQ(error, 0);
  print_hex(&Editor, &Print);
  return env.drain();
}

struct Layout_case {
  const char* what;
  int lines;
  const char* fullname;
  friend void PrintTo(const Layout_case& c, std::ostream* os) { *os << c.what; }
};

class Printout : public ::testing::TestWithParam<Layout_case> {};

TEST_P(Printout, FollowsThePageRules) {
  const Layout_case c = GetParam();
  Print_env env;
  const auto lines = numbered_lines(c.lines);
  Fullname = c.fullname;
  EXPECT_EQ(print_document(env), expected_printout(lines, c.fullname));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, Printout,
    ::testing::Values(Layout_case{"NoLines", 0, "/home/u/none.bin"},
                      Layout_case{"OnePageOf50", 50, "/home/u/fifty.bin"},
                      // 51 lines fill page 1; a page with the header alone follows.
                      Layout_case{"Exactly51", 51, "/home/u/f51.bin"},
                      Layout_case{"ThreePages", 120, "/home/u/f120.bin"},
                      // A file named on the command line heads the pages under the name as typed.
                      Layout_case{"NamedOnTheCommandLine", 120, "doc.bin"},
                      // The welcome document has no file name: the name line holds the margin alone.
                      Layout_case{"WithoutAFileName", 3, ""},
                      // Far more than a 65,536-byte queue: everything arrives.
                      Layout_case{"FullDocument", Max_lines, "/data/big.bin"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(Printout, PageBreaksFallAfterLines51And101) {
  // Independent of the page-rule builder: where the numbers stand in a 120-line printout.
  Print_env env;
  numbered_lines(120);
  const std::string out = print_document(env);
  const auto before = [&](const std::string& a, const std::string& b) { return out.find(a) < out.find(b); };
  EXPECT_TRUE(before("line 51.", "Page: 1\r\n\f"));
  EXPECT_TRUE(before("Page: 1\r\n\f", "line 52#"));
  EXPECT_TRUE(before("line 101.", "Page: 2\r\n\f"));
  EXPECT_TRUE(before("Page: 2\r\n\f", "line 102#"));
  EXPECT_EQ(out.find("Page: 3"), std::string::npos);
  EXPECT_EQ(out.back(), '\f');
  EXPECT_EQ(std::count(out.begin(), out.end(), '\f'), 3);
}

TEST(Printout, EmptyDocumentPrintsTheMarginAlone) {
  // The conversion of an empty file gives one empty hex line.
  Print_env env;
  const std::string empty = env.dir.file("empty.bin", "");
  Editor.name = empty;
  read_file(&Editor);
  ASSERT_EQ(Editor.lines, 1);
  Fullname = empty;
  const std::string m(10, ' ');
  EXPECT_EQ(print_document(env), expected_printout({""}, empty));
  EXPECT_NE(print_document(env).find("\r\n\r\n" + m + "\r\n\f"), std::string::npos);
}

TEST(Printout, ConvertedLinesArePrintedAsTheyStand) {
  Print_env env;
  const std::string f = counting_file(env.dir, "count.bin", 13 * 60 + 5, 1);  // no byte 26 begins a line
  Editor.name = f;
  read_file(&Editor);
  ASSERT_EQ(Editor.lines, 61);
  std::vector<std::string> lines;
  for (int i = 0; i < Editor.lines; ++i) lines.emplace_back(line_text(&Editor, i).c_str());
  Fullname = f;
  const std::string out = print_document(env);
  EXPECT_EQ(out, expected_printout(lines, f));
  EXPECT_NE(out.find("          01,02,03,04,05,06,07,08,09,0A,0B,0C,0D"), std::string::npos);
}

TEST(Printout, RecordWithoutLineStorePrintsNothing) {
  Print_env env;
  int error = 0;
  ready_printer(&error);
  destroy_edit(&Editor);
  Editor.lines = 3;  // a count left standing without the lines behind it
  print_hex(&Editor, &Print);
  EXPECT_EQ(env.drain(), "");
  Editor.lines = 0;
}

}  // namespace
}  // namespace bt::test
