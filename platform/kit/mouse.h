// Mouse reports: what a terminal says of one press, release or wheel step, in screen cells, and
// the switches that turn the terminal's reporting on and off.
#pragma once

namespace bt {

// The key code the key decoder and the terminal backend hand over for a mouse report; it lies
// above every PC key code, Alt keys included. The report itself comes with it (Terminal::mouse).
constexpr int Key_mouse = 0x4000;

struct Mouse_report {
  int button = 0;        // 0 left, 1 middle, 2 right; with wheel: 0 up, 1 down
  bool wheel = false;    // a wheel step (it has no release)
  bool release = false;  // the button went up
  bool motion = false;   // the mouse moved with a button held
  bool shift = false, alt = false, ctrl = false;
  int x = 0, y = 0;  // 0-based column and row
};

// A report from the button code of xterm's protocols (0-2 buttons, 3 a release whose button is
// not told, +4 Shift, +8 Alt, +16 Ctrl, +32 motion, +64 wheel) and a 0-based cell.
constexpr Mouse_report mouse_from_code(int code, int x, int y, bool release) {
  Mouse_report m;
  m.shift = (code & 4) != 0;
  m.alt = (code & 8) != 0;
  m.ctrl = (code & 16) != 0;
  m.motion = (code & 32) != 0;
  m.wheel = (code & 64) != 0;
  m.button = code & 3;
  m.release = release || (!m.wheel && m.button == 3);
  m.x = x;
  m.y = y;
  return m;
}

// A press of the left button without Shift, Alt or Ctrl (a modified click belongs to the
// terminal: Shift and drag selects text there).
constexpr bool left_click(const Mouse_report& m) {
  return !m.wheel && !m.release && !m.motion && m.button == 0 && !m.shift && !m.alt && !m.ctrl;
}

// -1 for a step of the wheel up, +1 down, 0 for anything else.
constexpr int wheel_step(const Mouse_report& m) {
  if (!m.wheel || m.motion || m.shift || m.alt || m.ctrl || m.button > 1) return 0;
  return m.button == 0 ? -1 : 1;
}

// xterm's button events (1000) in its SGR form (1006): any column, press and release told apart.
constexpr const char* Mouse_on = "\x1b[?1000h\x1b[?1006h";
constexpr const char* Mouse_off = "\x1b[?1006l\x1b[?1000l";

// Whether the terminal backend asks for mouse reports (where the terminal description has kmous):
// --no-mouse and BYTARAM_MOUSE=off leave the mouse to the terminal. Set before the screen starts.
void set_mouse_wanted(bool wanted);
bool mouse_wanted();

}  // namespace bt
