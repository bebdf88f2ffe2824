// The printout's page layout, byte for byte as the printer receives it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>

#include "document/convert.h"
#include "output/print.h"
#include "output/printer_port.h"
#include "output/printout.h"
#include "platform/files/block_file.h"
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

// All a printout's source gives, pulled as the spooler pulls it.
std::string pull(Print_source& src) {
  std::string out, part;
  while (src.more(part)) {
    EXPECT_FALSE(part.empty()) << "every part holds a byte";
    out += part;
    part.clear();
  }
  EXPECT_FALSE(src.more(part));
  return out;
}

TEST(Printout, PageCountIsTheFormFeedsTheLayoutMakes) {
  Print_env env;
  for (const int n : {0, 1, 50, 51, 52, 100, 101, 102, 151, 152, 250}) {
    numbered_lines(n);
    const std::string out = pull(*make_printout(printout_doc(&Editor), "n", false));
    EXPECT_EQ(printout_pages(n), std::count(out.begin(), out.end(), '\f')) << n;
  }
  // The most lines printed without a question, the first asked about, and a 4 GiB file.
  EXPECT_EQ(printout_pages(6000), 120);
  EXPECT_EQ(printout_pages(6001), 121);
  EXPECT_EQ(printout_pages(int64_t{330382100}), 6607642);
}

// T at a device error makes the printout again for a new job: the same bytes from the start.
TEST(Printout, RewoundPrintoutIsMadeAgainTheSame) {
  Print_env env;
  numbered_lines(120);
  auto src = make_printout(printout_doc(&Editor), "/r.bin", false);
  const std::string first = pull(*src);
  ASSERT_TRUE(src->rewind());
  EXPECT_EQ(pull(*src), first);
  EXPECT_EQ(first, expected_printout(document_lines(), "/r.bin"));
}

// A converted document with the viewer's trims and a cut last line: the printout takes every
// line as line_text makes it, whether the bytes come from a copy or from the file itself.
TEST(Printout, LinesAsTheyStoodWithTrimsAndCut) {
  Print_env env;
  const std::string f = counting_file(env.dir, "big.bin", Max_bytes + 40, 1);
  Editor.name = f;
  read_file(&Editor);
  ASSERT_TRUE(Editor.text.cut);
  for (const int64_t i : {0, 1, 2, 50, 51, Max_lines - 2}) trim_line(&Editor, i);
  const std::vector<std::string> lines = document_lines();
  ASSERT_EQ(lines.back().back(), ' ') << "the cut last line keeps its blanks";
  ASSERT_NE(lines[51].back(), ' ');
  const std::string expected = expected_printout(lines, "/n.bin");

  EXPECT_EQ(pull(*make_printout(printout_doc(&Editor), "/n.bin", false)), expected);
  Printout_doc from_file = printout_doc(&Editor);
  from_file.bytes = file_bytes(::open(f.c_str(), O_RDONLY | O_CLOEXEC));
  EXPECT_EQ(pull(*make_printout(std::move(from_file), "/n.bin", false)), expected);

  // The text form: each line's glyphs in UTF-8, the name as text_name gave it.
  std::vector<std::string> text;
  for (const auto& l : lines) text.push_back(text_line(l));
  const std::string name = text_name("/caf\xE9.bin");
  EXPECT_EQ(pull(*make_printout(printout_doc(&Editor), name, true)), expected_printout(text, name));
}

// The printout reads its file through its own descriptor: the file removed, or another put in
// its place, after F3 prints as it was; one that shrank ends the printout after what is left.
TEST(Printout, FileReadThroughItsOwnDescriptor) {
  Print_env env;
  const std::string f = counting_file(env.dir, "doc.bin", 13 * 120, 1);
  Editor.name = f;
  read_file(&Editor);
  const std::vector<std::string> lines = document_lines();
  const std::string bytes = read_bytes(f);
  // What is left of a file cut to 10 lines and 5 bytes: the short line without its blanks.
  std::vector<std::string> kept(lines.begin(), lines.begin() + 10);
  kept.emplace_back(make_hex_line(reinterpret_cast<const uint8_t*>(bytes.data()) + 130, 5, false).c_str());
  struct Case {
    const char* what;
    std::function<void(const std::string&)> change;
    std::vector<std::string> printed;
  } cases[] = {
      {"removed", [](const std::string& p) { ASSERT_EQ(::unlink(p.c_str()), 0); }, lines},
      {"replaced",
       [&](const std::string& p) {
         const std::string other = env.dir.file("other.bin", std::string(bytes.size(), 'x'));
         ASSERT_EQ(::rename(other.c_str(), p.c_str()), 0);
       },
       lines},
      {"shrank", [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), 13 * 10 + 5), 0); }, kept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string copy = env.dir.file("copy.bin", bytes);
    Printout_doc d = printout_doc(&Editor);
    d.bytes = file_bytes(::open(copy.c_str(), O_RDONLY | O_CLOEXEC));
    auto src = make_printout(std::move(d), f, false);
    c.change(copy);
    EXPECT_EQ(pull(*src), expected_printout(c.printed, f));
  }
}

// A document of a whole file hands the printout a descriptor of its own: the file read in place,
// or the file that keeps a pipe's bytes, never a copy of them. Another file opened after F3
// changes nothing printed.
TEST(Printout, WholeDocumentPrintsThroughItsOwnDescriptor) {
  for (const bool pipe_input : {false, true}) {
    SCOPED_TRACE(pipe_input ? "a pipe" : "a file");
    Print_env env;
    const std::string bytes = read_bytes(counting_file(env.dir, "w.bin", 13 * 6000 + 7, 1));
    Whole = true;
    Whole_block_size = 13;  // every read crosses blocks
    Editor.name = env.dir.file("w2.bin", bytes);
    const int saved_stdin = ::dup(STDIN_FILENO);
    if (pipe_input) {  // standard input is a pipe that holds all the bytes and then ends
      int fds[2];
      ASSERT_EQ(::pipe(fds), 0);
      ASSERT_GE(::fcntl(fds[1], F_SETPIPE_SZ, 1 << 20), static_cast<int>(bytes.size()));
      ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
      ::close(fds[1]);
      ::dup2(fds[0], STDIN_FILENO);
      ::close(fds[0]);
      Editor.name = Stdin_name;
      EXPECT_EQ(read_file(&Editor), 1);
      doc_need(&Editor, UINT64_MAX);
    } else {
      ASSERT_EQ(read_file(&Editor), 1);
    }
    ::dup2(saved_stdin, STDIN_FILENO);
    ::close(saved_stdin);
    ASSERT_EQ(doc_size(&Editor), bytes.size());
    trim_line(&Editor, 3);
    const std::vector<std::string> lines = document_lines();
    ASSERT_EQ(lines.size(), 6001u) << "past the line limit of a document held in memory";
    Printout_doc d = printout_doc(&Editor);
    auto src = make_printout(std::move(d), "/w.bin", false);
    destroy_edit(&Editor);  // F1 gives the document up
    Editor.text.whole.reset();
    std::vector<std::string> printed = lines;
    if (!pipe_input) {
      // The file as it is printed, read through the descriptor, not a copy taken at F3.
      std::string changed = bytes.substr(0, 13);
      changed[0] = '\xAB';
      const int fd = ::open(Editor.name.c_str(), O_WRONLY);
      ASSERT_EQ(::pwrite(fd, changed.data(), 1, 0), 1);
      ::close(fd);
      printed[0] = make_hex_line(reinterpret_cast<const uint8_t*>(changed.data()), 13, true).c_str();
    }
    EXPECT_EQ(pull(*src), expected_printout(printed, "/w.bin"));
  }
}

off_t size_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// A long printout through a small window: the spool file never holds more than the window, yet
// fills it, and the printer gets the printout byte for byte.
TEST(Printout, SpoolFileStaysWithinTheWindow) {
  for (const int32_t window : {4096, 1000}) {
    SCOPED_TRACE(window);
    Print_env env;
    const auto lines = numbered_lines(Max_lines);
    Fullname = "/data/big.bin";
    Print_stat = 1;
    scan_ports();
    ASSERT_EQ(init_printer("LPT1", Spool_file, window, window, &Print), 1);
    print_hex(&Editor, &Print);
    off_t most = 0;
    int calls = 0;
    while (print_in_bkgrnd()) {
      most = std::max(most, size_of(Spool_file));
      ++calls;
    }
    EXPECT_EQ(most, window);
    EXPECT_TRUE(exists(Spool_file));
    const std::string expected = expected_printout(lines, Fullname);
    EXPECT_GT(expected.size(), 100u * static_cast<size_t>(window));
    EXPECT_EQ(read_bytes(env.printer), expected);
    EXPECT_GE(calls, static_cast<int>(expected.size() / Spool_piece));
  }
}

}  // namespace
}  // namespace bt::test

namespace bt::test {
namespace {

TEST(Printout_text, DumpBytesBecomeTheirGlyphsInUtf8) {
  struct Case {
    std::string bytes, text;
  } cases[] = {
      {"41,42  AB\r\n\f", "41,42  AB\r\n\f"},  // ASCII, CR, LF and form feed as they are
      {"\xB0\xB1\xDB", "\u2591\u2592\u2588"},  // shades and block
      {"\x80\xE1\xFF", "\u00C7\u00DF\u00A0"},  // letters, the last byte a no-break space
      {"\x7F", "\u2302"},                      // DEL is the house
      {"\x01\x1A", "\u263A\u2192"},            // control bytes other than CR, LF, FF
      {"\xC3\xA9", "\u251C\u2310"},            // bytes that look like UTF-8 are bytes still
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

// For a printer that takes the exact bytes, the header's name is code page 437 like the dump.
TEST(Printout_text, RawHeaderNameIsCodePage437) {
  struct Case {
    std::string name, bytes;
  } cases[] = {
      {"/home/u/Gr\xC3\xBC\xC3\x9F"
       "e.bin",
       "/home/u/Gr\x81\xE1"
       "e.bin"},                                             // letters it has
      {"/tmp/\xE2\x82\xAC\xE4\xB8\xAD.bin", "/tmp/??.bin"},  // the euro and a CJK letter
      {"/tmp/\xE9t\xE9", "/tmp/\xE9t\xE9"},                  // bytes that are no UTF-8 stay
      {"/tmp/a\tb", "/tmp/a?b"},
  };
  for (const auto& c : cases) EXPECT_EQ(cp437_name(c.name), c.bytes) << c.name;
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
      {{Job_end::failed, std::string(100, 'r')},
       "Printing failed: " + std::string(40, 'r') + "  F3 Prints. ESC Quits."},
      {{Job_end::held, std::string(100, 'r')}, "Printing held: " + std::string(53, 'r') + "  ESC Quits."},
      // The service's words as the screen shows them: control bytes never reach the terminal.
      {{Job_end::failed, "caf\xC3\xA9\x1B[2J"}, "Printing failed: caf\xC3\xA9?[2J  F3 Prints. ESC Quits."},
      // A job cut off and cancelled: the reason keeps its room, the keys' hint gives way.
      {{Job_end::failed, "the print service does not answer", true},
       "Printing failed: the print service does not answer; nothing was printed"},
      {{Job_end::failed, "canceled", true},
       "Printing failed: canceled; nothing was printed  F3 Prints. ESC Quits."},
      {{Job_end::failed, std::string(100, 'r'), true},
       "Printing failed: " + std::string(42, 'r') + "; nothing was printed"},
      {{Job_end::unknown, "", false, 42},
       "Printing: the print service does not answer; job 42 may still print"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(job_message(c.report), c.message);
    EXPECT_LE(text_cells(job_message(c.report)), 80u);
  }
}

TEST(Printout_text, JobMessagesCutWideWordsByCells) {
  const Utf8_locale utf8;
  std::string wide;
  for (int i = 0; i < 30; ++i) wide += "\u65E5";  // two cells each
  const std::string m = job_message({Job_end::failed, wide});
  EXPECT_EQ(text_cells(m), 80u) << m;
  EXPECT_EQ(m.substr(0, 17), "Printing failed: ");
  EXPECT_EQ(m.substr(m.size() - 23), "  F3 Prints. ESC Quits.") << "the message's own words stay";
}

}  // namespace
}  // namespace bt::test
