#!/usr/bin/env bash
# Runs every fuzz target for a fixed number of runs from its seed corpus, with a fixed seed, so
# that the test stays deterministic and short. Builds the fuzz tree (clang) beside the build dir.
#   tests/extra/fuzz.sh BUILD_DIR
set -euo pipefail
SRC=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-$SRC/build}
OUT=$BUILD-fuzz
RUNS=${BYTARAM_FUZZ_RUNS:-3000}

"$SRC/fuzz/build.sh" "$OUT" >/dev/null
status=0
for t in fuzz_convert fuzz_viewer_keys fuzz_file_dialog fuzz_keydecode; do
  work=$(mktemp -d)
  cp -r "$SRC/fuzz/corpus/$t/." "$work/"
  opts=$(cat "$SRC/fuzz/corpus/$t.options" 2>/dev/null || true)
  log=$work.log
  # shellcheck disable=SC2086
  if "$OUT/fuzz/$t" $opts -seed=1 -runs="$RUNS" -artifact_prefix="$work/crash-" "$work" >"$log" 2>&1; then
    echo "$t: $(grep -o 'Done [0-9]* runs' "$log" || echo done)"
  else
    echo "$t: FAILED" >&2
    tail -40 "$log" >&2
    for c in "$work"/crash-*; do [ -e "$c" ] && { echo "input:" >&2; xxd "$c" | head -20 >&2; }; done
    status=1
  fi
  rm -rf "$work" "$log"
done
exit $status
