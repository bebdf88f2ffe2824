// The open command (F1): the old document is given up, the file dialog chooses a file, and its
// conversion replaces the document under the file's full path as the viewer's title.
#include "app/open.h"

#include "document/convert.h"
#include "platform/files/file_names.h"
#include "platform/terminal/clock.h"
#include "platform/terminal/message_line.h"
#include "platform/widgets/file_dialog.h"
#include "view/display.h"

namespace bt {

namespace {

constexpr const char* Dialog_prompt =
    "Use Up/Down Arror keys. Press Enter Twice to Select and Open. ESC Cancels.";
constexpr const char* Any_file = "*.*";
constexpr const char* Too_large = "Warning: File is too large and will not completely display or save.";
constexpr int Too_large_wait_ms = 15000;

// The viewer's title: the window points into it, so it lives as long as the window.
std::string Title;

}  // namespace

int16_t load_file(Editor_rec* editor, const std::string& path) {
  editor->name = path;
  const int16_t result = read_file(editor);
  if (Trunc) {
    tone(2048, 40);
    msg_line(Too_large);
    delay(Too_large_wait_ms);
  }
  return result;
}

void set_title(Window* win, const std::string& name) {
  Title = display_name(name);
  win->title = Title.c_str();
}

int16_t open_file(Window* win) {
  destroy_edit(&Editor);
  msg_line(Dialog_prompt);
  // Without room for the bytes the record stays cleared (no lines), so doc_loaded() is false and the
  // viewer, the export and the printout leave it alone until a later F1 succeeds.
  if (!create_edit(&Editor, win)) return 0;

  if (!file_selected(Any_file, Path, Filename, Fullname)) {
    doc_make_empty(&Editor);
    return 1;
  }

  load_file(&Editor, Fullname);
  set_title(win, Fullname);
  wn_clear(win);
  wn_border(win);
  display_editor(&Editor, win);
  return 1;
}

}  // namespace bt
