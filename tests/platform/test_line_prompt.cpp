// The one-line prompt on the message line: editing keys, the selected previous entry, scrolling
// of a long text, characters above ASCII, and what ESC leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kit/keys.h"
#include "platform/kit/message_line.h"
#include "platform/kit/screen.h"
#include "platform/widgets/line_prompt.h"
#include "tests/support/golden.h"

namespace bt::test {
namespace {

constexpr int Ctrl_u = 21;
const std::string Prompt = "Say: ";  // the field starts at column 5

std::vector<int> typed(const std::string& s) {
  std::vector<int> k;
  for (const char c : s) k.push_back(static_cast<unsigned char>(c));
  return k;
}

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class Line_prompt : public App_test {
 protected:
  void SetUp() override {
    App_test::SetUp();
    make_windows();
  }
  // Runs the prompt over keys; the screen as it stood when the last key was read is term_->last.
  bool prompt(std::string& text, const std::vector<int>& keys) {
    term_->keys.assign(keys.begin(), keys.end());
    const bool ok = line_prompt(Prompt, text);
    EXPECT_EQ(term_->exhausted, 0) << "the prompt read more keys than the test gave";
    return ok;
  }
};

TEST_F(Line_prompt, EditingKeys) {
  const struct {
    const char* what;
    std::string start;
    std::vector<int> keys;  // before the final Enter
    std::string want;
  } cases[] = {
      {"characters insert", "", typed("4d 5a"), "4d 5a"},
      {"typing replaces the selected entry", "old", typed("new"), "new"},
      {"Enter alone repeats the entry", "0x1000", {}, "0x1000"},
      {"Left ends the selection and inserts there", "ac", std::vector<int>{KEY_LEFT} + typed("b"), "abc"},
      {"Home and End", "bc", std::vector<int>{KEY_HOME, 'a', KEY_END, 'd'}, "abcd"},
      {"Right stops at the end", "ab", std::vector<int>{KEY_HOME, KEY_RIGHT, KEY_RIGHT, KEY_RIGHT, 'c'},
       "abc"},
      {"Backspace erases the selection", "old", std::vector<int>{KEY_BACKSPACE} + typed("x"), "x"},
      {"Backspace before the cursor", "", typed("abc") + std::vector<int>{KEY_LEFT, KEY_BACKSPACE}, "ac"},
      {"Backspace at the start erases nothing", "ab", std::vector<int>{KEY_HOME, KEY_BACKSPACE}, "ab"},
      {"Delete at the cursor", "abc", std::vector<int>{KEY_HOME, KEY_DELETE}, "bc"},
      {"Delete erases the selection", "abc", std::vector<int>{KEY_DELETE}, ""},
      {"Ctrl-U clears the field", "", typed("abc") + std::vector<int>{Ctrl_u} + typed("d"), "d"},
      {"function and control keys do nothing", "", typed("a") + std::vector<int>{KEY_F7, KEY_TAB, 3, KEY_UP},
       "a"},
      // 0x82 is the code page 437 byte the key decoder gives for a typed e with acute accent.
      {"a character above ASCII is kept in UTF-8", "", typed("caf") + std::vector<int>{0x82}, "caf\xC3\xA9"},
      {"Backspace erases a whole UTF-8 character", "", std::vector<int>{'a', 0x82, KEY_BACKSPACE}, "a"},
  };
  for (const auto& c : cases) {
    std::string text = c.start;
    EXPECT_TRUE(prompt(text, c.keys + std::vector<int>{KEY_ENTER})) << c.what;
    EXPECT_EQ(text, c.want) << c.what;
  }
}

TEST_F(Line_prompt, EscCancelsAndLeavesTheEntryAsItWas) {
  Screen.set_cursor(30, 10, true);
  std::string text = "keep";
  EXPECT_FALSE(prompt(text, typed("xyz") + std::vector<int>{KEY_ESC}));
  EXPECT_EQ(text, "keep");
  EXPECT_EQ(Screen.cur_x, 30);  // the cursor is back where the prompt found it
  EXPECT_EQ(Screen.cur_y, 10);
}

TEST_F(Line_prompt, ShowsThePromptTheSelectedEntryAndTheCursor) {
  std::string text = "4D";
  prompt(text, {KEY_ENTER});
  EXPECT_EQ(row_text(term_->last, 24), "Say: 4D");
  EXPECT_EQ(screen_atts(term_->last, 0, 24, 9, 24), "gggggbbggg\n");  // the entry stands out
  EXPECT_EQ(term_->last.cur_x, 7);
  EXPECT_EQ(term_->last.cur_y, 24);
  EXPECT_TRUE(term_->last.cur_visible);

  prompt(text, {KEY_LEFT, KEY_ENTER});
  EXPECT_EQ(screen_atts(term_->last, 0, 24, 9, 24), "gggggggggg\n");  // a move ends the selection
  EXPECT_EQ(term_->last.cur_x, 6);
}

TEST_F(Line_prompt, LongTextScrollsAndEveryCharacterTakesOneCell) {
  const Utf8_locale utf8;  // a typed character above ASCII is one cell as a UTF-8 terminal shows it
  if (!utf8.ok) GTEST_SKIP() << "no C.UTF-8 locale";
  // 75 cells are free after the prompt; the cursor stays on the line.
  std::string letters;
  for (int i = 0; i < 100; ++i) letters.push_back(static_cast<char>('a' + i % 26));
  std::string text;
  prompt(text, typed(letters) + std::vector<int>{KEY_ENTER});
  EXPECT_EQ(text, letters);
  EXPECT_EQ(row_text(term_->last, 24), "Say: " + letters.substr(26));  // the last 74 and the cursor
  EXPECT_EQ(term_->last.cur_x, 79);

  prompt(text, {KEY_HOME, KEY_ENTER});
  EXPECT_EQ(row_text(term_->last, 24), "Say: " + letters.substr(0, 75));
  EXPECT_EQ(term_->last.cur_x, 5);

  std::string accents;
  prompt(accents, std::vector<int>{0x82, 0x81, 'x'} + std::vector<int>{KEY_ENTER});
  EXPECT_EQ(term_->last.at(5, 24).ch, 0x82);  // the character's own code page 437 cell
  EXPECT_EQ(term_->last.at(6, 24).ch, 0x81);
  EXPECT_EQ(term_->last.at(7, 24).ch, 'x');
  EXPECT_EQ(term_->last.cur_x, 8);
}

TEST_F(Line_prompt, EntryLongerThanTheLineOpensWithItsEndShown) {
  std::string text(120, 'q');
  text.back() = 'z';
  prompt(text, {KEY_ENTER});
  EXPECT_EQ(term_->last.at(78, 24).ch, 'z');
  EXPECT_EQ(term_->last.cur_x, 79);
}

TEST_F(Line_prompt, ErasingAtTheEndOfALongTextFillsTheLineAgain) {
  std::string letters;
  for (int i = 0; i < 200; ++i) letters.push_back(static_cast<char>('a' + i % 26));
  std::string text = letters;
  // 30 erased from the end: the line shows the last 74 that are left, and the cursor.
  prompt(text, std::vector<int>{KEY_END} + std::vector<int>(30, KEY_BACKSPACE) + std::vector<int>{KEY_ENTER});
  EXPECT_EQ(text, letters.substr(0, 170));
  EXPECT_EQ(row_text(term_->last, 24), "Say: " + letters.substr(96, 74));
  EXPECT_EQ(term_->last.cur_x, 79);
  // Left from the end past the line's start scrolls one character at a time.
  prompt(text, std::vector<int>(80, KEY_LEFT) + std::vector<int>{KEY_ENTER});
  EXPECT_EQ(row_text(term_->last, 24), "Say: " + letters.substr(90, 75));
  EXPECT_EQ(term_->last.cur_x, 5);
}

TEST_F(Line_prompt, FieldHoldsAtMost4096CharactersAndSaysSo) {
  const std::string note = "Full: 4096 characters.";
  std::string text;
  const std::vector<int> paste(Line_prompt_max_chars + 10, 'x');
  // Two characters above ASCII among them count as one character each.
  prompt(text, std::vector<int>{0x82, 0x81} + paste + std::vector<int>{KEY_ENTER});
  EXPECT_EQ(text, "\xC3\xA9\xC3\xBC" + std::string(Line_prompt_max_chars - 2, 'x'));
  const std::string row = row_text(term_->last, 24);
  EXPECT_EQ(row.substr(row.size() - note.size()), note) << row;
  EXPECT_EQ(row.substr(0, 5), "Say: ");

  // The next key that is not refused takes the note away, and room for one more character.
  prompt(text, std::vector<int>{KEY_END, KEY_BACKSPACE, 'y', KEY_ENTER});
  EXPECT_EQ(text.size(), 4 + Line_prompt_max_chars - 2);
  EXPECT_EQ(text.back(), 'y');
  EXPECT_EQ(row_text(term_->last, 24).find(note), std::string::npos);
}

}  // namespace
}  // namespace bt::test
