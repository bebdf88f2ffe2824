// The file dialog: a bordered window with the directory, a name field, the list of directories
// and files, and Ok and Cancel buttons. It reads keys through wait_event, so that the idle
// function (a background printout) keeps running while it is open, and it lists directories
// through the file services, so that a device error reaches the critical-error prompt.
#include "platform/widgets/file_dialog.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>

#include "platform/terminal/event.h"
#include "platform/files/file_names.h"
#include "platform/terminal/glyphs.h"
#include "platform/terminal/keys.h"
#include "platform/terminal/screen.h"
#include "platform/terminal/window.h"

namespace bt {

namespace {

File_selector Selector;
Dir_lister Lister;

// The window, over the middle of the viewer, and the rows and columns inside it.
constexpr int Dlg_x1 = 13, Dlg_y1 = 3, Dlg_x2 = 66, Dlg_y2 = 21;
constexpr int Row_dir = 0, Row_name = 1, List_row0 = 3, List_rows = 12, Row_notice = 15, Row_buttons = 16;
constexpr int Label_col = 1, Field_col = 7, Field_w = 44;
constexpr int List_col = 1, List_w = 50, Name_w = 42;
constexpr int Notice_col = 1, Notice_w = 50, Count_col = 39, Count_w = 12;
constexpr int Ok_col = 16, Cancel_col = 26;

constexpr uint8_t Att_body = Att_message;                   // black on light grey, as the message line
constexpr uint8_t Att_field = Att_viewer;                  // yellow on blue, as the viewer
constexpr uint8_t Att_focus = Att_background;                  // bright white on red, as the background
constexpr uint8_t Att_notice = Att_highlight;                 // red on cyan, as the highlight
constexpr char More_right = static_cast<char>(0xAF);  // » : the text goes on to the right
constexpr char More_left = static_cast<char>(0xAE);   // « : the text began further left

constexpr const char* Title = " Open File ";
constexpr const char* Dir_label = "Dir:";
constexpr const char* Name_label = "Name:";
constexpr const char* Dir_tag = "<DIR>";
constexpr const char* Ok_text = "[ Ok ]";
constexpr const char* Cancel_text = "[ Cancel ]";
constexpr const char* Unreadable = "Cannot read directory: ";

enum class Focus { list, field, ok, cancel };
enum class Outcome { stay, chosen, cancelled };

std::string join(const std::string& dir, const std::string& name) {
  return dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name;
}

// A directory without "." and ".." parts and without a trailing '/' (the root stays "/").
// The parts are resolved as written, as the shell does, so that ".." leads back the way the
// user came even through a symbolic link.
std::string normal_dir(const std::string& p) {
  std::string s = std::filesystem::path(p).lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s.empty() ? "." : s;
}

std::string current_dir() {
  std::error_code ec;
  std::string cwd = std::filesystem::current_path(ec).string();
  return ec || cwd.empty() ? "." : cwd;
}

std::string absolute_dir(const std::string& p) {
  if (p.empty()) return current_dir();
  return normal_dir(p.front() == '/' ? p : join(current_dir(), p));
}

std::string parent_of(const std::string& dir) { return normal_dir(dir + "/.."); }

std::string last_part(const std::string& dir) {
  const size_t slash = dir.rfind('/');
  return slash == std::string::npos ? dir : dir.substr(slash + 1);
}

bool list_dir(const std::string& dir, std::vector<Dir_entry>& out) {
  return Lister ? Lister(dir, out) : fs_list_dir(dir, out);
}

// Text cut or padded to exactly width cells; a cut is marked in the last cell.
std::string fit(std::string s, int width) {
  const auto w = static_cast<size_t>(width);
  if (s.size() > w) {
    s.resize(w);
    s.back() = More_right;
  }
  s.resize(w, ' ');
  return s;
}

// Like fit, but a long text keeps its end (where a path names the directory itself).
std::string fit_tail(std::string s, int width) {
  const auto w = static_cast<size_t>(width);
  if (s.size() > w) {
    s = s.substr(s.size() - w);
    s.front() = More_left;
  }
  return fit(std::move(s), width);
}

void put(Window& w, int col, int row, const std::string& cells, uint8_t att) {
  w.att = att;
  w.csr_x = static_cast<int16_t>(col);
  w.csr_y = static_cast<int16_t>(row);
  wn_st_qty(cells.c_str(), static_cast<int>(cells.size()), &w);
}

bool is_printable(int key) { return key >= 32 && key < 127; }

int lower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

struct Dialog {
  std::string mask;
  std::string dir;  // shown directory, absolute as far as the current directory is known
  std::vector<Dir_entry> entries;
  int sel = 0, top = 0;
  std::string field;   // the name field's bytes, as they will be opened
  size_t fpos = 0;     // edit position (a byte offset on a character boundary)
  size_t fscroll = 0;  // first shown byte of the field
  Focus focus = Focus::list;
  bool armed = false;  // the last key was Enter on a file and put its name into the field
  std::string notice;
  // What a choice returns.
  std::string chosen_dir, chosen_name;

  void unreadable(int err) { notice = std::string(Unreadable) + std::strerror(err); }

  // Shows dir (selecting the entry called select, if any); false, with a notice and the dialog
  // unchanged, when it cannot be read.
  bool enter(const std::string& new_dir, const std::string& select) {
    std::vector<Dir_entry> found;
    if (!list_dir(new_dir, found)) {
      unreadable(errno);
      return false;
    }
    show(new_dir, std::move(found), select);
    return true;
  }

  void show(const std::string& new_dir, std::vector<Dir_entry> found, const std::string& select) {
    std::erase_if(found, [&](const Dir_entry& e) { return !e.is_dir && !mask_matches(mask, e.name); });
    std::sort(found.begin(), found.end(), [](const Dir_entry& a, const Dir_entry& b) {
      return a.is_dir != b.is_dir ? a.is_dir : a.name < b.name;
    });
    if (new_dir != "/") found.insert(found.begin(), Dir_entry{"..", true});
    entries = std::move(found);
    dir = new_dir;
    notice.clear();
    sel = top = 0;
    for (size_t i = 0; i < entries.size() && !select.empty(); ++i)
      if (entries[i].name == select) {
        sel = static_cast<int>(i);
        break;
      }
    move_to(sel);
  }

  void move_to(int i) {
    const int n = static_cast<int>(entries.size());
    sel = std::clamp(i, 0, std::max(0, n - 1));
    if (sel < top) top = sel;
    if (sel >= top + List_rows) top = sel - List_rows + 1;
  }

  void set_field(const std::string& s) {
    field = s;
    fpos = field.size();
    fscroll = 0;
  }

  // Keeps the edit position inside the shown part of the field.
  void scroll_field() {
    const auto room = static_cast<size_t>(Field_w);
    fpos = snap(field, fpos);
    fscroll = std::min(snap(field, fscroll), fpos);
    while (chars_between(field, fscroll, fpos) >= room) fscroll += char_step(field, fscroll);
    // After a deletion, show as much of the text as fits rather than a blank field.
    while (fscroll > 0 && chars_between(field, snap(field, fscroll - 1), field.size()) < room)
      fscroll = snap(field, fscroll - 1);
  }

  Outcome choose(std::string in_dir, std::string name) {
    chosen_dir = std::move(in_dir);
    chosen_name = std::move(name);
    return Outcome::chosen;
  }

  // Ok, or Enter in the name field: a name that leads to a directory shows it; any other name is
  // the choice, whether or not such a file exists.
  Outcome accept() {
    if (field.empty()) return Outcome::cancelled;
    const std::filesystem::path target =
        std::filesystem::path(field.front() == '/' ? field : join(dir, field)).lexically_normal();
    const std::string name = target.filename().string();
    if (name.empty()) {  // "sub/", "..", "/": a directory by its form
      if (enter(normal_dir(target.string()), "")) set_field("");
      return Outcome::stay;
    }
    // A name that can be listed is a directory to show; one that is no directory (or nothing
    // yet) is the file chosen. Anything else, such as a directory without read access, stays.
    const std::string as_dir = normal_dir(target.string());
    std::vector<Dir_entry> found;
    if (list_dir(as_dir, found)) {
      show(as_dir, std::move(found), "");
      set_field("");
      return Outcome::stay;
    }
    if (const int err = errno; err != ENOTDIR && err != ENOENT) {
      unreadable(err);
      return Outcome::stay;
    }
    return choose(normal_dir(target.parent_path().string()), name);
  }

  Outcome list_key(int key, bool was_armed) {
    const int n = static_cast<int>(entries.size());
    switch (key) {
      case KEY_UP_PC: move_to(sel - 1); break;
      case KEY_DOWN_PC: move_to(sel + 1); break;
      case KEY_PGUP: move_to(sel - List_rows); break;
      case KEY_PGDN: move_to(sel + List_rows); break;
      case KEY_HOME_PC: move_to(0); break;
      case KEY_END_PC: move_to(n - 1); break;
      case KEY_BACKSPACE_PC:
        if (dir != "/") enter(parent_of(dir), last_part(dir));
        break;
      case KEY_ENTER_PC: {
        if (n == 0) break;
        const Dir_entry e = entries[static_cast<size_t>(sel)];
        if (e.is_dir) {
          if (e.name == "..")
            enter(parent_of(dir), last_part(dir));
          else
            enter(join(dir, e.name), "");
        } else if (was_armed && field == e.name) {
          return choose(dir, e.name);
        } else {
          set_field(e.name);
          armed = true;
        }
        break;
      }
      default:
        // A typed character jumps to the next entry that begins with it.
        if (is_printable(key) && n > 0) {
          for (int k = 1; k <= n; ++k) {
            const int i = (sel + k) % n;
            const std::string& nm = entries[static_cast<size_t>(i)].name;
            if (!nm.empty() && lower(static_cast<unsigned char>(nm[0])) == lower(key)) {
              move_to(i);
              break;
            }
          }
        }
        break;
    }
    return Outcome::stay;
  }

  Outcome field_key(int key) {
    switch (key) {
      case KEY_ENTER_PC: return accept();
      case KEY_LEFT_PC:
        if (fpos > 0) fpos = snap(field, fpos - 1);
        break;
      case KEY_RIGHT_PC:
        if (fpos < field.size()) fpos += char_step(field, fpos);
        break;
      case KEY_HOME_PC: fpos = 0; break;
      case KEY_END_PC: fpos = field.size(); break;
      case KEY_BACKSPACE_PC:
        if (fpos > 0) {
          const size_t from = snap(field, fpos - 1);
          field.erase(from, fpos - from);
          fpos = from;
        }
        break;
      case KEY_DELETE:
        if (fpos < field.size()) field.erase(fpos, char_step(field, fpos));
        break;
      default:
        // A character above ASCII arrives as its code page 437 byte; the name gets it in UTF-8.
        if (is_printable(key) || (key >= 0x80 && key <= 0xFF)) {
          const std::string typed = is_printable(key) ? std::string(1, static_cast<char>(key))
                                                      : utf8_encode(cp437_glyph(static_cast<uint8_t>(key)));
          field.insert(fpos, typed);
          fpos += typed.size();
        }
        break;
    }
    return Outcome::stay;
  }

  Outcome key(int k) {
    const bool was_armed = armed;
    armed = false;
    if (k == KEY_ESC) return Outcome::cancelled;
    if (k == KEY_TAB_PC || k == KEY_SHIFT_TAB) {
      static constexpr Focus Order[] = {Focus::list, Focus::field, Focus::ok, Focus::cancel};
      const int at = static_cast<int>(focus);
      focus = Order[(at + (k == KEY_TAB_PC ? 1 : 3)) % 4];
      return Outcome::stay;
    }
    switch (focus) {
      case Focus::list: return list_key(k, was_armed);
      case Focus::field: return field_key(k);
      case Focus::ok:
      case Focus::cancel:
        if (k == KEY_LEFT_PC || k == KEY_RIGHT_PC) focus = focus == Focus::ok ? Focus::cancel : Focus::ok;
        if (k == KEY_ENTER_PC || k == ' ') return focus == Focus::ok ? accept() : Outcome::cancelled;
        return Outcome::stay;
    }
    return Outcome::stay;
  }

  void draw(Window& w) {
    w.att = Att_body;
    wn_clear(&w);
    put(w, Label_col, Row_dir, Dir_label, Att_body);
    put(w, Field_col, Row_dir, fit_tail(display_name(dir), Field_w), Att_body);
    put(w, Label_col, Row_name, Name_label, Att_body);
    scroll_field();
    std::string shown = display_name(field.substr(fscroll));
    if (fscroll > 0 && !shown.empty()) shown.front() = More_left;
    put(w, Field_col, Row_name, fit(shown, Field_w), focus == Focus::field ? Att_focus : Att_field);

    for (int r = 0; r < List_rows; ++r) {
      const int i = top + r;
      if (i >= static_cast<int>(entries.size())) break;
      const Dir_entry& e = entries[static_cast<size_t>(i)];
      std::string row = " " + fit(display_name(e.name), Name_w) + "  " + (e.is_dir ? Dir_tag : "     ");
      const uint8_t att = i != sel ? Att_body : focus == Focus::list ? Att_focus : Att_field;
      put(w, List_col, List_row0 + r, fit(row, List_w), att);
    }

    if (!notice.empty()) put(w, Notice_col, Row_notice, fit(notice, Notice_w), Att_notice);
    if (!entries.empty()) {
      const std::string count = std::to_string(sel + 1) + "/" + std::to_string(entries.size());
      put(w, Count_col, Row_buttons,
          std::string(Count_w - std::min<size_t>(Count_w, count.size()), ' ') + count, Att_body);
    }
    put(w, Ok_col, Row_buttons, Ok_text, focus == Focus::ok ? Att_focus : Att_body);
    put(w, Cancel_col, Row_buttons, Cancel_text, focus == Focus::cancel ? Att_focus : Att_body);

    if (focus == Focus::field) {
      // As many cells as the name shows before the edit position, in whatever locale.
      w.csr_x = static_cast<int16_t>(Field_col + display_name(field.substr(fscroll, fpos - fscroll)).size());
      w.csr_y = Row_name;
      pl_csr(&w);
    } else {
      Screen.set_cursor(Screen.cur_x, Screen.cur_y, false);
    }
  }
};

// The dialog's window; closing it gives back the cells and the cursor it found.
struct Shown_window {
  Window w;
  int cur_x = Screen.cur_x, cur_y = Screen.cur_y;
  bool cur_visible = Screen.cur_visible;
  ~Shown_window() {
    wn_destroy(&w);
    Screen.set_cursor(cur_x, cur_y, cur_visible);
  }
};

int run_dialog(const std::string& mask, std::string& path, std::string& filename, std::string& fullname) {
  try {
    Dialog d;
    d.mask = mask;
    d.set_field(filename);
    const std::string start = absolute_dir(path);
    if (!d.enter(start, filename)) {
      // Unreadable: the dialog still opens there, so that the user can go up or type a name.
      d.dir = start;
      if (start != "/") d.entries.push_back(Dir_entry{"..", true});
    }

    Shown_window shown;
    if (wn_create(Dlg_x1, Dlg_y1, Dlg_x2, Dlg_y2, 1, 1, &shown.w) != 0) return 0;
    shown.w.att = shown.w.bdr_att = Att_body;
    shown.w.flags &= static_cast<uint16_t>(~WN_SCROLL);
    shown.w.title = Title;
    wn_set(&shown.w);
    for (;;) {
      d.draw(shown.w);
      wait_event();
      if (Event.type != 0) continue;
      switch (d.key(Event.key)) {
        case Outcome::stay: break;
        case Outcome::cancelled: return 0;
        case Outcome::chosen: {
          std::string full = join(d.chosen_dir, d.chosen_name);
          path = std::move(d.chosen_dir);
          filename = std::move(d.chosen_name);
          fullname = std::move(full);
          return 1;
        }
      }
    }
  } catch (const std::bad_alloc&) {
    return 0;
  }
}

}  // namespace

int file_selected(const std::string& mask, std::string& path, std::string& filename, std::string& fullname) {
  if (Selector) return Selector(mask, path, filename, fullname);
  return run_dialog(mask, path, filename, fullname);
}

void set_file_selector(File_selector f) { Selector = std::move(f); }
void set_dir_lister(Dir_lister f) { Lister = std::move(f); }

}  // namespace bt
