// The message line and the spool-file removal.
#include "app/shell.h"

#include <fcntl.h>

#include <cerrno>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/spooler.h"
#include "platform/video.h"

namespace bt {

Window Back_win;
Window* Bkwnp = &Back_win;
Window Editor_win;

void msg_line(const std::string& text) {
  if (!Bkwnp->shown) return;  // never draw into a window that is not there
  Bkwnp->att = Msg_att;
  Bkwnp->csr_x = 0;
  Bkwnp->csr_y = Msg_row;
  wn_cleol(Bkwnp);
  wn_plst(-1, Msg_row, text.c_str(), Bkwnp);
}

void del_print_buff() {
  File f;
  // A link planted under the name is removed as well, never followed.
  if (!f.open(Spool_file, O_RDONLY | O_NONBLOCK | O_NOFOLLOW) && errno != ELOOP) return;
  f.close();
  fs_remove(Spool_file);
}

bool create_windows() {
  if (wn_create(0, 0, V_cols - 1, V_rows - 1, 0, 1, &Back_win) != 0) return false;
  Back_win.att = Back_win.bdr_att = 0x4F;
  Back_win.flags &= static_cast<uint16_t>(~WN_SCROLL);
  wn_set(&Back_win);
  Back_win.att = Msg_att;
  Back_win.csr_x = 0;
  Back_win.csr_y = Msg_row;
  wn_cleol(&Back_win);
  msg_line(Fkey_line);
  if (wn_create(10, 2, V_cols - 10, V_rows - 3, 1, 1, &Editor_win) != 0) return false;
  Editor_win.att = Editor_win.bdr_att = 0x1E;
  return true;
}

void take_down() {
  wn_destroy(&Editor_win);
  wn_destroy(&Back_win);
  end_clock();
  end_video();
  end_printer(&Print);
  del_print_buff();
  fs_remove_unfinished();  // a save cut short by a signal or the abort answer leaves nothing
  // The terminal is already given back; on a terminal with an alternate screen the user's own
  // screen is back, so the clearing is of screen memory.
  clear_screen();
}

}  // namespace bt
