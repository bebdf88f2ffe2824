// The application shell's services that the rest of the program calls back into: the two
// windows, the message line and the removal of the spool file.
#pragma once
#include <string>

#include "platform/window.h"

namespace bt {

extern Window Back_win;    // the whole screen; row 24 is the message line
extern Window* Bkwnp;      // points at Back_win
extern Window Editor_win;  // the viewer

constexpr const char* Fkey_line = "F1 Opens. F2 Saves. F3 Prints. ESC Quits.";
constexpr const char* Spool_file = "p.buf";
constexpr int Msg_row = 24;
constexpr uint8_t Msg_att = 0x70;

// Shows text centred on the message line, replacing what stood there; a text longer than the
// line is cut at its right edge.
void msg_line(const std::string& text);
// Removes the spool file "p.buf" when it exists.
void del_print_buff();
// Start-up steps 5 to 8: the background window over the whole screen in white on red with the
// message line and the function keys on it, and the viewer window created (not drawn yet).
// False when a window could not be created; nothing is drawn into a window that was not.
bool create_windows();
// The shutdown from the windows on, shared by ESC, the abort answer and termination signals:
// the windows give back the screen, clock and video end (the terminal is given back), the
// printout ends, the spool file goes, and screen memory is cleared.
void take_down();

}  // namespace bt
