// F7 and F5 through the program's keys: the pattern's forms, where the search starts, wraps and
// stops, the offsets F5 takes, the messages, and what moves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/find.h"
#include "app/go_to.h"
#include "document/convert.h"
#include "document/editor.h"
#include "platform/kit/keys.h"
#include "platform/kit/message_line.h"
#include "tests/support/golden.h"
#include "tests/support/thread_faults.h"

namespace bt::test {
namespace {

constexpr int Ctrl_u = 21;
constexpr const char* Bad_find = "Find: hex pairs like 4D 5A, or text in double quotes";
constexpr const char* Bad_offset = "Go to: a byte offset like 4096 or 0x1000";

// Thirty bytes, three lines, the last one of four bytes and nine bytes of padding. No byte is 00.
//   0 4D 5A  2 DE AD BE EF  6 "abc"  9 11 22 33  12 CA FE (across the first line's end)
//   14 "café" in UTF-8  19 4D 5A  21 01 02 03 04 05  26 55 66 77 88
const std::string Fixture =
    "\x4D\x5A\xDE\xAD\xBE\xEF"
    "abc\x11\x22\x33\xCA\xFE"
    "caf\xC3\xA9\x4D\x5A\x01\x02\x03\x04\x05\x55\x66\x77\x88";

std::vector<int> typed(const std::string& s) {
  std::vector<int> k;
  for (const char c : s) k.push_back(static_cast<unsigned char>(c));
  return k;
}

std::vector<int> right(int n) { return std::vector<int>(static_cast<size_t>(n), KEY_RIGHT); }
const std::vector<int> To_byte_20 = [] {  // line 1, its eighth byte
  std::vector<int> k = right(21);
  k.insert(k.begin(), KEY_DOWN);
  return k;
}();

// Line and Col as the status row shows them for the cursor on the first digit of a byte.
std::string position(int offset) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "Line:%-5d Col:%-5d", offset / 13 + 1, offset % 13 * 3 + 1);
  return buf;
}

std::string trimmed(std::string s) {
  s.erase(0, s.find_first_not_of(' '));
  return s;
}

struct Case {
  const char* what;
  std::vector<int> before;  // keys that put the cursor where the command starts
  std::string entry;        // typed into the prompt; bytes above 127 are code page 437 keys
  std::string message;
  int at;  // the byte the cursor is on afterwards
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class Command : public App_test {
 protected:
  // Runs the program on the fixture with the keys, the command's key, the entry and Enter.
  void run_command(int command, const Case& c, const std::string& file = "f.bin") {
    const Utf8_locale utf8;  // the messages show a typed pattern as a UTF-8 terminal does
    if (!utf8.ok) GTEST_SKIP() << "no C.UTF-8 locale";
    if (file == "f.bin") dir_.file(file, Fixture);
    std::vector<int> keys = c.before;
    keys.push_back(command);
    keys.push_back(Ctrl_u);  // the previous entry goes, whichever test left it
    for (int k : typed(c.entry)) keys.push_back(k);
    keys.push_back(KEY_ENTER);
    keys.push_back(KEY_ESC);
    ASSERT_EQ(run({file}, keys), 0);
    EXPECT_EQ(term_->exhausted, 0);
    EXPECT_EQ(trimmed(row_text(term_->last, 24)), c.message) << c.what;
    EXPECT_NE(row_text(term_->last, 3).find(position(c.at)), std::string::npos) << c.what << "\n"
                                                                                << row_text(term_->last, 3);
    EXPECT_EQ(term_->last.cur_x, 11 + c.at % 13 * 3) << c.what;
  }
};

std::string found(int n, const char* hex, bool wrapped = false) {
  return "Found at byte offset " + std::to_string(n) + " (0x" + hex + ")" +
         (wrapped ? ", after the end wrapped to the start." : ".");
}

const Case Find_cases[] = {
    {"hex pairs run together", {}, "DEADBEEF", found(2, "2"), 2},
    {"lower case with blanks", {}, "de ad be ef", found(2, "2"), 2},
    {"commas", {}, "DE,AD,BE,EF", found(2, "2"), 2},
    {"blanks and commas mixed, both cases", {}, "de, ad,BE ef", found(2, "2"), 2},
    {"blanks around the pattern", {}, "  dead beef ", found(2, "2"), 2},
    {"a match across a line's end", {}, "CA FE", found(12, "C"), 12},
    {"text", {}, "\"abc\"", found(6, "6"), 6},
    {"text typed with a character above ASCII is searched as UTF-8", {}, "\"caf\x82\"", found(14, "E"), 14},
    {"the match at the cursor is skipped for the next", {}, "4D5A", found(19, "13"), 19},
    {"a match before the cursor is found after wrapping", To_byte_20, "dead beef", found(2, "2", true), 2},
    {"a match only at the cursor is found after wrapping", right(6), "DEADBEEF", found(2, "2", true), 2},
    {"the very last byte", {}, "88", found(29, "1D"), 29},
    {"the padding of the last line is not searched", {}, "88 00", "Not found: 88 00", 0},
    {"no 00 in the file, only in the padding", To_byte_20, "00", "Not found: 00", 20},
    {"a match never runs round the end", {}, "88 4D", "Not found: 88 4D", 0},
    {"text not there", To_byte_20, "\"nope\"", "Not found: \"nope\"", 20},
    // Shown one cell a character, as names are: the test's screen text gives ~ for each.
    {"text above ASCII not there, as typed", {}, "\"\x82\x81\"", "Not found: \"~~\"", 0},
    {"a blank inside a pair", To_byte_20, "4 D5A", Bad_find, 20},
    {"an odd number of digits", {}, "4D5", Bad_find, 0},
    {"a separator before the first pair", {}, ",4D", Bad_find, 0},
    {"a separator after the last pair", {}, "4D,", Bad_find, 0},
    {"not a hex digit", {}, "4D 5G", Bad_find, 0},
    {"no closing quote", {}, "\"abc", Bad_find, 0},
    {"empty text", {}, "\"\"", Bad_find, 0},
    {"text after something else", {}, "x\"abc\"", Bad_find, 0},
    {"an empty pattern", {}, "", Bad_find, 0},
    {"blanks only", {}, "   ", Bad_find, 0},
};

class Find : public Command, public ::testing::WithParamInterface<Case> {};

TEST_P(Find, Case) { run_command(KEY_F7, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Table, Find, ::testing::ValuesIn(Find_cases));

const Case Go_to_cases[] = {
    {"0", To_byte_20, "0", Fkey_line, 0},
    {"the last byte", {}, "29", Fkey_line, 29},
    {"the first byte of the second line", {}, "13", Fkey_line, 13},
    {"0x and upper case", {}, "0x1D", Fkey_line, 29},
    {"0X and lower case", {}, "0X1d", Fkey_line, 29},
    {"leading zeros", {}, "0x000c", Fkey_line, 12},
    {"past the end", To_byte_20, "30", "Offset 30 is past the end (30 bytes).", 20},
    {"past the end in hex, as typed", {}, "0x1e", "Offset 0x1e is past the end (30 bytes).", 0},
    {"larger than any number",
     {},
     "99999999999999999999999",
     "Offset 99999999999999999999999 is past the end (30 bytes).",
     0},
    {"letters", To_byte_20, "abc", Bad_offset, 20},
    {"a sign", {}, "-1", Bad_offset, 0},
    {"0x alone", {}, "0x", Bad_offset, 0},
    {"hex digits without 0x", {}, "1d", Bad_offset, 0},
    {"a blank inside", {}, "1 2", Bad_offset, 0},
    {"an exponent", {}, "1e3", Bad_offset, 0},
    {"nothing", {}, "", Bad_offset, 0},
};

class Go_to : public Command, public ::testing::WithParamInterface<Case> {};

TEST_P(Go_to, Case) { run_command(KEY_F5, GetParam()); }

INSTANTIATE_TEST_SUITE_P(Table, Go_to, ::testing::ValuesIn(Go_to_cases));

class Commands : public Command {};

TEST_F(Commands, EnterRepeatsTheLastEntryAndEscCancels) {
  dir_.file("f.bin", Fixture);
  std::vector<int> keys = {KEY_F7, Ctrl_u};
  for (int k : typed("4D5A")) keys.push_back(k);
  keys.insert(keys.end(), {KEY_ENTER, KEY_F7, KEY_ENTER});  // 19, then round the end to 0
  keys.insert(keys.end(), {KEY_F5, Ctrl_u, '2', '6', KEY_ENTER});
  keys.insert(keys.end(), {KEY_CTRL_HOME, KEY_F5, KEY_ENTER});    // 26 again
  keys.insert(keys.end(), {KEY_F7, '8', '8', KEY_ESC, KEY_ESC});  // cancelled: nothing moves
  run({"f.bin"}, keys);
  EXPECT_EQ(term_->exhausted, 0);
  EXPECT_EQ(trimmed(row_text(term_->last, 24)), Fkey_line);
  EXPECT_NE(row_text(term_->last, 3).find(position(26)), std::string::npos) << row_text(term_->last, 3);
  EXPECT_EQ(term_->last.cur_x, 11);
  EXPECT_EQ(term_->last.cur_y, 6);
}

TEST_F(Commands, RepeatedFindWrapsWithItsMessage) {
  dir_.file("f.bin", Fixture);
  run({"f.bin"}, {KEY_F7, Ctrl_u, '4', 'D', '5', 'A', KEY_ENTER, KEY_F7, KEY_ENTER, KEY_ESC});
  EXPECT_EQ(trimmed(row_text(term_->last, 24)), found(0, "0", true));
  EXPECT_NE(row_text(term_->last, 3).find(position(0)), std::string::npos);
}

TEST_F(Commands, CutDocumentIsSearchedOnlyAsFarAsItHolds) {
  // 5,999 full lines hold 77,987 bytes; the pattern lies after them, in the part that was cut.
  std::string data(77987 + 100, '\x01');
  data.replace(77987 + 10, 4, "\xCA\xFE\xBA\xBE");
  data.replace(77987 - 4, 4, "\xAB\xCD\xEF\x12");
  dir_.file("big.bin", data);
  const Case cases[] = {
      {"after the cut", {}, "CAFEBABE", "Not found: CAFEBABE", 0},
      {"the last byte held", {}, "abcdef12", found(77983, "1309F"), 77983},
      {"go to past what is held", {}, "77987", "Offset 77987 is past the end (77987 bytes).", 0},
  };
  for (const Case& c : cases) {
    reset_program_state();
    term_ = install_headless(&clock_);
    run_command(c.entry.size() == 5 ? KEY_F5 : KEY_F7, c, "big.bin");
  }
}

TEST_F(Commands, MatchesWhereTheSearchsPiecesMeetAreFound) {
  // The search reads the document in pieces; a match may begin at a piece's last byte or run
  // across into the next. Only a document of a whole file is that long; its small cache blocks
  // make every read cross blocks as well.
  make_windows();
  Whole = true;
  Whole_block_size = 7;
  for (const uint64_t at : {Find_chunk - 3, Find_chunk, Find_chunk + 1, Find_chunk + 2}) {
    std::string data(Find_chunk + 4000, '\x01');
    data.replace(at, 4, "\xCA\xFE\xBA\xBE");
    destroy_edit(&Editor);
    load_and_show(dir_.file("big.bin", data));
    const auto hit = find_bytes(&Editor, "\xCA\xFE\xBA\xBE", 0);
    ASSERT_TRUE(hit.has_value()) << at;
    EXPECT_EQ(hit->offset, at);
    EXPECT_FALSE(hit->wrapped);
    const auto again = find_bytes(&Editor, "\xCA\xFE\xBA\xBE", at);
    ASSERT_TRUE(again.has_value()) << at;
    EXPECT_EQ(again->offset, at);
    EXPECT_TRUE(again->wrapped);
  }
}

// A long stretch of a whole file is shared by worker threads a stripe at a time, after the first
// piece, which the calling thread reads: whichever thread finds a match first, the first match in
// the file's order is the one found, at a stripe's edges and across them, and wrapping as ever.
// The threads are set as the test says, so that a machine of one processor shares the stripes
// as well; one thread is the search without them.
struct Threads_kept {
  const int threads = Find_threads;
  ~Threads_kept() { Find_threads = threads; }
};

std::string sparse_with(const Temp_dir& dir, uint64_t size, const std::vector<uint64_t>& at,
                        const std::string& s) {
  const std::string path = dir.file("long.bin", "");
  EXPECT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0);
  FILE* f = std::fopen(path.c_str(), "r+b");
  for (const uint64_t a : at) {
    EXPECT_EQ(fseeko(f, static_cast<off_t>(a), SEEK_SET), 0);
    EXPECT_EQ(std::fwrite(s.data(), 1, s.size(), f), s.size());
  }
  std::fclose(f);
  return path;
}

TEST_F(Commands, ThreadsSharingALongSearchFindTheFirstMatch) {
  make_windows();
  Whole = true;
  const Threads_kept kept;
  const std::string needle = "\xCA\xFE\xBA\xBE";
  constexpr uint64_t Size = 40 << 20, S = Find_stripe;
  // From the cursor on byte 0 the stripes begin after the first piece, at byte 1 + Find_chunk.
  constexpr uint64_t From = 1 + Find_chunk;
  struct Case {
    const char* what;
    std::vector<uint64_t> at;  // where the pattern is written
    uint64_t cursor;
    std::optional<Find_hit> want;
  };
  const Case cases[] = {
      {"at a stripe's first byte", {From + 5 * S}, 0, Find_hit{From + 5 * S, false}},
      {"across two stripes", {From + 5 * S - 2}, 0, Find_hit{From + 5 * S - 2, false}},
      {"across two pieces of a stripe",
       {From + 3 * S + Find_chunk - 1},
       0,
       Find_hit{From + 3 * S + Find_chunk - 1, false}},
      {"the first of matches in many stripes",
       {From + 30 * S + 7, From + 20 * S, From + 2 * S + 900, From + 2 * S + 3},
       0,
       Find_hit{From + 2 * S + 3, false}},
      {"at the last place it can start", {Size - 4}, 0, Find_hit{Size - 4, false}},
      {"only before the cursor: found after wrapping", {3 * S + 11}, 30 * S, Find_hit{3 * S + 11, true}},
      {"nowhere", {}, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    destroy_edit(&Editor);
    load_and_show(sparse_with(dir_, Size, c.at, needle));
    for (const int threads : {1, 3}) {
      SCOPED_TRACE(std::string(c.what) + ", threads " + std::to_string(threads));
      Find_threads = threads;
      const uint64_t shared = Find_shared_searches;
      const auto hit = find_bytes(&Editor, needle, c.cursor);
      EXPECT_EQ(Find_shared_searches > shared, threads > 1);  // the threads did take part
      ASSERT_EQ(hit.has_value(), c.want.has_value());
      if (!hit) continue;
      EXPECT_EQ(hit->offset, c.want->offset);
      EXPECT_EQ(hit->wrapped, c.want->wrapped);
    }
  }
}

// Where the system has no thread to give, the search goes on with the workers that started, or
// alone, and finds the same.
TEST_F(Commands, ASearchWhoseThreadsCannotStartFindsTheSame) {
  make_windows();
  Whole = true;
  const Threads_kept kept;
  const std::string needle = "\xCA\xFE\xBA\xBE";
  constexpr uint64_t Size = 40 << 20, At = 1 + Find_chunk + 9 * Find_stripe + 5;
  load_and_show(sparse_with(dir_, Size, {At + 3 * Find_stripe, At}, needle));
  Find_threads = 3;
  for (const int started : {1, 0}) {
    SCOPED_TRACE("workers started: " + std::to_string(started));
    const Threads_refused refused(started);
    const auto hit = find_bytes(&Editor, needle, 0);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->offset, At);
    EXPECT_FALSE(hit->wrapped);
  }
}

// The file shrank after it was opened: the threads' reads come back short there, and the search
// reads on through the document, as it does on one thread: what is left before the new end is
// searched, the search ends there, and the viewer learns the new size.
TEST_F(Commands, ThreadsSearchingAFileThatShrankEndWhereItEnds) {
  make_windows();
  Whole = true;
  const Threads_kept kept;
  const std::string needle = "\xCA\xFE\xBA\xBE";
  constexpr uint64_t Mib = 1 << 20, New_end = 20 * Mib + 1000, Kept = 20 * Mib + 500;
  struct Case {
    const char* what;
    uint64_t cursor;
    Find_hit want;
  };
  const Case cases[] = {
      {"a match just before the new end", 0, {Kept, false}},
      {"the end comes first, then the start", 25 * Mib, {Kept, true}},
      {"the match past the new end is gone", Kept, {Kept, true}},
  };
  for (const Case& c : cases)
    for (const int threads : {1, 3}) {
      SCOPED_TRACE(std::string(c.what) + ", threads " + std::to_string(threads));
      destroy_edit(&Editor);
      const std::string path = sparse_with(dir_, 40 * Mib, {Kept, 30 * Mib}, needle);
      load_and_show(path);
      ASSERT_EQ(truncate(path.c_str(), New_end), 0);
      Find_threads = threads;
      const uint64_t shared = Find_shared_searches;
      const auto hit = find_bytes(&Editor, needle, c.cursor);
      EXPECT_EQ(Find_shared_searches > shared, threads > 1);
      ASSERT_TRUE(hit.has_value());
      EXPECT_EQ(hit->offset, c.want.offset);
      EXPECT_EQ(hit->wrapped, c.want.wrapped);
      uint64_t now = 0;
      EXPECT_TRUE(Editor.text.whole->changed_size(now));
      EXPECT_EQ(now, New_end);
    }
}

// Both searches: 32 places at a time (where the processor cannot, the other one again) and one
// byte at a time. The choice is put back as it was when the test ends.
struct Each_search {
  const bool wide = Find_wide_compare;
  ~Each_search() { Find_wide_compare = wide; }
  std::vector<bool> kinds() const { return {true, false}; }
};

// The search looks first for the pattern's rarest bytes in the document; where they come thick
// it hands over to a search that compares everywhere. Each haystack here
// is matched against a plain scan: a byte that is rare in the first piece but dense later, a
// pattern whose every byte is common, repeated bytes with the match at the very end.
TEST_F(Commands, FirstMatchWhateverHowOftenThePatternsBytesOccur) {
  make_windows();
  Whole = true;
  struct Case {
    const char* what;
    std::string data, needle;
  };
  std::string rare_then_dense(Find_chunk, 'x');
  for (size_t i = Find_chunk / 2; i < rare_then_dense.size(); i += 2) rare_then_dense[i] = 'Q';
  rare_then_dense += std::string(5000, 'Q') + "xQxQZQ";
  std::string two_letters;
  for (size_t i = 0; i < Find_chunk + 3000; ++i) two_letters.push_back((i * 7 + i / 3) % 5 < 2 ? 'A' : 'B');
  // The two rarest bytes side by side everywhere, the rest of the pattern only at the end.
  std::string pair_everywhere;
  for (size_t i = 0; i < Find_chunk / 4; ++i) pair_everywhere += "QZab";
  pair_everywhere += "QZcd";
  const Case cases[] = {
      {"rare byte grows dense", rare_then_dense, "QxQZ"},
      {"the two rarest bytes often together", pair_everywhere, "QZcd"},
      {"every byte common", two_letters, "ABBABBABAAABBBAB"},
      {"repeated bytes, match at the end", std::string(Find_chunk + 100, 'A') + "B",
       std::string(20, 'A') + "B"},
      {"repeated bytes, no match", std::string(Find_chunk + 100, 'A'), std::string(20, 'A') + "B"},
  };
  const Each_search each;
  for (const Case& c : cases) {
    destroy_edit(&Editor);
    load_and_show(dir_.file("big.bin", c.data));
    for (const bool wide : each.kinds()) {
      SCOPED_TRACE(std::string(c.what) + (wide ? ", 32 at a time" : ", byte by byte"));
      Find_wide_compare = wide;
      const size_t want = c.data.find(c.needle, 1);
      const auto hit = find_bytes(&Editor, c.needle, 0);
      if (want == std::string::npos) {
        const size_t at0 = c.data.find(c.needle);
        ASSERT_EQ(hit.has_value(), at0 != std::string::npos);
        continue;
      }
      ASSERT_TRUE(hit.has_value());
      EXPECT_EQ(hit->offset, want);
    }
  }
}

// The search compares 32 places at once and the places past the last whole group one by one: a
// match is found at every place of a group and of the tail, and across the end of a piece, for
// patterns of one byte up to longer than a group.
TEST_F(Commands, MatchAtEveryPlaceOfTheComparedGroups) {
  make_windows();
  Whole = true;
  const Each_search each;
  for (const size_t m : {size_t{1}, size_t{2}, size_t{5}, size_t{40}}) {
    const std::string needle = std::string(m - 1, '\x07') + "\xE9";
    for (size_t size : {size_t{1500}, size_t{Find_chunk + 70}}) {
      destroy_edit(&Editor);
      std::string data(size, '\x07');
      for (size_t i = 40; i < size; i += 41) data[i] = '\xE9';
      load_and_show(dir_.file("big.bin", data));
      // From every cursor (in the long document, those round the end of the first piece and in
      // the tail), so that the match falls on every place of a group in turn.
      for (const bool wide : each.kinds()) {
        Find_wide_compare = wide;
        for (size_t at = size < Find_chunk ? 0 : Find_chunk - 300; at < size; ++at) {
          const size_t after = data.find(needle, at + 1);
          const auto hit = find_bytes(&Editor, needle, at);
          ASSERT_TRUE(hit.has_value()) << "m " << m << " size " << size << " from " << at << " wide " << wide;
          EXPECT_EQ(hit->offset, after == std::string::npos ? data.find(needle) : after)
              << "m " << m << " size " << size << " from " << at << " wide " << wide;
        }
      }
    }
  }
}

TEST_F(Commands, EmptyDocumentHasNothingToFindOrGoTo) {
  run({}, {KEY_F7, Ctrl_u, '0', '0', KEY_ENTER, KEY_ESC});
  EXPECT_EQ(trimmed(row_text(term_->last, 24)), "Not found: 00");
  reset_program_state();
  term_ = install_headless(&clock_);
  run({}, {KEY_F5, Ctrl_u, '0', KEY_ENTER, KEY_ESC});
  EXPECT_EQ(trimmed(row_text(term_->last, 24)), "Offset 0 is past the end (0 bytes).");
}

}  // namespace
TEST(Messages, FitTheLineAndKeepTheirOwnWords) {
  const std::string long_typed(200, '7');
  const struct {
    std::string got, start, end;
  } cases[] = {
      {found_message(999999999, true), "Found at byte offset 999999999 (0x3B9AC9FF)",
       ", after the end wrapped to the start."},
      {found_message(1000000000, true), "Found at byte offset 1000000000 (0x3B9ACA00)",
       ", wrapped to the start."},
      {found_message(UINT64_MAX, true), "Found at byte offset 18446744073709551615",
       ", after the end wrapped to the start."},
      {found_message(UINT64_MAX, false), "Found at byte offset 18446744073709551615 (0xFFFFFFFFFFFFFFFF)",
       "."},
      {past_end_message(long_typed, 123), "Offset 777", "... is past the end (123 bytes)."},
      {past_end_message(" 0x10 ", 4), "Offset 0x10", " is past the end (4 bytes)."},
  };
  for (const auto& c : cases) {
    EXPECT_LE(c.got.size(), Msg_cols) << c.got;
    EXPECT_EQ(c.got.substr(0, c.start.size()), c.start) << c.got;
    ASSERT_GE(c.got.size(), c.end.size());
    EXPECT_EQ(c.got.substr(c.got.size() - c.end.size()), c.end) << c.got;
  }
}

}  // namespace bt::test
