// Alternates and clicked labels, turned into the keys they stand for.
#include "app/event_keys.h"

#include <string>
#include <string_view>

#include "platform/kit/event.h"
#include "platform/kit/keys.h"
#include "platform/kit/message_line.h"

namespace bt {

namespace {

struct Label {
  std::string_view text;
  int key;
};
// A label matches only with its exact text, case and final period included.
constexpr Label Labels[] = {
    {"F1 Opens.", KEY_F1},
    {"F2 Saves.", KEY_F2},
    {"F3 Prints.", KEY_F3},
    {"ESC Quits.", KEY_ESC},
};

}  // namespace

int clicked_label_key(int x, int y) {
  const int col = msg_column_at(x, y);
  if (col < 0) return 0;
  const std::string cells = msg_cells();
  const auto at = static_cast<size_t>(col);
  for (const Label& l : Labels) {
    // The search resumes one past each hit, so a click on a later copy of the same label counts
    // too. A label found at column 10 with 9 characters takes clicks on columns 10 to 18.
    for (size_t p = cells.find(l.text); p != std::string::npos; p = cells.find(l.text, p + 1))
      if (at >= p && at < p + l.text.size()) return l.key;
  }
  return 0;
}

void event_as_key() {
  if (Event.type == 0) {
    Event.key = static_cast<int16_t>(alternate_key(Event.key));
  } else if (Event.type == 1 && left_click(Event.mouse)) {
    // A click that meets no label stays a mouse event, with its type and key untouched.
    if (const int k = clicked_label_key(Event.mouse.x, Event.mouse.y); k != 0) {
      Event.type = 0;
      Event.key = static_cast<int16_t>(k);
    }
  }
}

}  // namespace bt
