// Line rendering and the status row of the viewer window, and the column model.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "document/editor.h"
#include "platform/kit/window.h"

namespace bt {

// The visual form of one line while it is drawn (tabs expanded, NUL-terminated). Written by
// display only and filled anew for every line, so it holds nothing between calls.
constexpr size_t Edit_st_size = 192;
extern std::array<char, Edit_st_size> Edit_st;

void display_editor(Editor_rec* editor, Window* win);
void display(Editor_rec* editor, int16_t mode, Window* win);
void make_edit_st(const char* text, char* out, int16_t tab_size);
int16_t editor_xpos(Editor_rec* editor);
// A count for the status row of a large document: up to 6 digits in full, else three
// significant digits and k, M, G or T (powers of 1000): 330M, 4.29G.
std::string short_count(uint64_t n);

}  // namespace bt
