#!/usr/bin/env bash
# The print service's client library (and the thirty libraries it pulls in) is loaded at the
# first print command only: the program itself must not be linked against it.
set -euo pipefail
bin="$1/app/bytaram"
[ -x "$bin" ] || { echo "no binary at $bin" >&2; exit 1; }
if ldd "$bin" | grep -q 'libcups'; then
  echo "bytaram is linked against libcups; it must load it when printing starts:" >&2
  ldd "$bin" >&2
  exit 1
fi
echo "ok: libcups is not linked at start-up"
