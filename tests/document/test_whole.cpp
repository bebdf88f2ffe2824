// The document of a whole file: every byte through a cache of small blocks, no line limit and no
// end at a byte 26, the size changing under it, and input that cannot seek kept as it is read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "document/convert.h"
#include "document/editor.h"
#include "platform/files/block_file.h"
#include "tests/support/devices.h"
#include "tests/support/golden.h"

namespace bt::test {
namespace {

// The lines a whole file of these bytes shows: 13 bytes a line, the last one padded, every line
// but the last with its two trailing blanks.
std::vector<std::string> model_lines(const std::string& data) {
  // An empty file still shows one line, and the loop below would give none.
  if (data.empty()) return {""};
  std::vector<std::string> out;
  // With 14 bytes the first pass takes 13 and, as 13 < 14, keeps the blanks; the second takes 1
  // and drops them. With exactly 13 bytes the only line is also the last, so it has no blanks.
  for (size_t at = 0; at < data.size(); at += 13) {
    const size_t n = std::min<size_t>(13, data.size() - at);
    out.emplace_back(
        make_hex_line(reinterpret_cast<const uint8_t*>(data.data() + at), n, at + 13 < data.size()).c_str());
  }
  return out;
}

// Bytes 0, 1, 2, ... with a byte 26 at line starts, which a whole file does not stop at.
std::string sample(size_t n) {
  std::string s;
  // The values repeat every 251 bytes, which is no multiple of 13 or of the block sizes used here,
  // so a line or block fetched from the wrong place rarely looks right.
  for (size_t i = 0; i < n; ++i) s.push_back(static_cast<char>(i % 251));
  for (size_t at = 13; at < n; at += 13 * 5) s[at] = 26;
  return s;
}

class Whole_doc : public App_test {
 protected:
  // Loads path as a whole document through blocks of the given size. The two globals are set
  // before the record is made and read, and the name goes in after create_edit because that call
  // clears it. A failed ASSERT here leaves only this helper, not the calling test.
  void load(const std::string& path, size_t block) {
    Whole = true;
    Whole_block_size = block;
    Window win;
    win.x1 = 10, win.y1 = 2, win.x2 = 70, win.y2 = 22;
    win.flags = WN_BORDER;
    destroy_edit(&Editor);
    ASSERT_EQ(create_edit(&Editor, &win), 1);
    Editor.name = path;
    EXPECT_EQ(read_file(&Editor), 1);
  }
};

TEST_F(Whole_doc, EveryLineAndByteAsTheFileHoldsThemWhateverTheBlockSize) {
  // Sizes around line and block edges, and one past the 5,999 lines a document otherwise holds.
  const size_t sizes[] = {0, 1, 12, 13, 14, 26, 27, 100, 5999 * 13 + 1};
  // Block 1 splits every line, 5 and 7 drift against the 13-byte lines, 13 matches them, and the
  // larger ones hold several lines each.
  const size_t blocks[] = {1, 5, 7, 13, 64, 4096};
  for (const size_t size : sizes) {
    const std::string data = sample(size);
    const std::string path = dir_.file("in.bin", data);
    const std::vector<std::string> want = model_lines(data);
    for (const size_t block : blocks) {
      SCOPED_TRACE("size " + std::to_string(size) + ", block " + std::to_string(block));
      load(path, block);
      EXPECT_EQ(Editor.lines, static_cast<int64_t>(want.size()));
      // The count is not rounded up to full lines: 14 bytes give 14 here, not 26.
      EXPECT_EQ(Editor.bytes, static_cast<int64_t>(size)) << "the bytes count is the file's size";
      EXPECT_EQ(Trunc, 0);
      EXPECT_TRUE(doc_loaded(&Editor));
      ASSERT_EQ(doc_size(&Editor), size);
      // Every line for small files; for the long one, lines near the start, edges and the end.
      for (size_t i = 0; i < want.size();
           i += (want.size() > 200 && i > 100 && i + 100 < want.size()) ? 97 : 1)
        ASSERT_EQ(line_text(&Editor, static_cast<int64_t>(i)).c_str(), want[i]) << "line " << i;
      EXPECT_STREQ(line_text(&Editor, static_cast<int64_t>(want.size())).c_str(), "") << "past the last line";
      // Reads of every length up to a few blocks, from offsets across the file and past its end.
      std::vector<uint8_t> buf(3 * block + 40);
      // The last byte's offset is guarded for size 0, where size - 1 would wrap round to a huge
      // number.
      for (const uint64_t off : {uint64_t{0}, uint64_t{1}, uint64_t{block - 1}, uint64_t{size / 2},
                                 uint64_t{size ? size - 1 : 0}, uint64_t{size}, uint64_t{size + 5}}) {
        // A read of block + 1 bytes has to cross a block edge wherever it starts, and the full
        // buffer spans at least three blocks.
        for (const size_t n : {size_t{1}, block, block + 1, buf.size()}) {
          const size_t got = doc_read(&Editor, off, buf.data(), n);
          // The offset is compared first because size - off is unsigned and would wrap past the
          // end.
          const size_t expect = off >= size ? 0 : std::min<size_t>(n, size - off);
          ASSERT_EQ(got, expect) << "off " << off << " n " << n;
          // substr throws for an offset beyond the string, so such offsets are replaced by 0; got
          // is 0 there and both sides are empty.
          ASSERT_EQ(std::string(buf.begin(), buf.begin() + static_cast<long>(got)),
                    data.substr(off < size ? off : 0, got));
        }
      }
    }
  }
}

TEST_F(Whole_doc, TrimsAreRememberedPerLineAndDoNotLeakToOtherLines) {
  std::string data = sample(13 * 40);
  for (int i = 0; i < 13; ++i) data[13 * 7 + static_cast<size_t>(i)] = ' ';
  load(dir_.file("in.bin", data), 5);
  trim_line(&Editor, 7);
  EXPECT_STREQ(line_text(&Editor, 7).c_str(), "20,20,20,20,20,20,20,20,20,20,20,20,20");
  EXPECT_EQ(line_text(&Editor, 6).size(), 55u);
  EXPECT_EQ(line_text(&Editor, 8).size(), 55u);
  for (int64_t l = 0; l < 40; ++l) trim_line(&Editor, l);
  EXPECT_EQ(Editor.text.trimmed.runs(), 1u) << "a walk over every line leaves one run";
}

TEST_F(Whole_doc, AFileThatShrinksOrGrowsWhileShownIsReadAsFarAsItGoes) {
  const std::string data = sample(200);
  const std::string path = dir_.file("in.bin", data);
  load(path, 7);
  uint64_t now = 0;
  EXPECT_FALSE(Editor.text.whole->changed_size(now));
  ASSERT_EQ(truncate(path.c_str(), 40), 0);
  EXPECT_EQ(Editor.lines, 16) << "the document keeps its lines";
  EXPECT_EQ(line_text(&Editor, 3).c_str(), model_lines(data.substr(0, 40)).back()) << "the line cut short";
  EXPECT_STREQ(line_text(&Editor, 10).c_str(), "") << "a line whose bytes are gone";
  uint8_t buf[64];
  // Only bytes 30 to 39 remain of the 20 asked for.
  EXPECT_EQ(doc_read(&Editor, 30, buf, 20), 10u);
  ASSERT_TRUE(Editor.text.whole->changed_size(now));
  EXPECT_EQ(now, 40u);
  ASSERT_EQ(truncate(path.c_str(), 500), 0);
  ASSERT_TRUE(Editor.text.whole->changed_size(now));
  EXPECT_EQ(now, 500u);
  EXPECT_EQ(doc_size(&Editor), 200u) << "what grew is shown after reading it again";
}

// A pipe holding data, its writing end closed: input that cannot seek.
int pipe_of(const std::string& data) {
  // The data is written before anyone reads, so it must fit the pipe's capacity or the write would
  // block for good. The caller owns the returned descriptor.
  int p[2];
  EXPECT_EQ(pipe(p), 0);
  EXPECT_EQ(write(p[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
  close(p[1]);
  return p[0];
}

TEST_F(Whole_doc, InputThatCannotSeekIsKeptAsFarAsNeededUpToTheLimit) {
  const std::string data = sample(1000);
  struct Case {
    uint64_t limit;
    uint64_t kept;
    bool hit_limit;
  };
  // An input of exactly the limit's length loses nothing, so the third case must not count as
  // having hit it.
  for (const Case c : {Case{1 << 20, 1000, false}, Case{600, 600, true}, Case{1000, 1000, false}}) {
    SCOPED_TRACE("limit " + std::to_string(c.limit));
    const int fd = pipe_of(data);
    Block_file f(7, c.limit);
    ASSERT_TRUE(f.open_fd(fd, "(standard input)"));
    // The reads below still work after this close, so the Block_file does not depend on the
    // caller's descriptor.
    close(fd);
    EXPECT_EQ(f.size(), 0u) << "nothing is read before it is needed";
    EXPECT_FALSE(f.complete());
    f.need(50);
    // More than was asked for may be read, so only the lower bound is checked.
    EXPECT_GE(f.size(), 50u);
    std::vector<uint8_t> buf(1200);
    ASSERT_EQ(f.read(0, buf.data(), 50), 50u);
    EXPECT_EQ(std::string(buf.begin(), buf.begin() + 50), data.substr(0, 50));
    // The largest count asks for everything: reading goes on until the input ends or the limit
    // stops it.
    f.need(UINT64_MAX);
    EXPECT_TRUE(f.complete());
    EXPECT_EQ(f.size(), c.kept);
    EXPECT_EQ(f.hit_limit(), c.hit_limit);
    ASSERT_EQ(f.read(0, buf.data(), buf.size()), c.kept);
    EXPECT_EQ(std::string(buf.begin(), buf.begin() + static_cast<long>(c.kept)), data.substr(0, c.kept));
  }
}

// Standard input replaced by a pipe for the life of the object.
struct Stdin_from {
  // The initializer duplicates the old descriptor 0 before the body's dup2 replaces it; the other
  // way round it would be lost.
  explicit Stdin_from(const std::string& data) : saved(dup(0)) {
    const int fd = pipe_of(data);
    dup2(fd, 0);
    close(fd);
  }
  ~Stdin_from() {
    dup2(saved, 0);
    close(saved);
  }
  int saved;
};

TEST_F(Whole_doc, StandardInputIsConvertedAsAnyFileOrKeptWhole) {
  const std::string data = sample(300);  // a byte 26 begins line 1
  {
    Stdin_from in(data);
    Whole = false;
    destroy_edit(&Editor);
    Window win;
    win.x2 = 60, win.y2 = 20;
    ASSERT_EQ(create_edit(&Editor, &win), 1);
    Editor.name = Stdin_name;
    read_file(&Editor);
    EXPECT_EQ(Editor.lines, 1) << "without --whole the byte 26 at a line start ends it";
  }
  {
    // The first block used up its pipe, so the second part gets a fresh one with the same bytes.
    Stdin_from in(data);
    load(Stdin_name, 7);
    doc_need(&Editor, UINT64_MAX);
    EXPECT_EQ(Editor.lines, 24);
    EXPECT_EQ(Editor.bytes, 300);
    EXPECT_EQ(line_text(&Editor, 23).c_str(), model_lines(data).back());
    EXPECT_EQ(Editor.text.whole->name(), "(standard input)");
  }
}

TEST_F(Whole_doc, AShrunkFileEndsAtItsNewEnd) {
  const std::string data = sample(200);
  const std::string path = dir_.file("in.bin", data);
  load(path, 7);
  Editor.line = Editor.top_line = 15;
  EXPECT_FALSE(doc_shrink(&Editor, 200)) << "a size that did not shrink changes nothing";
  ASSERT_EQ(truncate(path.c_str(), 40), 0);
  uint64_t now = 0;
  ASSERT_TRUE(Editor.text.whole->changed_size(now));
  // changed_size only reports the new size; doc_shrink makes the document follow it.
  ASSERT_TRUE(doc_shrink(&Editor, now));
  EXPECT_EQ(doc_size(&Editor), 40u);
  EXPECT_EQ(Editor.lines, 4);
  EXPECT_EQ(Editor.bytes, 40);
  EXPECT_EQ(Editor.line, 3) << "the cursor comes back inside the document";
  EXPECT_EQ(Editor.top_line, 3);
  EXPECT_EQ(Editor.redraw, Redraw_rows);
  EXPECT_TRUE(doc_loaded(&Editor));
  EXPECT_EQ(line_text(&Editor, 3).c_str(), model_lines(data.substr(0, 40)).back());
  uint8_t buf[64];
  EXPECT_EQ(doc_read(&Editor, 30, buf, 20), 10u);
  EXPECT_FALSE(Editor.text.whole->changed_size(now)) << "the new size is the document's now";
  // Even with no bytes left the document keeps one empty line, so the cursor has a place to stand.
  ASSERT_EQ(truncate(path.c_str(), 0), 0);
  ASSERT_TRUE(Editor.text.whole->changed_size(now));
  ASSERT_TRUE(doc_shrink(&Editor, now));
  EXPECT_EQ(Editor.lines, 1);
  EXPECT_EQ(Editor.line, 0);
  EXPECT_TRUE(doc_loaded(&Editor));
}

TEST_F(Whole_doc, AFileThatReportsNoSizeButYieldsBytesIsReadAsAStream) {
  // The files of /proc say size 0 and make their bytes as they are read.
  const char* proc = "/proc/self/status";
  uint64_t size = 0;
  EXPECT_FALSE(known_size(proc, size));
  load(proc, 7);
  doc_need(&Editor, UINT64_MAX);
  EXPECT_GT(doc_size(&Editor), 20u);
  std::vector<uint8_t> buf(6);
  ASSERT_EQ(doc_read(&Editor, 0, buf.data(), buf.size()), 6u);
  EXPECT_EQ(std::string(buf.begin(), buf.end()), "Name:\t");
  // A file that is empty is still read in place, with its size known.
  const std::string empty = dir_.file("empty", "");
  EXPECT_TRUE(known_size(empty, size));
  EXPECT_EQ(size, 0u);
  load(empty, 7);
  EXPECT_EQ(Editor.lines, 1);
  EXPECT_TRUE(Editor.text.whole->complete());
}

// TMPDIR set for the life of the object.
struct Tmpdir_set {
  explicit Tmpdir_set(const std::string& dir) {
    // The old value is copied before setenv, which may invalidate the pointer from getenv. The
    // flag tells a variable that was unset from one set to an empty string.
    if (const char* old = std::getenv("TMPDIR")) saved = old, had = true;
    setenv("TMPDIR", dir.c_str(), 1);
  }
  ~Tmpdir_set() {
    if (had)
      setenv("TMPDIR", saved.c_str(), 1);
    else
      unsetenv("TMPDIR");
  }
  std::string saved;
  bool had = false;
};

TEST_F(Whole_doc, KeptInputEndsWhereItsStoreIsFullAndSaysWhy) {
  Tmpfs_mount small("size=64k");
  if (!small.ok) GTEST_SKIP() << small.why;
  Tmpdir_set tmp(small.path);
  std::string all;
  while (all.size() < 200000) all += sample(1000);  // more than the store holds
  int p[2];
  ASSERT_EQ(pipe(p), 0);
  // The whole 200000 bytes are written before anything reads them, so the pipe is enlarged first;
  // at the usual default capacity of 64 KiB the write would block.
  ASSERT_GE(fcntl(p[1], F_SETPIPE_SZ, 1 << 20), static_cast<int>(all.size()));
  ASSERT_EQ(write(p[1], all.data(), all.size()), static_cast<ssize_t>(all.size()));
  close(p[1]);
  const int saved = dup(0);
  dup2(p[0], 0);
  close(p[0]);
  load(Stdin_name, 4096);
  // Standard input is put back before the rest is asked for, so doc_need must read on without
  // descriptor 0.
  dup2(saved, 0);
  close(saved);
  doc_need(&Editor, UINT64_MAX);
  const Block_file& f = *Editor.text.whole;
  EXPECT_TRUE(f.complete());
  // The error and the limit flag are separate, which lets the note name the full store as the
  // cause.
  EXPECT_EQ(f.keep_error(), ENOSPC);
  EXPECT_FALSE(f.hit_limit());
  const uint64_t kept = doc_size(&Editor);
  EXPECT_GT(kept, 0u);
  EXPECT_LT(kept, all.size());
  EXPECT_EQ(Editor.bytes, static_cast<int64_t>(kept));
  std::vector<uint8_t> buf(kept);
  ASSERT_EQ(doc_read(&Editor, 0, buf.data(), buf.size()), kept);
  EXPECT_EQ(std::string(buf.begin(), buf.end()), all.substr(0, kept)) << "what was kept is intact";
  EXPECT_EQ(doc_kept_note(&Editor), "(standard input): only the first " + std::to_string(kept) +
                                        " bytes are kept: No space left on device");
}

TEST_F(Whole_doc, KeptNoteSaysWhenOnlyThePartUpToTheLimitIsKept) {
  EXPECT_EQ(doc_kept_note(&Editor), "") << "a document held in memory";
  const std::string path = dir_.file("in.bin", sample(100));
  load(path, 7);
  EXPECT_EQ(doc_kept_note(&Editor), "") << "a file read in place";
  Stdin_from in(sample(1000));
  // The limit is lowered before the load so that 1000 bytes are enough to pass it; the note's
  // wording still names 1 GiB.
  Whole_keep_limit = 600;
  load(Stdin_name, 7);
  doc_need(&Editor, UINT64_MAX);
  EXPECT_EQ(doc_kept_note(&Editor), "(standard input): only the first 1 GiB is kept");
}

}  // namespace
}  // namespace bt::test
