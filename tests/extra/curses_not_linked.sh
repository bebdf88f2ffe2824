#!/usr/bin/env bash
# The program draws the screen itself over terminfo: it links libtinfo and no curses library.
set -euo pipefail
bin="$1/app/bytaram"
[ -x "$bin" ] || { echo "no binary at $bin" >&2; exit 1; }
if ldd "$bin" | grep -Eq 'libncurses|libncursesw'; then
  echo "bytaram is linked against a curses library:" >&2
  ldd "$bin" >&2
  exit 1
fi
ldd "$bin" | grep -q 'libtinfo' || { echo "bytaram does not link libtinfo" >&2; exit 1; }
echo "ok: terminfo only, no curses library"
