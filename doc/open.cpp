// The open command (F1): the old document is given up, the file dialog chooses a file, and its
// conversion replaces the document under the file's full path as the viewer's title.
#include "doc/open.h"

#include <string>

#include "app/shell.h"
#include "doc/convert.h"
#include "doc/editor.h"
#include "platform/file_dialog.h"
#include "platform/file_names.h"
#include "view/display.h"

namespace bt {

namespace {

constexpr const char* Dialog_prompt =
    "Use Up/Down Arror keys. Press Enter Twice to Select and Open. ESC Cancels.";
constexpr const char* Any_file = "*.*";

// The viewer's title after a choice: Fullname as the screen may show it (a name's control
// characters and bytes that are no valid UTF-8 appear as '?'). It lives as long as the window.
std::string Title;

}  // namespace

int16_t open_file(Window* win) {
  destroy_edit(&Editor);
  msg_line(Dialog_prompt);
  // Without a line store the record stays cleared (no lines), so doc_loaded() is false and the
  // viewer, the export and the printout leave it alone until a later F1 succeeds.
  if (!create_edit(&Editor, win)) return 0;

  if (!file_selected(Any_file, Path, Filename, Fullname)) {
    // The empty document; without memory for its line it holds no line at all rather than a
    // count of 1 with nothing behind it.
    if (auto block = alloc_line()) {
      Editor.text[0] = std::move(block);
      Editor.lines = 1;
    }
    return 1;
  }

  Editor.name = Fullname;
  read_file(&Editor);
  Title = display_name(Fullname);
  win->title = Title.c_str();
  wn_clear(win);
  wn_border(win);
  display_editor(&Editor, win);
  return 1;
}

}  // namespace bt
