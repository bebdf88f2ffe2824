// PC key codes as the program sees them: the character code, or 256 + the BIOS scan code.
#pragma once

namespace bt {

enum Pc_key : int {
  KEY_CTRL_C = 3,
  KEY_BACKSPACE = 8,
  KEY_TAB = 9,
  KEY_ENTER = 13,
  KEY_ESC = 27,
  KEY_SHIFT_TAB = 256 + 15,
  KEY_F1 = 256 + 59,
  KEY_F2 = 256 + 60,
  KEY_F3 = 256 + 61,
  KEY_F4 = 256 + 62,
  KEY_F5 = 256 + 63,
  KEY_F6 = 256 + 64,
  KEY_F7 = 256 + 65,
  KEY_F8 = 256 + 66,
  KEY_F9 = 256 + 67,
  KEY_F10 = 256 + 68,
  KEY_HOME = 256 + 71,
  KEY_UP = 256 + 72,
  KEY_PGUP = 256 + 73,
  KEY_LEFT = 256 + 75,
  KEY_RIGHT = 256 + 77,
  KEY_END = 256 + 79,
  KEY_DOWN = 256 + 80,
  KEY_PGDN = 256 + 81,
  KEY_INSERT = 256 + 82,
  KEY_DELETE = 256 + 83,
  KEY_CTRL_LEFT = 256 + 115,
  KEY_CTRL_RIGHT = 256 + 116,
  KEY_CTRL_END = 256 + 117,
  KEY_CTRL_PGDN = 256 + 118,
  KEY_CTRL_HOME = 256 + 119,
  KEY_CTRL_PGUP = 256 + 132,
};

// Alt held with a key: the key's own code plus Key_alt. The PC gives Alt keys scan codes of their
// own, never ESC; a terminal sends ESC and the key, which the key decoder tells apart from the
// ESC key by time.
constexpr int Key_alt = 0x1000;
constexpr bool is_alt_key(int key) { return key >= Key_alt && key < 2 * Key_alt; }
// The key that was pressed with Alt.
constexpr int alt_base(int key) { return key - Key_alt; }

// The key that an alternate stands for, or key itself. Some terminals keep F1, F10 or
// Ctrl-PgUp and Ctrl-PgDn for their own menus and tabs, so that the program never sees them:
// Alt-1 to Alt-9 and Alt-0 act as F1 to F10, Alt-Home and Alt-End as Ctrl-PgUp and Ctrl-PgDn.
constexpr int alternate_key(int key) {
  if (!is_alt_key(key)) return key;
  const int base = alt_base(key);
  if (base >= '1' && base <= '9') return KEY_F1 + (base - '1');
  if (base == '0') return KEY_F10;
  if (base == KEY_HOME) return KEY_CTRL_PGUP;
  if (base == KEY_END) return KEY_CTRL_PGDN;
  return key;
}

}  // namespace bt
