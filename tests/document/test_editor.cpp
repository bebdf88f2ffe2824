// The document record: its geometry from the window and its life cycle.
#include <gtest/gtest.h>

#include "document/convert.h"
#include "document/editor.h"
#include "platform/kit/window.h"
#include "tests/support/alloc/refuse.h"
#include "tests/support/golden.h"

namespace bt::test {
namespace {

TEST(Create_edit, GeometryFollowsTheWindowAndItsBorder) {
  reset_program_state();
  Window w;
  wn_create(10, 2, 70, 22, 1, 1, &w);
  ASSERT_EQ(create_edit(&Editor, &w), 1);
  // The corners lie 60 columns and 20 rows apart. The border takes 2 from each and the column
  // limit is one less again, so 20 - 2 = 18 and 60 - 2 - 1 = 57.
  EXPECT_EQ(Editor.max_row, 18);
  EXPECT_EQ(Editor.max_col, 57);
  EXPECT_EQ(Editor.width, 58);
  EXPECT_EQ(Editor.lines, 0);
  destroy_edit(&Editor);

  wn_create(10, 2, 70, 22, 0, 1, &w);
  ASSERT_EQ(create_edit(&Editor, &w), 1);
  EXPECT_EQ(Editor.max_row, 20);
  EXPECT_EQ(Editor.max_col, 59);
  destroy_edit(&Editor);
}

TEST(Create_edit, RecreatedRecordIsClearedButTruncKeepsItsValue) {
  reset_program_state();
  Window w;
  wn_create(10, 2, 70, 22, 1, 1, &w);
  create_edit(&Editor, &w);
  // These values differ from a fresh record's, so the checks after the next create_edit show what
  // it clears. Trunc is a global outside the record, which is why it survives.
  Editor.name = "x";
  Editor.line = 4;
  Trunc = 1;
  destroy_edit(&Editor);
  destroy_edit(&Editor);  // a destroyed record frees nothing more
  ASSERT_EQ(create_edit(&Editor, &w), 1);
  EXPECT_EQ(Editor.name, "");
  EXPECT_EQ(Editor.line, 0);
  EXPECT_EQ(Editor.lines, 0);
  EXPECT_EQ(Trunc, 1);
  EXPECT_FALSE(doc_loaded(&Editor));
  destroy_edit(&Editor);
}

TEST(Create_edit, NoMemoryForTheBytesReturnsZeroWithTheRecordCleared) {
  reset_program_state();
  Window w;
  wn_create(10, 2, 70, 22, 1, 1, &w);
  {
    // The 0 lets no such allocation through first, so the request for the bytes fails at once.
    Refused_allocations short_memory(Max_bytes, 0);
    EXPECT_EQ(create_edit(&Editor, &w), 0);
  }
  EXPECT_EQ(Editor.max_row, 0);
  EXPECT_EQ(Editor.redraw, 0);
  EXPECT_FALSE(doc_loaded(&Editor));
  reset_program_state();
}

}  // namespace
}  // namespace bt::test
