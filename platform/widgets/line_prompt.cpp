// The one-line prompt: a small line editor over a UTF-8 text, drawn on the message line.
#include "platform/widgets/line_prompt.h"

#include <algorithm>
#include <cstdint>

#include "platform/files/file_names.h"
#include "platform/kit/event.h"
#include "platform/kit/glyphs.h"
#include "platform/kit/keys.h"
#include "platform/kit/message_line.h"
#include "platform/kit/palette.h"
#include "platform/kit/screen.h"

namespace bt {

namespace {

constexpr int Key_ctrl_u = 21;
constexpr uint8_t Att_selected = Att_viewer;  // the selected entry stands out as the viewer's colours

// Shown at the end of the line while characters typed into a full field are refused.
const std::string Full_note = " Full: 4096 characters.";

enum class Outcome { stay, confirmed, cancelled };

// The start of the character that ends at i (i > 0), found from i alone, so that a move or an
// erase costs the same at the end of a long text as at its start.
size_t char_before(const std::string& s, size_t i) {
  size_t j = i - 1;
  for (int back = 0; back < 3 && j > 0 && (static_cast<uint8_t>(s[j]) & 0xC0) == 0x80; ++back) --j;
  return j + char_step(s, j) == i ? j : i - 1;
}

// The offset n characters after from (or the end of s), and before it (or 0).
size_t chars_after(const std::string& s, size_t from, size_t n) {
  for (; n > 0 && from < s.size(); --n) from += char_step(s, from);
  return from;
}
size_t chars_before(const std::string& s, size_t from, size_t n) {
  for (; n > 0 && from > 0; --n) from = char_before(s, from);
  return from;
}

struct Field {
  std::string text;
  size_t chars = 0;   // characters in text
  size_t pos = 0;     // edit position: a byte offset on a character boundary
  size_t scroll = 0;  // first shown byte
  bool selected = false;
  bool full = false;  // the last character typed did not fit

  void set(const std::string& t) {
    text = t;
    chars = chars_between(text, 0, text.size());
    pos = text.size();
    selected = !text.empty();
  }

  void clear() {
    text.clear();
    chars = pos = scroll = 0;
    selected = false;
  }

  // Keys that erase or insert act on the whole text while it is selected.
  void drop_selection() {
    if (selected) clear();
  }

  void insert(const std::string& typed) {
    drop_selection();
    if (chars >= Line_prompt_max_chars) {
      full = true;
      return;
    }
    text.insert(pos, typed);
    pos += typed.size();
    ++chars;
  }

  void erase(size_t from, size_t to) {
    text.erase(from, to - from);
    --chars;
  }

  Outcome key(int k) {
    full = false;
    switch (k) {
      case KEY_ENTER: return Outcome::confirmed;
      case KEY_ESC: return Outcome::cancelled;
      case Key_ctrl_u: clear(); break;
      case KEY_LEFT:
        selected = false;
        if (pos > 0) pos = char_before(text, pos);
        break;
      case KEY_RIGHT:
        selected = false;
        if (pos < text.size()) pos += char_step(text, pos);
        break;
      case KEY_HOME:
        selected = false;
        pos = 0;
        break;
      case KEY_END:
        selected = false;
        pos = text.size();
        break;
      case KEY_BACKSPACE:
        if (selected) {
          clear();
        } else if (pos > 0) {
          const size_t from = char_before(text, pos);
          erase(from, pos);
          pos = from;
        }
        break;
      case KEY_DELETE:
        if (selected)
          clear();
        else if (pos < text.size())
          erase(pos, pos + char_step(text, pos));
        break;
      default:
        // A character above ASCII arrives as its code page 437 byte; the text gets its UTF-8.
        if (k >= 32 && k < 127)
          insert(std::string(1, static_cast<char>(k)));
        else if (k >= 0x80 && k <= 0xFF)
          insert(utf8_encode(cp437_glyph(static_cast<uint8_t>(k))));
        break;
    }
    return Outcome::stay;
  }

  // Keeps the edit position on a cell of the line, and as much text shown as fits. It walks no
  // more than a line's width from the edit position and the end, so that a key costs the same
  // however long the text is (a paste of many characters is one key each).
  void fit(size_t room) {
    if (scroll > pos) scroll = pos;
    const size_t earliest = chars_before(text, pos, room - 1);
    if (scroll < earliest) scroll = earliest;
    if (chars_after(text, scroll, room) == text.size())  // after a deletion
      scroll = std::min(scroll, chars_before(text, text.size(), room - 1));
  }

  void draw(const std::string& prompt) {
    const int col0 = static_cast<int>(prompt.size());
    int room = msg_width() - col0;
    msg_clear();
    msg_put(0, prompt, msg_att());
    if (full && room > static_cast<int>(Full_note.size()) * 2) {
      room -= static_cast<int>(Full_note.size());
      msg_put(col0 + room, Full_note, msg_att());
    }
    if (room <= 0) return;
    fit(static_cast<size_t>(room));
    const size_t shown = chars_after(text, scroll, static_cast<size_t>(room)) - scroll;
    msg_put(col0, display_name(text.substr(scroll, shown)), selected ? Att_selected : msg_att());
    msg_cursor(col0 + static_cast<int>(chars_between(text, scroll, pos)));
  }
};

}  // namespace

bool line_prompt(const std::string& prompt, std::string& text) {
  const int cur_x = Screen.cur_x, cur_y = Screen.cur_y;
  const bool cur_visible = Screen.cur_visible;
  Field f;
  f.set(text);
  Outcome out = Outcome::stay;
  while (out == Outcome::stay) {
    f.draw(prompt);
    wait_event();
    if (Event.type == 0) out = f.key(Event.key);
  }
  Screen.set_cursor(cur_x, cur_y, cur_visible);
  if (out == Outcome::cancelled) return false;
  text = f.text;
  return true;
}

}  // namespace bt
