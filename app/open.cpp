// The open command (F1): the old document is given up, the file dialog chooses a file, and its
// conversion replaces the document under the file's full path as the viewer's title.
#include "app/open.h"

#include "app/shell.h"
#include "document/convert.h"
#include "platform/files/file_names.h"
#include "platform/files/files.h"
#include "platform/kit/clock.h"
#include "platform/kit/message_line.h"
#include "platform/widgets/file_dialog.h"
#include "view/display.h"

namespace bt {

namespace {

constexpr const char* Dialog_prompt =
    "Use Up/Down Arror keys. Press Enter Twice to Select and Open. ESC Cancels.";
constexpr const char* Any_file = "*.*";
constexpr const char* Too_large = "Warning: File is too large and will not completely display or save.";
constexpr int Too_large_wait_ms = 15000;
constexpr const char* Cannot_open = "Cannot open ";
constexpr const char* Stopped_before = "Stopped reading ";

bool Reported = false;

constexpr const char* Changed_size = " changed size: now ";
constexpr const char* Changed_tail = " bytes; F1 to read it again";
// What report_whole_changes said last, so that it says each thing once. Written by it only.
const Block_file* Told_file = nullptr;
uint64_t Told_size = UINT64_MAX;
int64_t Told_bytes = 0;

// A note about the document after what a command said: joined to it when both fit the line,
// else the command's result stays a moment first.
void tell(const std::string& note) {
  const std::string now = msg_text();
  if (now.empty() || now == Fkey_line)
    msg_line(note);
  else if (now.size() + 2 + note.size() <= Msg_cols)
    msg_line(now + "  " + note);
  else {
    msg_notice(now);
    msg_line(note);
  }
}

// The viewer's title: the window points into it, so it lives as long as the window. Written by
// set_title only.
std::string Title;

}  // namespace

void open_reset() {
  Title.clear();
  Told_file = nullptr;
  Told_size = UINT64_MAX;
  Told_bytes = 0;
}

void report_whole_changes(Editor_rec* editor) {
  Block_file* w = editor->text.whole.get();
  if (w == nullptr) return;
  if (w != Told_file) {
    Told_file = w;
    Told_size = w->size();
    Told_bytes = editor->bytes;
  }
  // A command that read more of kept input (F7, F2) changed the counts the status row shows.
  if (editor->bytes != Told_bytes) {
    Told_bytes = editor->bytes;
    display_editor(editor, &Editor_win);
  }
  if ((w->hit_limit() || w->keep_error() != 0) && !editor->text.kept_told) {
    editor->text.kept_told = true;
    tell(doc_kept_note(editor));
  }
  uint64_t now = 0;
  if (w->changed_size(now) && now != Told_size) {
    Told_size = now;
    // Bytes past the new end are gone: the screen shows what can be read now.
    if (doc_shrink(editor, now)) {
      Told_bytes = editor->bytes;
      display_editor(editor, &Editor_win);
    }
    tell(with_name("", w->name(), Changed_size + std::to_string(now) + Changed_tail));
  }
}

void say_kept_note(Editor_rec* editor) {
  const std::string note = doc_kept_note(editor);
  if (note.empty()) return;
  msg_notice(note);
  editor->text.kept_told = true;
}

int16_t load_file(Editor_rec* editor, const std::string& path) {
  editor->name = path;
  const int16_t result = read_file(editor);
  Reported = Last_read.open_error != 0 || Last_read.stopped;
  const std::string shown = path == Stdin_name ? Stdin_title : path;
  if (Last_read.open_error)
    msg_line(with_name(Cannot_open, shown, ": " + open_failure_reason(Last_read.open_error)));
  else if (Last_read.stopped)
    msg_line(with_name(Stopped_before, shown, " after " + std::to_string(Last_read.bytes_read) + " bytes."));
  if (Trunc) {
    tone(2048, 40);
    msg_line(Too_large);
    delay(Too_large_wait_ms);
  }
  return result;
}

bool load_reported() { return Reported; }

void set_title(Window* win, const std::string& name) {
  Title = display_name(name);
  win->title = Title.c_str();
}

int16_t open_file(Window* win) {
  Reported = false;
  destroy_edit(&Editor);
  msg_line(Dialog_prompt);
  // Without room for the bytes the record stays cleared (no lines), so doc_loaded() is false and the
  // viewer, the export and the printout leave it alone until a later F1 succeeds.
  if (!create_edit(&Editor, win)) return 0;

  if (!file_selected(Any_file, Path, Filename, Fullname)) {
    doc_make_empty(&Editor);
    // The old dump must not stand over the empty document that replaced it (an F2 now would save
    // the empty one): it is drawn at once under the old title. The window's column stays as the
    // viewer left it, so that a vertical key brings the cursor back to the column it had.
    const int16_t column = win->csr_x;
    display_editor(&Editor, win);
    win->csr_x = column;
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
