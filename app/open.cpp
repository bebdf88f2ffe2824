// The open command (F1): the old document is given up, the file dialog chooses a file, and its
// conversion replaces the document under the file's full path as the viewer's title.
#include "app/open.h"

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
constexpr size_t Msg_width = 80;

// The message: before, the name cut at its start so that the whole fits the message line, after.
std::string with_name(const std::string& before, const std::string& name, const std::string& after) {
  const size_t fixed = before.size() + after.size();
  return before + fit_name(name, fixed < Msg_width ? Msg_width - fixed : 0) + after;
}

bool Reported = false;

constexpr const char* Changed_size = " changed size: now ";
constexpr const char* Changed_tail = " bytes; F1 to read it again";
constexpr const char* Kept_only = ": only the first 1 GiB is kept";
// What report_whole_changes said last, so that it says each thing once. Written by it only.
const Block_file* Told_file = nullptr;
uint64_t Told_size = UINT64_MAX;
bool Told_limit = false;

// The viewer's title: the window points into it, so it lives as long as the window. Written by
// set_title only.
std::string Title;

}  // namespace

void open_reset() {
  Title.clear();
  Told_file = nullptr;
  Told_size = UINT64_MAX;
  Told_limit = false;
}

void report_whole_changes(const Editor_rec* editor) {
  Block_file* w = editor->text.whole.get();
  if (w == nullptr) return;
  if (w != Told_file) {
    Told_file = w;
    Told_size = w->size();
    Told_limit = false;
  }
  if (w->hit_limit() && !Told_limit) {
    Told_limit = true;
    msg_line(with_name("", w->name(), Kept_only));
  }
  uint64_t now = 0;
  if (w->changed_size(now) && now != Told_size) {
    Told_size = now;
    msg_line(with_name("", w->name(), Changed_size + std::to_string(now) + Changed_tail));
  }
}

int16_t load_file(Editor_rec* editor, const std::string& path) {
  editor->name = path;
  const int16_t result = read_file(editor);
  Reported = Last_read.open_error != 0 || Last_read.stopped;
  if (Last_read.open_error)
    msg_line(with_name(Cannot_open, path, ": " + open_failure_reason(Last_read.open_error)));
  else if (Last_read.stopped)
    msg_line(with_name(Stopped_before, path, " after " + std::to_string(Last_read.bytes_read) + " bytes."));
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
