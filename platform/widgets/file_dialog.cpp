// The file dialog's modal loop: a bordered window with the directory, a name field, the list of
// directories and files, and Ok and Cancel buttons. It reads keys through wait_event, so that the
// idle function (a background printout) keeps running while it is open.
#include "platform/widgets/file_dialog.h"

#include <new>

#include "platform/files/paths.h"
#include "platform/kit/event.h"
#include "platform/kit/screen.h"
#include "platform/kit/window.h"
#include "platform/widgets/dialog_draw.h"
#include "platform/widgets/dialog_model.h"

namespace bt {

namespace {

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
    shown.w.att = shown.w.bdr_att = Dialog_att;
    shown.w.flags &= static_cast<uint16_t>(~WN_SCROLL);
    shown.w.title = Dialog_title;
    wn_set(&shown.w);
    for (;;) {
      draw_dialog(d, shown.w);
      wait_event();
      Outcome out = Outcome::stay;
      if (Event.type == 0)
        out = d.key(Event.key);
      else if (left_click(Event.mouse))
        out = d.click(list_row_at(shown.w, Event.mouse.x, Event.mouse.y), Event.at_ms);
      switch (out) {
        case Outcome::stay: break;
        case Outcome::cancelled: return 0;
        case Outcome::chosen: {
          std::string full = path_join(d.chosen_dir, d.chosen_name);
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

class Dialog_selector : public File_selector {
 public:
  int select(const std::string& mask, std::string& path, std::string& filename,
             std::string& fullname) override {
    return run_dialog(mask, path, filename, fullname);
  }
};
Dialog_selector Own_dialog;
File_selector* In_use = &Own_dialog;  // written by install_file_selector

}  // namespace

int file_selected(const std::string& mask, std::string& path, std::string& filename, std::string& fullname) {
  return In_use->select(mask, path, filename, fullname);
}

void install_file_selector(File_selector* s) { In_use = s ? s : &Own_dialog; }

}  // namespace bt
