// Loading a file into the document as the start-up and the open command (F1) do: the
// conversion, the warning when the file did not fit, and the viewer's title.
#pragma once
#include <cstdint>
#include <string>

#include "document/editor.h"
#include "platform/kit/window.h"

namespace bt {

// Converts the file at path into the document; when it did not fit, beeps and shows the
// warning for 15 seconds. A file that could not be opened, or whose reading the user stopped,
// is reported on the message line. An empty path loads the empty document without a word.
// The conversion's result.
int16_t load_file(Editor_rec* editor, const std::string& path);
// True when the last load_file left a report on the message line that the caller keeps there
// instead of its own next message.
bool load_reported();
// Titles win with a name as the screen may show it. The title lives until the next call.
void set_title(Window* win, const std::string& name);
// F1: 0 when the document could not be re-created, 1 otherwise (file chosen or dialog
// cancelled).
int16_t open_file(Window* win);
// For a document of a whole file: says on the message line, once each, that the file changed
// size while shown (a file that shrank then ends at its new end), or that only the first part
// of input that cannot seek is kept; and draws the status row again when a command read more.
void report_whole_changes(Editor_rec* editor);
// Before a command that writes the document out (F3): says that only its first part is kept,
// when so.
void say_kept_note(Editor_rec* editor);

// Forgets the viewer's title text, as at start-up.
void open_reset();

}  // namespace bt
