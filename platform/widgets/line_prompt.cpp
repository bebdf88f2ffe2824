// The one-line prompt: a small line editor over a UTF-8 text, drawn on the message line.
#include "platform/widgets/line_prompt.h"

#include <algorithm>
#include <vector>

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

enum class Outcome { stay, confirmed, cancelled };

struct Field {
  std::string text;
  size_t pos = 0;     // edit position: a byte offset on a character boundary
  size_t scroll = 0;  // first shown byte
  bool selected = false;

  void clear() {
    text.clear();
    pos = scroll = 0;
    selected = false;
  }

  // Keys that erase or insert act on the whole text while it is selected.
  void drop_selection() {
    if (selected) clear();
  }

  void insert(const std::string& typed) {
    drop_selection();
    text.insert(pos, typed);
    pos += typed.size();
  }

  Outcome key(int k) {
    switch (k) {
      case KEY_ENTER: return Outcome::confirmed;
      case KEY_ESC: return Outcome::cancelled;
      case Key_ctrl_u: clear(); break;
      case KEY_LEFT:
        selected = false;
        if (pos > 0) pos = snap(text, pos - 1);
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
          const size_t from = snap(text, pos - 1);
          text.erase(from, pos - from);
          pos = from;
        }
        break;
      case KEY_DELETE:
        if (selected)
          clear();
        else if (pos < text.size())
          text.erase(pos, char_step(text, pos));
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

  // Keeps the edit position on a cell of the line, and as much text shown as fits. One walk over
  // the text, so that a long text costs no more than its length on each key.
  void fit(size_t room) {
    std::vector<size_t> starts;  // where each character begins, then the end of the text
    for (size_t i = 0; i < text.size(); i += char_step(text, i)) starts.push_back(i);
    starts.push_back(text.size());
    const auto index = [&](size_t off) {
      return static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), off) - starts.begin()) - 1;
    };
    const size_t p = index(pos), chars = starts.size() - 1;
    size_t s = std::min(index(scroll), p);
    if (p - s >= room) s = p - room + 1;
    if (chars - s < room) s = chars >= room ? chars - room + 1 : 0;  // after a deletion
    pos = starts[p];
    scroll = starts[s];
  }

  void draw(const std::string& prompt) {
    const int col0 = static_cast<int>(prompt.size());
    const int room = msg_width() - col0;
    msg_clear();
    msg_put(0, prompt, msg_att());
    if (room <= 0) return;
    fit(static_cast<size_t>(room));
    msg_put(col0, display_name(text.substr(scroll)), selected ? Att_selected : msg_att());
    msg_cursor(col0 + static_cast<int>(chars_between(text, scroll, pos)));
  }
};

}  // namespace

bool line_prompt(const std::string& prompt, std::string& text) {
  const int cur_x = Screen.cur_x, cur_y = Screen.cur_y;
  const bool cur_visible = Screen.cur_visible;
  Field f;
  f.text = text;
  f.pos = text.size();
  f.selected = !text.empty();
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
