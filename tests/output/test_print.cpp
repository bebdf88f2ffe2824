// The printout's page layout, byte for byte as the printer receives it.
#include <gtest/gtest.h>

#include <algorithm>

#include "document/convert.h"
#include "output/print.h"
#include "output/printer_port.h"
#include "platform/files/file_names.h"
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

namespace bt::test {
namespace {

TEST(Printout_text, DumpBytesBecomeTheirGlyphsInUtf8) {
  struct Case {
    std::string bytes, text;
  } cases[] = {
      {"41,42  AB\r\n\f", "41,42  AB\r\n\f"},     // ASCII, CR, LF and form feed as they are
      {"\xB0\xB1\xDB", "\u2591\u2592\u2588"},     // shades and block
      {"\x80\xE1\xFF", "\u00C7\u00DF\u00A0"},     // letters, the last byte a no-break space
      {"\x7F", "\u2302"},                         // DEL is the house
      {"\x01\x1A", "\u263A\u2192"},               // control bytes other than CR, LF, FF
      {"\xC3\xA9", "\u251C\u2310"},               // bytes that look like UTF-8 are bytes still
  };
  for (const auto& c : cases) EXPECT_EQ(text_line(c.bytes), c.text) << c.bytes;
  // Every byte gives valid UTF-8 of one character.
  for (int b = 0; b < 256; ++b) {
    const std::string t = text_line(std::string(1, static_cast<char>(b)));
    EXPECT_EQ(chars_between(t, 0, t.size()), 1u) << b;
    // Only ASCII stays one byte (NUL, which no line holds, is a blank).
    EXPECT_EQ(t.size() == 1, (b >= 32 && b <= 126) || b == '\r' || b == '\n' || b == '\f' || b == 0) << b;
  }
}

TEST(Printout_text, HeaderNameIsValidUtf8AndFitsItsLine) {
  const std::string long_name = "/home/u/" + std::string(60, 'd') + "/data.bin";
  struct Case {
    const char* what;
    std::string name, text;
  } cases[] = {
      {"plain", "/home/u/doc.bin", "/home/u/doc.bin"},
      {"valid UTF-8 stays", "/home/u/caf\xC3\xA9.bin", "/home/u/caf\xC3\xA9.bin"},
      {"other high bytes are glyphs", "/tmp/\xE9t\xE9", "/tmp/\u0398t\u0398"},
      {"a lone continuation byte", "/tmp/a\x80", "/tmp/a\u00C7"},
      {"control bytes", "/tmp/a\tb\x1B", "/tmp/a?b?"},
      {"DEL", "/tmp/\x7F", "/tmp/\u2302"},
      {"too long keeps its end", long_name, "..." + long_name.substr(long_name.size() - 53)},
      {"exactly 56 columns", "/" + std::string(55, 'n'), "/" + std::string(55, 'n')},
      {"57 columns", "/" + std::string(56, 'n'), "..." + std::string(53, 'n')},
      {"cut between characters", "/" + std::string(60, '\xB0'), "..." + text_line(std::string(53, '\xB0'))},
  };
  for (const auto& c : cases) {
    const std::string t = text_name(c.name);
    EXPECT_EQ(t, c.text) << c.what;
    EXPECT_LE(10 + chars_between(t, 0, t.size()), size_t{Page_columns}) << c.what;
  }
}

TEST(Printout_text, JobMessagesFitTheLine) {
  struct Case {
    Job_report report;
    std::string message;
  } cases[] = {
      {{Job_end::done, ""}, "Printing done. F1 Opens. F2 Saves. F3 Prints. ESC Quits."},
      {{Job_end::failed, "The printer caught fire."},
       "Printing failed: The printer caught fire.  F3 Prints. ESC Quits."},
      {{Job_end::held, "paused"}, "Printing held: paused  ESC Quits."},
      {{Job_end::failed, std::string(100, 'r')}, "Printing failed: " + std::string(40, 'r') + "  F3 Prints. ESC Quits."},
      {{Job_end::held, std::string(100, 'r')}, "Printing held: " + std::string(53, 'r') + "  ESC Quits."},
      // The service's words as the screen shows them: control bytes never reach the terminal.
      {{Job_end::failed, "caf\xC3\xA9\x1B[2J"}, "Printing failed: caf\x82?[2J  F3 Prints. ESC Quits."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(job_message(c.report), c.message);
    EXPECT_LE(job_message(c.report).size(), 80u);
  }
}

}  // namespace
}  // namespace bt::test
