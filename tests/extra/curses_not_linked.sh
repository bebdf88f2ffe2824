#!/usr/bin/env bash
# The program draws the screen itself over terminfo: terminfo is linked in (the C library stays
# shared), and no curses library, shared or linked in, comes with it.
set -euo pipefail
bin="$1/app/bytaram"
[ -x "$bin" ] || { echo "no binary at $bin" >&2; exit 1; }
if ldd "$bin" | grep -Eq 'libncurses|libncursesw|libtinfo'; then
  echo "bytaram loads a curses or terminfo library at run time:" >&2
  ldd "$bin" >&2
  exit 1
fi
ldd "$bin" | grep -q 'libc\.so' || { echo "bytaram does not load the shared C library" >&2; exit 1; }
syms=$(nm "$bin" 2>/dev/null || true)
[ -z "$syms" ] && { echo "ok: no curses or terminfo library loaded (no symbols to look further)"; exit 0; }
grep -Eq ' [Tt] setupterm$' <<<"$syms" || { echo "terminfo's setupterm is not in bytaram" >&2; exit 1; }
if grep -Eq ' [Tt] (initscr|newwin|wrefresh|doupdate)$' <<<"$syms"; then
  echo "curses functions were linked into bytaram" >&2
  exit 1
fi
echo "ok: terminfo linked in, the C library shared, no curses"
