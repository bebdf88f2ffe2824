// The application's two windows and the shutdown that the ESC key, the abort answer and the
// termination signals share.
#pragma once
#include <cstdint>

#include "platform/kit/message_line.h"
#include "platform/kit/window.h"

namespace bt {

// Written by create_windows and take_down; read by the viewer, the commands and the prompt.
extern Window Back_win;    // the whole screen; row 24 is the message line
extern Window* Bkwnp;      // points at Back_win
extern Window Editor_win;  // the viewer

constexpr int Msg_row = 24;

// The start-up windows: the background window over the whole screen in white on red with the
// message line and the function keys on it, and the viewer window created (not drawn yet).
// False when a window could not be created; nothing is drawn into a window that was not.
bool create_windows();
// The shutdown from the windows on, shared by ESC, the abort answer and termination signals:
// the windows give back the screen, clock and video end (the terminal is given back), the
// printout ends, the spool file goes, and screen memory is cleared.
void take_down();
// The windows as at start-up: neither created, the message line handed back.
void shell_reset();

}  // namespace bt
