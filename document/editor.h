// The hex document: the Editor record with its line store, and the globals of the file selector.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "document/hex_line.h"
#include "document/trim_set.h"
#include "platform/files/block_file.h"
#include "platform/kit/window.h"

namespace bt {

constexpr int Max_lines = 5999;                        // lines a document holds at most
constexpr int Max_bytes = Max_lines * Bytes_per_line;  // 77,987: the file's bytes that fit

// An allocator whose resize() leaves new bytes as they are instead of zeroing them, so that the
// conversion can read a file straight into the store: each byte written once, and no page of the
// room touched that the file does not fill.
template <class T>
struct Uninitialised_allocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = Uninitialised_allocator<U>;
  };
  Uninitialised_allocator() = default;
  template <class U>
  Uninitialised_allocator(const Uninitialised_allocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using Byte_store = std::vector<uint8_t, Uninitialised_allocator<uint8_t>>;

// The line store: the file's bytes and what the viewer did to the lines; a line's text is made
// from them when it is asked for (line_text).
struct Line_store {
  // The file's own bytes that the lines show, never the 00 padding of a short last line. Room for
  // Max_bytes is taken once by create_edit; nothing else allocates it.
  Byte_store bytes;
  // The conversion stopped with the file not at its end (it did not fit): the last line keeps its
  // two trailing blanks, as every line does after which the conversion went on.
  bool cut = false;
  // The lines whose trailing blanks the viewer has removed on a vertical move.
  Trim_set trimmed;
  // A document of the whole file (--whole): its bytes are read from the file where they are
  // needed, and bytes stays empty. Null for a document held in bytes.
  std::shared_ptr<Block_file> whole;
  // The note of doc_kept_note was shown: a command that showed it first tells the rest.
  bool kept_told = false;
};

// Editor_rec::redraw and the mode of display(): the text rows are drawn again. Any other value
// leaves them as they stand.
constexpr int16_t Redraw_rows = 8;

// The line numbers and counts are 64-bit: a document of a whole file may have billions of lines.
struct Editor_rec {
  int64_t line = 0;
  int16_t col = 0;
  int64_t top_line = 0;
  int16_t left_col = 0;
  int16_t min_row = 0;
  int16_t max_row = 0;
  int16_t min_col = 0;
  int16_t max_col = 0;
  int16_t redraw = 0;
  int64_t bytes = 0;  // 13 a line; for a document of a whole file, the file's size
  int16_t width = 0;
  int64_t lines = 0;
  int16_t status_att = 0;
  int16_t tab_size = 0;
  Line_store text;
  std::string name;  // path of the file to read
};

// The one document. Written by create_edit, read_file, the viewer and the open command.
extern Editor_rec Editor;
// What the file selector returned; written by the open command, and by the start-up for a file
// named on the command line.
extern std::string Path;
extern std::string Filename;
extern std::string Fullname;

// 1 with an empty document sized to win; 0, with the record cleared, when there is no memory for
// the document's bytes.
int16_t create_edit(Editor_rec* editor, const Window* win);
void destroy_edit(Editor_rec* editor);
// Gives a cleared document its one empty line: the document of an empty file.
void doc_make_empty(Editor_rec* editor);

// The text of line i as the conversion made it and the viewer's trims left it. A line outside
// the store is the empty line, so no index reads past the bytes.
Line_text line_text(const Editor_rec* editor, int64_t i);

// Removes the trailing blanks and tabs of a text in place.
void strip_str(char* text);
// Removes the trailing blanks of line i, as the viewer does to a line it leaves vertically; the
// screen, the export and the printout then take the line as it stands.
void trim_line(Editor_rec* editor, int64_t i);

// The file's own bytes that the document holds (never the 00 padding of a short last line):
// how many, and up to n of them from offset off into out (the count copied). Commands that need
// the bytes themselves read them only through these two; the lines come from line_text.
uint64_t doc_size(const Editor_rec* editor);
size_t doc_read(const Editor_rec* editor, uint64_t off, uint8_t* out, size_t n);

// A descriptor of its own on the file whose bytes the document reads in place, for a
// reader that must not change when the document does; -1 when the document holds its bytes in
// memory (the caller copies them then). The caller closes it.
int doc_reopen(const Editor_rec* editor);
// A document of a whole file that reads its input as far as it is needed: reads on until end
// bytes are known (or the input ends), and makes lines and bytes count what is known now. Nothing
// for any other document.
void doc_need(Editor_rec* editor, uint64_t end);

// A document of a whole file whose file shrank to now bytes while shown: it ends there, the
// cursor and the window's top line moved inside it, its rows to be drawn again. False, with
// nothing changed, for any other document or a size that did not shrink.
bool doc_shrink(Editor_rec* editor, uint64_t now);
// What a document of kept input that ended before its input did says of itself, on the message
// line and before the export or the printout: "NAME: only the first 1 GiB is kept" at the
// limit, "NAME: only the first N bytes are kept: REASON" where the store could not grow; "" for
// any other document.
std::string doc_kept_note(const Editor_rec* editor);
// True when the record holds a loaded document that the viewer, export and printout may read:
// at least one line, and the line count the one its bytes give.
bool doc_loaded(const Editor_rec* editor);

// Gives the document up and forgets the file selector's names, as at start-up.
void editor_reset();

}  // namespace bt
