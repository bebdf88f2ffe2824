// The open command (F1), with the file dialog replaced by a script, and through the main loop
// with the real dialog.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "app/open.h"
#include "app/shell.h"
#include "document/convert.h"
#include "document/editor.h"
#include "output/export.h"
#include "platform/kit/event.h"
#include "platform/kit/keys.h"
#include "platform/widgets/file_dialog.h"
#include "tests/support/alloc/refuse.h"
#include "tests/support/golden.h"
#include "tests/support/seams/selector.h"
#include "view/display.h"
#include "view/navigate.h"

namespace bt::test {
namespace fs = std::filesystem;
namespace {

const std::string Prompt = "Use Up/Down Arror keys. Press Enter Twice to Select and Open. ESC Cancels.";

// What the scripted dialog saw and what it answers.
struct Fake_dialog {
  int calls = 0;
  std::string mask, path_in, filename_in, message_at_call;
  int result = 0;
  std::string path_out, filename_out, fullname_out;
};

std::vector<Screen_mem> Frames;
int snapshot() {
  Frames.push_back(Screen);
  return 0;
}

class Open_command : public App_test {
 protected:
  void SetUp() override {
    App_test::SetUp();
    Frames.clear();
    root = fs::canonical(dir_.path).string();
    install_fake();
  }
  // restart() puts the real dialog back; the fake goes in again after it.
  void install_fake() {
    set_file_selector(
        [this](const std::string& mask, std::string& path, std::string& filename, std::string& fullname) {
          ++fake.calls;
          fake.mask = mask;
          fake.path_in = path;
          fake.filename_in = filename;
          fake.message_at_call = row_text(Screen, Msg_row);
          if (fake.result) {
            path = fake.path_out;
            filename = fake.filename_out;
            fullname = fake.fullname_out;
          }
          return fake.result;
        });
  }
  void TearDown() override {
    allow_allocations();  // also after a test that stopped with memory still short
    set_file_selector(nullptr);
    App_test::TearDown();
  }
  // The screen as the program shows it with a 40-byte file loaded, the cursor moved away from the
  // first byte (line 3, column 6).
  void show_previous() {
    make_windows();
    load_and_show(counting_file(dir_, "previous.bin", 40, 0x40));
    Editor.line = 2;
    Editor.col = 5;
    display_editor(&Editor, &Editor_win);
    ASSERT_EQ(Screen.cur_y, 6);
  }
  void answer(const std::string& dir, const std::string& name) {
    fake.result = 1;
    fake.path_out = dir;
    fake.filename_out = name;
    fake.fullname_out = dir + "/" + name;
  }

  Fake_dialog fake;
  std::string root;
};

TEST_F(Open_command, ChosenFileReplacesTheDocumentUnderItsFullPath) {
  struct Case {
    const char* what;
    const char* name;
    int size;  // -1: no such file
    int lines, bytes;
    const char* title_cells;  // the title's cells
    const char* title_shown;  // as row_text shows them
  };
  const Case cases[] = {
      {"a file in a subdirectory", "data.bin", 20, 2, 26, "data.bin", "data.bin"},
      {"a name that names no file", "missing.bin", -1, 1, 0, "missing.bin", "missing.bin"},
      {"a name with control and non-UTF-8 bytes", "odd\x1b[2J\xff", 13, 1, 13, "odd?[2J\u00a0", "odd?[2J~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    show_previous();
    const std::string sub = root + "/sub";
    fs::create_directories(sub);
    if (c.size >= 0) counting_file(dir_, std::string("sub/") + c.name, static_cast<size_t>(c.size), 0);
    Path = root;
    Filename = "previous.bin";
    Fullname = root + "/previous.bin";
    answer(sub, c.name);

    ASSERT_EQ(open_file(&Editor_win), 1);
    EXPECT_EQ(fake.calls, 1);
    EXPECT_EQ(fake.mask, "*.*");
    EXPECT_EQ(fake.path_in, root);
    EXPECT_EQ(fake.filename_in, "previous.bin");
    EXPECT_NE(fake.message_at_call.find(Prompt), std::string::npos)
        << "the prompt stands while the dialog is open";

    EXPECT_EQ(Path, sub);
    EXPECT_EQ(Filename, c.name);
    EXPECT_EQ(Fullname, sub + "/" + c.name);
    EXPECT_EQ(Editor.name, Fullname) << "the real bytes are opened";
    EXPECT_EQ(Editor.lines, c.lines);
    EXPECT_EQ(Editor.bytes, c.bytes);
    EXPECT_EQ(Editor.line, 0);
    EXPECT_EQ(Editor.col, 0);
    ASSERT_NE(Editor_win.title, nullptr);
    EXPECT_EQ(std::string(Editor_win.title), root + "/sub/" + c.title_cells);
    EXPECT_NE(row_text(Screen, 2).find(root + "/sub/" + c.title_shown), std::string::npos)
        << row_text(Screen, 2);
    // All rows drawn anew: the first line is the new file's, the rest of the old one is gone.
    if (c.size > 0) {
      EXPECT_EQ(screen_chars(Screen, 11, 4, 22, 4), "00,01,02,03,\n");
    }
    EXPECT_EQ(screen_chars(Screen, 11, 6, 69, 6), std::string(59, ' ') + "\n");
    EXPECT_TRUE(Screen.cur_visible);
    EXPECT_EQ(Screen.cur_x, 11);
    EXPECT_EQ(Screen.cur_y, 4);
    restart();
    install_fake();
    fake = Fake_dialog{};
  }
}

// The empty document is drawn at once: a screen that still showed the old dump would let F2
// save the empty one over it unseen.
TEST_F(Open_command, CancelShowsTheEmptyDocumentAtOnceUnderTheOldTitle) {
  for (const bool cut_before : {false, true}) {
    SCOPED_TRACE(cut_before ? "after a cut file" : "after a whole file");
    make_windows();
    // A file of more than 5999 lines is cut; its warning waits on the virtual clock.
    load_and_show(counting_file(dir_, "previous.bin", cut_before ? 6000 * 13 : 40, 0));
    ASSERT_EQ(Trunc, cut_before ? 1 : 0);
    Editor.col = 9;  // the cursor on the fourth byte
    display_editor(&Editor, &Editor_win);
    msg_line(Fkey_line);
    Path = "the/dir";
    Filename = "name.ext";
    Fullname = "the/dir/name.ext";
    const char* title = Editor_win.title;
    const std::string title_row = screen_chars(Screen, 0, 2, 79, 2);

    ASSERT_EQ(open_file(&Editor_win), 1);
    EXPECT_EQ(fake.calls, 1);
    EXPECT_EQ(Editor.lines, 1);
    EXPECT_EQ(Editor.bytes, 0);
    EXPECT_STREQ(line_text(&Editor, 0).c_str(), "");
    EXPECT_TRUE(doc_loaded(&Editor));
    EXPECT_EQ(Path, "the/dir");
    EXPECT_EQ(Filename, "name.ext");
    EXPECT_EQ(Fullname, "the/dir/name.ext");
    EXPECT_EQ(Trunc, cut_before ? 1 : 0);
    EXPECT_EQ(Editor_win.title, title);
    EXPECT_EQ(screen_chars(Screen, 0, 2, 79, 2), title_row) << "the title stays";
    EXPECT_EQ(row_text(Screen, 3).substr(11, 58),
              cut_before ? "  ?   lines   Line:1     Col:1     char:1        ?   bytes"
                         : "    1 lines   Line:1     Col:1     char:1          0 bytes");
    std::string blank_rows;
    for (int r = 0; r < 18; ++r) blank_rows += std::string(59, ' ') + "\n";
    EXPECT_EQ(screen_chars(Screen, 11, 4, 69, 21), blank_rows) << "the old dump is gone";
    EXPECT_EQ(Screen.cur_x, 11);
    EXPECT_EQ(Screen.cur_y, 4);

    // The window still holds the column from before the open: a vertical key goes back to it.
    Event.type = 0;
    Event.key = KEY_DOWN;
    editor_event(&Editor, &Editor_win);
    EXPECT_EQ(Editor.col, 9);
    EXPECT_EQ(Screen.cur_x, 20);
    restart();
    install_fake();
    fake = Fake_dialog{};
  }
}

TEST_F(Open_command, FailedRecreationLeavesNothingToReadUntilALaterOpenSucceeds) {
  show_previous();
  refuse_allocations(Max_bytes, 0);
  ASSERT_EQ(open_file(&Editor_win), 0);
  EXPECT_EQ(fake.calls, 0) << "no dialog without a document to fill";
  EXPECT_EQ(doc_size(&Editor), 0u);
  EXPECT_EQ(Editor.lines, 0);
  EXPECT_FALSE(doc_loaded(&Editor));

  // The viewer and the export leave the record alone (ASan would see a read of a freed line).
  const Screen_mem before = Screen;
  Event.type = 0;
  Event.key = KEY_DOWN;
  editor_event(&Editor, &Editor_win);
  display_editor(&Editor, &Editor_win);
  EXPECT_TRUE(Screen.cells == before.cells);
  Filename = "previous.bin";
  std::string message;
  EXPECT_EQ(write_file(&Editor, message), 0);
  EXPECT_FALSE(exists("previous.HEX"));

  allow_allocations();
  counting_file(dir_, "next.bin", 13, 0);
  answer(root, "next.bin");
  ASSERT_EQ(open_file(&Editor_win), 1);
  EXPECT_TRUE(doc_loaded(&Editor));
  EXPECT_EQ(Editor.lines, 1);
  EXPECT_EQ(Editor.bytes, 13);
}

// Through the main loop: the message line after F1, and what a failure leaves usable.
TEST_F(Open_command, MainLoopReportsTheOutcomeOnTheMessageLine) {
  const std::string file = counting_file(dir_, "start.bin", 13, 0);
  counting_file(dir_, "next.bin", 26, 0);
  answer(root, "next.bin");
  set_idle_func(snapshot);
  ASSERT_EQ(run({file}, {KEY_F1, KEY_ESC}), 0);
  ASSERT_EQ(Frames.size(), 2u);
  EXPECT_EQ(row_text(Frames[1], Msg_row), row_text(Frames[0], Msg_row)) << "the function-key line is back";
  EXPECT_NE(row_text(Frames[1], Msg_row).find(Fkey_line), std::string::npos);
  EXPECT_NE(row_text(Frames[1], 2).find(root + "/next.bin"), std::string::npos);

  // The start-up takes the room for the bytes; the re-creation on the first F1 fails, and memory
  // is back by the second.
  restart();
  install_fake();
  Frames.clear();
  set_idle_func([] {
    if (Frames.size() == 3) allow_allocations();
    return snapshot();
  });
  fake = Fake_dialog{};
  answer(root, "next.bin");
  refuse_allocations(Max_bytes, 1);
  ASSERT_EQ(run({file}, {KEY_F1, KEY_DOWN, KEY_F2, KEY_F1, KEY_ESC}), 0);
  ASSERT_EQ(Frames.size(), 5u);
  EXPECT_NE(row_text(Frames[1], Msg_row).find("Error Opening file"), std::string::npos)
      << row_text(Frames[1], Msg_row);
  EXPECT_EQ(screen_chars(Frames[2], 0, 0, 79, 23), screen_chars(Frames[1], 0, 0, 79, 23))
      << "Down moved nothing";
  EXPECT_NE(row_text(Frames[3], Msg_row).find("Warning Hex File was not saved!"), std::string::npos);
  EXPECT_FALSE(exists("start.HEX"));
  EXPECT_EQ(fake.calls, 1) << "only the second F1 reached the dialog";
  EXPECT_NE(row_text(Frames[4], Msg_row).find(Fkey_line), std::string::npos);
  EXPECT_NE(row_text(Frames[4], 2).find(root + "/next.bin"), std::string::npos);
  EXPECT_EQ(screen_chars(Frames[4], 11, 4, 22, 5), "00,01,02,03,\n0D,0E,0F,10,\n");
}

TEST_F(Open_command, FirstOpenStartsInTheDirectoryOfTheFileNamedAtStartUp) {
  fs::create_directories(root + "/sub");
  counting_file(dir_, "sub/x.bin", 13, 0);
  counting_file(dir_, "top.bin", 13, 0);
  struct Case {
    std::string arg, path;
  };
  const Case cases[] = {{"sub/x.bin", "sub"}, {"top.bin", ""}, {root + "/sub/x.bin", root + "/sub"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    fake = Fake_dialog{};
    ASSERT_EQ(run({c.arg}, {KEY_F1, KEY_ESC}), 0);
    EXPECT_EQ(fake.path_in, c.path);
    EXPECT_EQ(fake.filename_in, c.arg.substr(c.arg.rfind('/') + 1));
    reset_program_state();
    install_fake();
    term_ = install_headless(&clock_);
  }
}

// The real dialog through the main loop: the second F1 starts where the first choice was made.
TEST_F(Open_command, SecondOpenStartsInTheLastDirectoryWithTheLastName) {
  set_file_selector(nullptr);
  fs::create_directories(root + "/sub");
  counting_file(dir_, "sub/inner.bin", 20, 0);
  counting_file(dir_, "top.bin", 5, 0);
  set_idle_func(snapshot);
  const int Down = KEY_DOWN, Enter = KEY_ENTER;
  // Root listing: "..", "sub", "top.bin"; in sub: "..", "inner.bin".
  ASSERT_EQ(run({}, {KEY_F1, Down, Enter, Down, Enter, Enter, KEY_F1, KEY_ESC, KEY_ESC}), 0);
  ASSERT_EQ(Frames.size(), 9u);
  EXPECT_EQ(Path, root + "/sub");
  EXPECT_EQ(Filename, "inner.bin");
  EXPECT_EQ(Fullname, root + "/sub/inner.bin");

  const Screen_mem& chosen = Frames[6];  // before the second F1
  EXPECT_NE(row_text(chosen, 2).find(root + "/sub/inner.bin"), std::string::npos) << row_text(chosen, 2);
  EXPECT_EQ(screen_chars(chosen, 11, 4, 22, 4), "00,01,02,03,\n");

  const Screen_mem& again = Frames[7];  // the dialog of the second F1
  EXPECT_NE(row_text(again, 4).find("Dir:  " + root + "/sub"), std::string::npos) << row_text(again, 4);
  EXPECT_NE(row_text(again, 5).find("Name: inner.bin"), std::string::npos) << row_text(again, 5);
  EXPECT_NE(row_text(again, Msg_row).find(Prompt), std::string::npos);

  // ESC in the dialog: the empty document under the chosen file's title.
  const Screen_mem& cancelled = Frames[8];
  EXPECT_EQ(screen_chars(cancelled, 0, 0, 79, 2), screen_chars(chosen, 0, 0, 79, 2));
  EXPECT_EQ(row_text(cancelled, 3).substr(11, 58),
            "    1 lines   Line:1     Col:1     char:1          0 bytes");
  EXPECT_EQ(row_text(cancelled, 4), row_text(chosen, 6)) << "no dump line left";
}

}  // namespace
}  // namespace bt::test
