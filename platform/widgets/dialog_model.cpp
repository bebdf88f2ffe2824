// The file dialog's model. Directories are listed through the file services, so that a device
// error reaches the critical-error prompt.
#include "platform/widgets/dialog_model.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files/file_names.h"
#include "platform/files/files.h"
#include "platform/files/paths.h"
#include "platform/kit/glyphs.h"
#include "platform/kit/keys.h"

namespace bt {

namespace {

constexpr const char* Unreadable = "Cannot read directory: ";

bool is_printable(int key) { return key >= 32 && key < 127; }

int lower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

}  // namespace

void Dialog::unreadable(int err) { notice = std::string(Unreadable) + std::strerror(err); }

bool Dialog::enter(const std::string& new_dir, const std::string& select) {
  std::vector<Dir_entry> found;
  if (!fs_list_dir(new_dir, found)) {
    unreadable(errno);
    return false;
  }
  show(new_dir, std::move(found), select);
  return true;
}

void Dialog::show(const std::string& new_dir, std::vector<Dir_entry> found, const std::string& select) {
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

void Dialog::move_to(int i) {
  const int n = static_cast<int>(entries.size());
  sel = std::clamp(i, 0, std::max(0, n - 1));
  if (sel < top) top = sel;
  if (sel >= top + List_rows) top = sel - List_rows + 1;
}

void Dialog::set_field(const std::string& s) {
  field = s;
  fpos = field.size();
  fscroll = 0;
}

void Dialog::scroll_field() {
  const auto room = static_cast<size_t>(Field_w);
  fpos = snap(field, fpos);
  fscroll = std::min(snap(field, fscroll), fpos);
  // Cells, not characters: a wide character takes two.
  const auto cells = [&](size_t from, size_t to) { return name_cells(field.substr(from, to - from)); };
  while (cells(fscroll, fpos) >= room) fscroll += char_step(field, fscroll);
  // After a deletion, show as much of the text as fits rather than a blank field.
  while (fscroll > 0 && cells(snap(field, fscroll - 1), field.size()) < room)
    fscroll = snap(field, fscroll - 1);
}

Outcome Dialog::choose(std::string in_dir, std::string name) {
  chosen_dir = std::move(in_dir);
  chosen_name = std::move(name);
  return Outcome::chosen;
}

// Ok, or Enter in the name field: a name that leads to a directory shows it; any other name is
// the choice, whether or not such a file exists.
Outcome Dialog::accept() {
  if (field.empty()) return Outcome::cancelled;
  const std::string target = normal_path(field.front() == '/' ? field : path_join(dir, field));
  const std::string name = target.substr(target.find_last_of('/') + 1);
  if (name.empty()) {  // "sub/", "/": a directory by its form
    if (enter(normal_dir(target), "")) set_field("");
    return Outcome::stay;
  }
  // A name that can be listed is a directory to show; one that is no directory (or nothing
  // yet) is the file chosen. Anything else, such as a directory without read access, stays.
  const std::string as_dir = normal_dir(target);
  std::vector<Dir_entry> found;
  if (fs_list_dir(as_dir, found)) {
    show(as_dir, std::move(found), "");
    set_field("");
    return Outcome::stay;
  }
  if (const int err = errno; err != ENOTDIR && err != ENOENT) {
    unreadable(err);
    return Outcome::stay;
  }
  const size_t slash = target.find_last_of('/');
  return choose(normal_dir(slash == std::string::npos ? "" : target.substr(0, slash ? slash : 1)), name);
}

Outcome Dialog::list_key(int key, bool was_armed) {
  const int n = static_cast<int>(entries.size());
  switch (key) {
    case KEY_UP: move_to(sel - 1); break;
    case KEY_DOWN: move_to(sel + 1); break;
    case KEY_PGUP: move_to(sel - List_rows); break;
    case KEY_PGDN: move_to(sel + List_rows); break;
    case KEY_HOME: move_to(0); break;
    case KEY_END: move_to(n - 1); break;
    case KEY_BACKSPACE:
      if (dir != "/") enter(parent_dir(dir), base_name(dir));
      break;
    case KEY_ENTER: {
      if (n == 0) break;
      const Dir_entry e = entries[static_cast<size_t>(sel)];
      if (e.is_dir) {
        if (e.name == "..")
          enter(parent_dir(dir), base_name(dir));
        else
          enter(path_join(dir, e.name), "");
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

Outcome Dialog::field_key(int key) {
  switch (key) {
    case KEY_ENTER: return accept();
    case KEY_LEFT:
      if (fpos > 0) fpos = snap(field, fpos - 1);
      break;
    case KEY_RIGHT:
      if (fpos < field.size()) fpos += char_step(field, fpos);
      break;
    case KEY_HOME: fpos = 0; break;
    case KEY_END: fpos = field.size(); break;
    case KEY_BACKSPACE:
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

Outcome Dialog::click(int row, int64_t now_ms) {
  const int i = top + row;
  if (row < 0 || i >= static_cast<int>(entries.size())) {
    clicked = -1;
    return Outcome::stay;
  }
  const bool twice = i == clicked && now_ms - clicked_ms <= Double_click_ms;
  armed = false;
  focus = Focus::list;
  move_to(i);
  clicked = i;
  clicked_ms = now_ms;
  if (!twice) return Outcome::stay;
  const Dir_entry& e = entries[static_cast<size_t>(i)];
  if (!e.is_dir) {  // what the first Enter does
    set_field(e.name);
    armed = true;
  }
  return key(KEY_ENTER);  // and the second; it also ends the double click
}

Outcome Dialog::key(int k) {
  const bool was_armed = armed;
  armed = false;
  clicked = -1;
  if (k == KEY_ESC) return Outcome::cancelled;
  if (k == KEY_TAB || k == KEY_SHIFT_TAB) {
    static constexpr Focus Order[] = {Focus::list, Focus::field, Focus::ok, Focus::cancel};
    const int at = static_cast<int>(focus);
    focus = Order[(at + (k == KEY_TAB ? 1 : 3)) % 4];
    return Outcome::stay;
  }
  switch (focus) {
    case Focus::list: return list_key(k, was_armed);
    case Focus::field: return field_key(k);
    case Focus::ok:
    case Focus::cancel:
      if (k == KEY_LEFT || k == KEY_RIGHT) focus = focus == Focus::ok ? Focus::cancel : Focus::ok;
      if (k == KEY_ENTER || k == ' ') return focus == Focus::ok ? accept() : Outcome::cancelled;
      return Outcome::stay;
  }
  return Outcome::stay;
}

}  // namespace bt
