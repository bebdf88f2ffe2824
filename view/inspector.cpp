// The inspector's window: where it stands, what it shows, and the keys that open and close it.
#include "view/inspector.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "document/line_layout.h"
#include "platform/kit/event.h"
#include "platform/kit/keys.h"
#include "platform/kit/palette.h"
#include "platform/kit/terminal.h"
#include "view/display.h"

namespace bt {

Inspector_rec Inspector;

namespace {

constexpr const char* Title = "Inspector";
constexpr const char* Closes = "F6 or ESC closes.";
constexpr int Overlay_rows = 10;  // border included: eight rows of values
// Over the dump, the short values stand from this column on, or further right after a long one.
constexpr size_t Right_col = 44;
constexpr size_t Bytes_read = 8;

constexpr uint8_t Box_tl = 0xDA, Box_tr = 0xBF, Box_bl = 0xC0, Box_br = 0xD9, Box_h = 0xC4, Box_v = 0xB3;

// The box of the inspector, w x h cells with its border, drawn through put(x, y, ch, att).
template <class Put>
void paint(Put put, int w, int h, const std::vector<std::string>& lines) {
  const uint8_t a = Att_viewer;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t ch = ' ';
      if (y == 0 || y == h - 1)
        ch = x == 0 ? (y == 0 ? Box_tl : Box_bl) : x == w - 1 ? (y == 0 ? Box_tr : Box_br) : Box_h;
      else if (x == 0 || x == w - 1)
        ch = Box_v;
      else if (static_cast<size_t>(y - 1) < lines.size() &&
               static_cast<size_t>(x - 1) < lines[static_cast<size_t>(y - 1)].size())
        ch = static_cast<uint8_t>(lines[static_cast<size_t>(y - 1)][static_cast<size_t>(x - 1)]);
      put(x, y, ch, a);
    }
  // The title on the top border and the way out on the bottom one, centred as the kit centres.
  for (const auto& [text, y] : {std::pair{Title, 0}, std::pair{Closes, h - 1}}) {
    const int len = static_cast<int>(std::strlen(text));
    const int x0 = 1 + (w - 2 - len) / 2;
    for (int i = 0; i < len; ++i) put(x0 + i, y, static_cast<uint8_t>(text[i]), a);
  }
}

Inspection inspect_cursor(Editor_rec* editor) {
  const uint64_t off = static_cast<uint64_t>(editor->line) * Bytes_per_line +
                       static_cast<uint64_t>(byte_at_col(editor_xpos(editor)));
  std::array<uint8_t, Bytes_read> buf{};
  const size_t got = off < doc_size(editor) ? doc_read(editor, off, buf.data(), buf.size()) : 0;
  return inspect_bytes(off, std::span<const uint8_t>(buf.data(), got));
}

int cursor_screen_row(const Editor_rec* editor, const Window* viewer) {
  return viewer->y1 + 2 + static_cast<int>(editor->line - editor->top_line);
}

// The screen rows the window covers over the dump: from the first text row down, or from the
// row below those up to the one above the message line.
std::pair<int, int> overlay_rows(Inspector_place p, const Window* viewer) {
  const int first = viewer->y1 + 2;
  if (p == Inspector_place::top) return {first, first + Overlay_rows - 1};
  return {first + Overlay_rows, first + 2 * Overlay_rows - 1};
}

Inspector_place place_for(const Editor_rec* editor, const Window* viewer) {
  if (term().columns() >= Inspector_side_min_cols) return Inspector_place::side;
  const int row = cursor_screen_row(editor, viewer);
  // Where it stands it stays, until the cursor would go under it.
  const Inspector_place now = Inspector.place;
  if (now == Inspector_place::top || now == Inspector_place::bottom) {
    const auto [y1, y2] = overlay_rows(now, viewer);
    if (row < y1 || row > y2) return now;
  }
  const auto [y1, y2] = overlay_rows(Inspector_place::bottom, viewer);
  return row >= y1 && row <= y2 ? Inspector_place::top : Inspector_place::bottom;
}

void take_down(Editor_rec* editor, Window* viewer) {
  if (Inspector.place == Inspector_place::side) {
    Screen.show_side(false);
  } else if (Inspector.place != Inspector_place::closed) {
    wn_destroy(&Inspector.win);
    // What the window kept of the dump may be old: the rows are drawn afresh.
    editor->redraw = Redraw_rows;
    display_editor(editor, viewer);
  }
  Inspector.place = Inspector_place::closed;
}

}  // namespace

void inspector_reset() { Inspector = Inspector_rec{}; }

bool inspector_is_open() { return Inspector.place != Inspector_place::closed; }

bool inspector_covers(int x, int y) {
  if (Inspector.place != Inspector_place::top && Inspector.place != Inspector_place::bottom) return false;
  const Window& w = Inspector.win;
  return x >= w.x1 && x <= w.x2 && y >= w.y1 && y <= w.y2;
}

std::vector<std::string> inspector_lines(const Inspection& in, int width, bool two_columns) {
  std::vector<std::string> out;
  auto add = [&](const Inspect_item& item) {
    for (std::string& l : wrap_item(item, width)) out.push_back(std::move(l));
  };
  if (!two_columns) {
    for (const Inspect_item* item : {&in.offset, &in.byte, &in.b16, &in.b32, &in.b64, &in.f32, &in.f64,
                                     &in.utf8, &in.dos, &in.time32, &in.time64})
      add(*item);
    return out;
  }
  const std::array<std::pair<const Inspect_item*, const Inspect_item*>, 7> rows = {{{&in.offset, &in.utf8},
                                                                                    {&in.byte, &in.dos},
                                                                                    {&in.b16, &in.time32},
                                                                                    {&in.b32, nullptr},
                                                                                    {&in.b64, nullptr},
                                                                                    {&in.f32, &in.time64},
                                                                                    {&in.f64, nullptr}}};
  for (const auto& [left, right] : rows) {
    const size_t first = out.size();
    add(*left);
    if (right == nullptr) continue;
    std::string& l = out[first];
    const std::string r = item_text(*right);
    const size_t col = std::max(Right_col, l.size() + 2);
    if (col + r.size() <= static_cast<size_t>(width))
      l = l + std::string(col - l.size(), ' ') + r;
    else
      add(*right);
  }
  return out;
}

void draw_inspector(Editor_rec* editor, Window* viewer) {
  if (!doc_loaded(editor)) return;
  const Inspector_place want = place_for(editor, viewer);
  if (want != Inspector.place) take_down(editor, viewer);
  const Inspection in = inspect_cursor(editor);
  if (want == Inspector_place::side) {
    paint([](int x, int y, uint8_t ch, uint8_t a) { Screen.put_side(x, y, ch, a); }, Side_cols, Scr_rows,
          inspector_lines(in, Side_cols - 2, false));
    Screen.show_side(true);
  } else {
    Window& w = Inspector.win;
    if (want != Inspector.place) {
      const auto [y1, y2] = overlay_rows(want, viewer);
      if (wn_create(0, y1, V_cols - 1, y2, 0, 1, &w) != 0) return;
      w.att = w.bdr_att = Att_viewer;
      wn_set(&w);  // keeps what the window covers
    }
    const int x0 = w.x1, y0 = w.y1;
    paint([x0, y0](int x, int y, uint8_t ch, uint8_t a) { Screen.put(x0 + x, y0 + y, ch, a); },
          w.x2 - w.x1 + 1, w.y2 - w.y1 + 1, inspector_lines(in, w.x2 - w.x1 - 1, true));
  }
  Inspector.place = want;
}

void close_inspector(Editor_rec* editor, Window* viewer) { take_down(editor, viewer); }

bool inspector_event(Editor_rec* editor, Window* viewer) {
  const bool open = inspector_is_open();
  if (Event.type != 0) {
    if (open) draw_inspector(editor, viewer);
    return false;
  }
  switch (Event.key) {
    case KEY_F6:
      if (open)
        close_inspector(editor, viewer);
      else
        draw_inspector(editor, viewer);
      return true;
    case KEY_ESC:
      if (!open) return false;
      close_inspector(editor, viewer);
      return true;
    // The commands take the screen and the message line: the inspector closes before they act.
    case KEY_F1:
    case KEY_F2:
    case KEY_F3:
    case KEY_F5:
    case KEY_F7:
    case KEY_F10:
      if (open) close_inspector(editor, viewer);
      return false;
    default:
      if (open) draw_inspector(editor, viewer);
      return false;
  }
}

}  // namespace bt
