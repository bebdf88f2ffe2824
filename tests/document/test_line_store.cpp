// The line blocks of the document: however often they are taken and given back, every new
// block is zero-filled and no two live blocks share a byte.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "document/editor.h"

namespace bt::test {
namespace {

bool all_zero(const Hex_line& l) {
  for (char c : l)
    if (c != '\0') return false;
  return true;
}

void fill(Hex_line& l, int i) {
  for (size_t k = 0; k < l.size(); ++k) l[k] = static_cast<char>((i * 7 + static_cast<int>(k)) | 1);
}

bool holds(const Hex_line& l, int i) {
  for (size_t k = 0; k < l.size(); ++k)
    if (l[k] != static_cast<char>((i * 7 + static_cast<int>(k)) | 1)) return false;
  return true;
}

TEST(LineStore, BlocksAreZeroFilledAndSeparateAcrossReuse) {
  // More blocks than one slab holds, given back in a scattered order and taken again twice.
  constexpr int N = 1500;
  std::vector<std::unique_ptr<Hex_line>> lines;
  for (int round = 0; round < 3; ++round) {
    lines.resize(N);
    for (int i = 0; i < N; ++i) {
      if (lines[static_cast<size_t>(i)]) continue;
      lines[static_cast<size_t>(i)] = alloc_line();
      ASSERT_NE(lines[static_cast<size_t>(i)], nullptr);
      EXPECT_TRUE(all_zero(*lines[static_cast<size_t>(i)])) << "round " << round << " block " << i;
    }
    for (int i = 0; i < N; ++i) fill(*lines[static_cast<size_t>(i)], i);
    for (int i = 0; i < N; ++i)
      ASSERT_TRUE(holds(*lines[static_cast<size_t>(i)], i)) << "block " << i << " overlapped";
    for (int i = round % 2; i < N; i += 3) lines[static_cast<size_t>(i)].reset();
  }
  lines.clear();
  // With every block given back, a new one is still a clean block.
  auto again = alloc_line();
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(all_zero(*again));
}

}  // namespace
}  // namespace bt::test
