// The line store: lines made from the document's bytes, the trims the viewer leaves on them, and
// the runs in which the trimmed lines are remembered.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "document/editor.h"

namespace bt::test {
namespace {

// The runs a set of lines falls into: the number the store should hold.
size_t runs_of(const std::set<int64_t>& lines) {
  size_t runs = 0;
  for (int64_t l : lines)
    if (!lines.count(l - 1)) ++runs;
  return runs;
}

TEST(TrimSet, HoldsExactlyTheLinesInsertedInFewestRuns) {
  constexpr int64_t Far = int64_t{1} << 40;  // a line of a file far larger than memory
  const std::vector<std::vector<int64_t>> orders = {
      {0, 1, 2},               // a walk down
      {9, 8, 7, 6},            // a walk up
      {5, 3, 4},               // a line that joins two runs
      {1, 3, 5, 1, 3},         // gaps and repeats
      {0, 18, 36, 17, 35, 1},  // pages, then the lines next to them
      {Far, Far - 1, Far + 1, 2},
  };
  for (const auto& order : orders) {
    Trim_set s;
    std::set<int64_t> want;
    for (int64_t l : order) {
      ASSERT_TRUE(s.insert(l));
      want.insert(l);
    }
    for (int64_t l : want)
      for (int64_t probe = l - 2; probe <= l + 2; ++probe)
        EXPECT_EQ(s.contains(probe), want.count(probe) == 1) << "line " << probe;
    EXPECT_EQ(s.runs(), runs_of(want));
  }
  // Many random lines against the same model.
  std::mt19937 rng(99);
  Trim_set s;
  std::set<int64_t> want;
  for (int i = 0; i < 3000; ++i) {
    const int64_t l = rng() % 2000;
    s.insert(l);
    want.insert(l);
  }
  for (int64_t l = -1; l <= 2001; ++l) ASSERT_EQ(s.contains(l), want.count(l) == 1) << "line " << l;
  EXPECT_EQ(s.runs(), runs_of(want));
  s.clear();
  EXPECT_FALSE(s.contains(0));
}

class Store : public testing::Test {
 protected:
  // A document of the given bytes as the conversion leaves it.
  void hold(const std::string& bytes, bool cut = false) {
    e.text.bytes.assign(bytes.begin(), bytes.end());
    e.text.cut = cut;
    e.text.trimmed.clear();
    e.lines = static_cast<int16_t>((bytes.size() + 12) / 13);
  }
  std::string text(int64_t i) const { return line_text(&e, i).c_str(); }
  Editor_rec e;
};

TEST_F(Store, TrimTakesTheBlanksOfThatLineOnly) {
  hold("ABCDEFGHIJK  " + std::string(13, ' ') + "xyz");
  const std::string first = "41,42,43,44,45,46,47,48,49,4A,4B,20,20  ABCDEFGHIJK";
  EXPECT_EQ(text(0), first + "    ");
  trim_line(&e, 1);
  EXPECT_EQ(text(0), first + "    ") << "a trim of the next line leaves this one";
  EXPECT_EQ(text(1), "20,20,20,20,20,20,20,20,20,20,20,20,20");
  trim_line(&e, 0);
  trim_line(&e, 0);
  EXPECT_EQ(text(0), first);
  EXPECT_EQ(text(2), "78,79,7A,00,00,00,00,00,00,00,00,00,00  xyz..........");
}

TEST_F(Store, LastLineKeepsItsBlanksOnlyWhenTheFileWasCut) {
  for (const bool cut : {false, true}) {
    hold(std::string(26, 'a'), cut);
    EXPECT_EQ(line_text(&e, 0).size(), 55u);
    EXPECT_EQ(line_text(&e, 1).size(), cut ? 55u : 53u);
    trim_line(&e, 1);
    EXPECT_EQ(line_text(&e, 1).size(), 53u);
  }
}

TEST_F(Store, LinesOutsideTheBytesAreEmptyAndEveryTextIsZeroFilled) {
  hold("0123456789abcd");
  for (const int64_t i : {int64_t{-1}, int64_t{2}, int64_t{1} << 40}) {
    const Line_text t = line_text(&e, i);
    for (char c : t.chars) ASSERT_EQ(c, '\0') << "line " << i;
  }
  trim_line(&e, 0);
  const Line_text t = line_text(&e, 0);
  for (size_t k = t.size(); k < t.chars.size(); ++k) EXPECT_EQ(t[k], '\0') << k;
}

TEST_F(Store, ReadsGiveTheFileBytesWithoutPadding) {
  hold("0123456789abcd");
  EXPECT_EQ(doc_size(&e), 14u);
  uint8_t buf[20] = {};
  EXPECT_EQ(doc_read(&e, 10, buf, sizeof buf), 4u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), "abcd");
  EXPECT_EQ(doc_read(&e, 14, buf, 1), 0u);
  EXPECT_EQ(doc_read(&e, uint64_t{1} << 40, buf, 1), 0u);
}

TEST_F(Store, LoadedOnlyWhileTheLineCountMatchesTheBytes) {
  hold(std::string(27, 'x'));
  EXPECT_TRUE(doc_loaded(&e));
  e.lines = 4;
  EXPECT_FALSE(doc_loaded(&e));
  doc_make_empty(&e);
  EXPECT_TRUE(doc_loaded(&e));
  EXPECT_EQ(text(0), "");
  EXPECT_EQ(e.bytes, 0);
  destroy_edit(&e);
  e.lines = 3;  // a count left standing on a destroyed record
  EXPECT_FALSE(doc_loaded(&e));
}

}  // namespace
}  // namespace bt::test
