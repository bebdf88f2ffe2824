// The two windows and the shutdown.
#include "app/shell.h"

#include "platform/files/files.h"
#include "platform/kit/clock.h"
#include "platform/kit/palette.h"
#include "platform/kit/video.h"
#include "platform/printing/spool_file.h"
#include "platform/printing/spooler.h"

namespace bt {

Window Back_win;
Window* Bkwnp = &Back_win;
Window Editor_win;

void shell_reset() {
  Back_win = Window{};
  Editor_win = Window{};
  Bkwnp = &Back_win;
  message_line_reset();
}

bool create_windows() {
  if (wn_create(0, 0, V_cols - 1, V_rows - 1, 0, 1, &Back_win) != 0) return false;
  Back_win.att = Back_win.bdr_att = Att_background;
  Back_win.flags &= static_cast<uint16_t>(~WN_SCROLL);
  wn_set(&Back_win);
  set_message_window(Bkwnp, Msg_row, Att_message);
  msg_clear();
  msg_line(Fkey_line);
  if (wn_create(10, 2, V_cols - 10, V_rows - 3, 1, 1, &Editor_win) != 0) return false;
  Editor_win.att = Editor_win.bdr_att = Att_viewer;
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
