// A document of arbitrary bytes driven by an arbitrary sequence of keys through the viewer.
// After every key: the cursor line is shown in the window, the column lies on the hex part
// (0 to 37), the screen cursor stands on the cursor's cell and exactly one cell of the window is
// in the highlight attribute, the one of the byte under the cursor; the inspector (F6), when
// open, never covers the cursor's row.
#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "app/shell.h"
#include "document/convert.h"
#include "document/editor.h"
#include "fuzz/fuzz_support.h"
#include "platform/kit/event.h"
#include "platform/kit/keys.h"
#include "platform/kit/screen.h"
#include "platform/kit/window.h"
#include "view/display.h"
#include "view/highlight.h"
#include "view/inspector.h"
#include "view/navigate.h"

using namespace bt;

namespace {

// The keys the viewer acts on, and a few it must leave alone.
constexpr int Keys[] = {KEY_UP,   KEY_DOWN,  KEY_LEFT,      KEY_RIGHT,     KEY_HOME,      KEY_END,
                        KEY_PGUP, KEY_PGDN,  KEY_CTRL_HOME, KEY_CTRL_END,  KEY_CTRL_PGUP, KEY_CTRL_PGDN,
                        KEY_F1,   'a',       KEY_ENTER,     KEY_CTRL_LEFT, KEY_INSERT,    KEY_DOWN,
                        KEY_UP,   KEY_RIGHT, KEY_F6,        KEY_ESC};
constexpr int Key_count = sizeof Keys / sizeof Keys[0];

void check(int step) {
  const std::string where = "after key " + std::to_string(step) + ": ";
  const int rows = Editor.max_row - Editor.min_row;
  if (Editor.line < 0 || Editor.line >= Editor.lines) fuzz::fail(where + "line outside the document");
  if (Editor.line < Editor.top_line || Editor.line >= Editor.top_line + rows)
    fuzz::fail(where + "cursor line not shown");
  if (Editor.col < 0 || Editor.col > 37) fuzz::fail(where + "col " + std::to_string(Editor.col));
  if (Editor.left_col != 0) fuzz::fail(where + "view scrolled sideways");
  const int x0 = Editor_win.x1 + 1, y0 = Editor_win.y1 + 1;
  const int row = y0 + Editor.line - Editor.top_line + 1;
  if (Screen.cur_x != x0 + Editor.col || Screen.cur_y != row) fuzz::fail(where + "screen cursor misplaced");
  int marked = 0;
  for (int y = y0; y < Editor_win.y2; ++y)
    for (int x = x0; x < Editor_win.x2; ++x)
      if (Screen.at(x, y).att == 0x34) ++marked;
  if (marked != 1) fuzz::fail(where + std::to_string(marked) + " cells highlighted");
  if (Screen.at(x0 + 40 + Editor.col / 3, row).att != 0x34) fuzz::fail(where + "wrong cell highlighted");
  const Window& in = Inspector.win;
  if (inspector_is_open() && row >= in.y1 && row <= in.y2)
    fuzz::fail(where + "the inspector covers the cursor");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::setup_screen();
  static const std::string path = fuzz::scratch_dir() + "/doc.bin";
  FuzzedDataProvider in(data, size);
  const int repeat = in.ConsumeIntegralInRange(1, 64);  // short inputs still make long documents
  const std::vector<uint8_t> keys = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange(0, 512));
  const std::vector<uint8_t> body = in.ConsumeRemainingBytes<uint8_t>();
  std::vector<uint8_t> doc;
  for (int i = 0; i < repeat; ++i) doc.insert(doc.end(), body.begin(), body.end());
  fuzz::write_file(path, doc.data(), doc.size());

  inspector_reset();
  destroy_edit(&Editor);
  if (!create_edit(&Editor, &Editor_win)) fuzz::fail("no document");
  Editor.name = path;
  read_file(&Editor);
  wn_clear(&Editor_win);
  wn_border(&Editor_win);
  display_editor(&Editor, &Editor_win);
  check(0);
  int step = 0;
  for (const uint8_t k : keys) {
    // One value in 32 is an event that is no key.
    Event.type = (k & 31) == 31 ? 1 : 0;
    Event.key = static_cast<int16_t>(Keys[k % Key_count]);
    editor_event(&Editor, &Editor_win);
    inspector_event(&Editor, &Editor_win);
    check(++step);
  }
  Event = Event_rec{};
  return 0;
}
