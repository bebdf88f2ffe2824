// The hex document: the Editor record with its line store, and the globals of the file selector.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/terminal/window.h"

namespace bt {

constexpr int Line_size = 58;    // bytes of one zero-filled hex line block
constexpr int Max_lines = 5999;  // lines a document holds at most
// Entries of the line-pointer array. The record keeps the array's size as the program always
// had it; the conversion stops at Max_lines, so the last five entries are never used.
constexpr int Text_entries = 6004;

// One zero-filled hex line block. Blocks are carved from slabs of many, so that a full document
// costs its 58 bytes a line rather than the heap's rounding and bookkeeping (80 bytes a block).
struct Hex_line : std::array<char, Line_size> {
  static void* operator new(size_t size);
  static void operator delete(void* p) noexcept;
};

// Editor_rec::redraw and the mode of display(): the text rows are drawn again. Any other value
// leaves them as they stand.
constexpr int16_t Redraw_rows = 8;

struct Editor_rec {
  int16_t line = 0;
  int16_t col = 0;
  int16_t top_line = 0;
  int16_t left_col = 0;
  int16_t min_row = 0;
  int16_t max_row = 0;
  int16_t min_col = 0;
  int16_t max_col = 0;
  int16_t redraw = 0;
  int32_t bytes = 0;
  int16_t width = 0;
  int16_t lines = 0;
  int16_t status_att = 0;
  int16_t tab_size = 0;
  // The line-pointer array: empty while there is none (a failed create_edit), else Text_entries
  // entries of which 0 to lines - 1 hold lines.
  std::vector<std::unique_ptr<Hex_line>> text;
  std::string name;           // path of the file to read
  std::vector<uint8_t> data;  // the file's own bytes that the lines show (no padding)
};

// The one document. Written by create_edit, read_file, the viewer and the open command.
extern Editor_rec Editor;
// What the file selector returned; written by the open command, and by the start-up for a file
// named on the command line.
extern std::string Path;
extern std::string Filename;
extern std::string Fullname;

int16_t create_edit(Editor_rec* editor, const Window* win);
void destroy_edit(Editor_rec* editor);
// The text of line i (a NUL-terminated string inside its 58-byte block).
char* line_text(Editor_rec* editor, int i);
// Test seam: the number of document allocations (the line-pointer array, a line block) that
// succeed before the next one fails as if memory were short; -1 for never.
extern int Doc_alloc_fail_after;
// Allocates one zero-filled line block; null when memory is short.
std::unique_ptr<Hex_line> alloc_line();

// Removes the trailing blanks and tabs of a text in place.
void strip_str(char* text);
// Removes the trailing blanks and tabs of line i, as the viewer does to a line it leaves
// vertically; the export and the printout then take the line as it stands.
void trim_line(Editor_rec* editor, int i);

// The file's own bytes that the document holds (never the 00 padding of a short last line):
// how many, and up to n of them from offset off into out (the count copied). The viewer's
// commands, the export and the printout read the bytes only through these two.
uint64_t doc_size(const Editor_rec* editor);
size_t doc_read(const Editor_rec* editor, uint64_t off, uint8_t* out, size_t n);

// True when the record holds a loaded document that the viewer, export and printout may read.
bool doc_loaded(const Editor_rec* editor);

// Gives the document up and forgets the file selector's names, as at start-up.
void editor_reset();

}  // namespace bt
