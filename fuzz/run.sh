#!/usr/bin/env bash
# Runs every fuzz target (or the ones named) for a given time each, growing its corpus in a
# scratch copy; crashes are written to fuzz/crashes/.
#   fuzz/run.sh [-t SECONDS] [-b BUILD_DIR] [TARGET...]
set -euo pipefail
SRC=$(cd "$(dirname "$0")/.." && pwd)
SECONDS_EACH=60
OUT=$SRC/build-fuzz
while getopts "t:b:" o; do
  case $o in
    t) SECONDS_EACH=$OPTARG ;;
    b) OUT=$OPTARG ;;
    *) echo "usage: fuzz/run.sh [-t SECONDS] [-b BUILD_DIR] [TARGET...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
TARGETS=("$@")
[ ${#TARGETS[@]} -gt 0 ] || TARGETS=(fuzz_convert fuzz_viewer_keys fuzz_file_dialog fuzz_keydecode)

"$SRC/fuzz/build.sh" "$OUT"
mkdir -p "$SRC/fuzz/crashes"
status=0
for t in "${TARGETS[@]}"; do
  work=$(mktemp -d)
  cp -r "$SRC/fuzz/corpus/$t/." "$work/" 2>/dev/null || true
  echo "== $t for ${SECONDS_EACH}s"
  # Options a target needs (input length) are in fuzz/corpus/<target>.options.
  opts=$(cat "$SRC/fuzz/corpus/$t.options" 2>/dev/null || true)
  # shellcheck disable=SC2086
  "$OUT/fuzz/$t" $opts -max_total_time="$SECONDS_EACH" -artifact_prefix="$SRC/fuzz/crashes/$t-" \
    -print_final_stats=1 "$work" || status=1
  rm -rf "$work"
done
exit $status
