// The file dialog's drawing: its window over the middle of the viewer, and the model drawn into it.
#pragma once

#include "platform/kit/palette.h"
#include "platform/kit/window.h"
#include "platform/widgets/dialog_model.h"

namespace bt {

// The dialog's window, border included.
constexpr int Dlg_x1 = 13, Dlg_y1 = 3, Dlg_x2 = 66, Dlg_y2 = 21;
constexpr const char* Dialog_title = " Open File ";
// The window's body and border: black on light grey, as the message line.
constexpr uint8_t Dialog_att = Att_message;

// Draws the whole dialog into w (the dialog's window, shown), and sets the hardware cursor: on
// the field's edit position while the field has the focus, hidden otherwise. Scrolls the field
// to its edit position first.
void draw_dialog(Dialog& d, Window& w);

// The row of the entry list (0 the top one) that screen cell (x, y) shows in w, or -1.
int list_row_at(const Window& w, int x, int y);

}  // namespace bt
