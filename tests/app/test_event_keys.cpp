// Alt alternates and clicks on the function-key line, run through the program on the headless
// terminal: each acts as the key it stands for.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/event_keys.h"
#include "app/shell.h"
#include "app/version.h"
#include "document/editor.h"
#include "platform/kit/keys.h"
#include "platform/kit/mouse.h"
#include "platform/kit/screen.h"
#include "tests/support/golden.h"

namespace bt::test {
namespace {

constexpr Mouse_report click_at(int x, int y) { return mouse_from_code(0, x, y, false); }

// The function-key line is row 24: "F1 Opens." from column 19, "F2 Saves." from 29,
// "F3 Prints." from 39, "ESC Quits." from 50.
constexpr int Msg_y = 24;

class Event_keys : public App_test {
 protected:
  int run_with(const std::vector<int>& keys, const std::vector<Mouse_report>& mice = {}) {
    write_bytes("data.bin", std::string(13 * 30, 'q'));
    term_->mice.assign(mice.begin(), mice.end());
    return run({"data.bin"}, keys);
  }
};

TEST_F(Event_keys, ClickOnALabelActsAsItsKey) {
  make_windows();  // the function-key line on the message line
  const struct {
    int x;
    int key;
  } cells[] = {
      {19, KEY_F1}, {27, KEY_F1}, {28, 0},       {29, KEY_F2},  {37, KEY_F2}, {38, 0},
      {39, KEY_F3}, {48, KEY_F3}, {50, KEY_ESC}, {59, KEY_ESC}, {60, 0},      {10, 0},
  };
  for (const auto& c : cells) EXPECT_EQ(clicked_label_key(c.x, Msg_y), c.key) << "column " << c.x;
  EXPECT_EQ(clicked_label_key(29, Msg_y - 1), 0) << "the row above";

  // Through the program: a click on F2 Saves. saves, one beside it does not.
  for (const int x : {33, 38}) {
    restart();
    EXPECT_EQ(run_with({Key_mouse, KEY_ESC}, {click_at(x, Msg_y)}), 0);
    EXPECT_EQ(exists("data.HEX"), x == 33) << "column " << x;
    EXPECT_EQ(term_->exhausted, 0);
    std::remove("data.HEX");
  }
  // ESC Quits. ends the program: the ESC after it is never read.
  restart();
  EXPECT_EQ(run_with({Key_mouse, KEY_F2}, {click_at(59, Msg_y)}), 0);
  EXPECT_FALSE(exists("data.HEX"));
  EXPECT_EQ(term_->keys.size(), 1u);
}

TEST_F(Event_keys, LabelsActWhereverTheMessageLineShowsThem) {
  // After F2 the line says "data.bin has been saved as data.HEX. F1 Opens. F3 Prints. ESC Exits.",
  // which has no "F2 Saves." and no "ESC Quits.": a click there is no key.
  const std::string saved = "data.bin has been saved as data.HEX. F1 Opens. F3 Prints. ESC Exits.";
  const int at = static_cast<int>((80 - saved.size()) / 2);
  const int esc_exits = at + static_cast<int>(saved.find("ESC Exits."));
  EXPECT_EQ(run_with({KEY_F2, Key_mouse, KEY_ESC}, {click_at(esc_exits, Msg_y)}), 0);
  EXPECT_EQ(term_->exhausted, 0) << "the ESC after the click ended the program";
  EXPECT_EQ(row_text(term_->last, Msg_y), centred_row(saved));
}

TEST_F(Event_keys, AltDigitsAndAltHomeEndActAsTheKeysTheyStandFor) {
  EXPECT_EQ(run_with({Key_alt + '2', KEY_ESC}), 0);
  EXPECT_TRUE(exists("data.HEX")) << "Alt-2 saves as F2 does";

  restart();
  std::vector<std::string> rows;  // the status row and the message line of every frame
  term_->on_present = [&rows](const Screen_mem& s) {
    rows.push_back(row_text(s, 3).substr(11) + "#" + row_text(s, Msg_y));
  };
  EXPECT_EQ(run_with({Key_alt + KEY_END, Key_alt + '0', Key_alt + KEY_HOME, KEY_ESC}), 0);
  const std::string fkeys = centred_row("F1 Opens. F2 Saves. F3 Prints. ESC Quits.");
  const std::string version = centred_row("Bytaram version " BYTARAM_VERSION);
  auto seen = [&rows](const std::string& line, const std::string& msg) {
    for (const std::string& r : rows)
      if (r.find(line) != std::string::npos && r.substr(r.find('#') + 1) == msg) return true;
    return false;
  };
  EXPECT_TRUE(seen("Line:30 ", version)) << "Alt-End went to the last line, Alt-0 showed the version";
  EXPECT_NE(rows.back().substr(0, rows.back().find('#')).find("Line:1 "), std::string::npos)
      << "Alt-Home went back to the first line: " << rows.back();
  EXPECT_EQ(rows.back().substr(rows.back().find('#') + 1), fkeys);
}

}  // namespace
}  // namespace bt::test
