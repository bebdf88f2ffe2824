#!/usr/bin/env bash
# Runs a scripted session of the whole program (open, navigation, F1 cancelled and chosen, F2,
# F3 to a printer that is a file, ESC) under valgrind memcheck: no error and no leak allowed.
#   tests/extra/memcheck.sh BUILD_DIR
set -euo pipefail
BUILD=${1:?usage: memcheck.sh BUILD_DIR}
cmake --build "$BUILD" --target memcheck_session >/dev/null
log=$(mktemp)
if valgrind --tool=memcheck --error-exitcode=99 --leak-check=full \
     --errors-for-leak-kinds=definite,indirect,possible --show-leak-kinds=definite,indirect,possible \
     --track-origins=yes "$BUILD/tests/memcheck_session" >"$log" 2>&1; then
  grep -E 'ERROR SUMMARY|in use at exit' "$log"
  rm -f "$log"
else
  cat "$log" >&2
  rm -f "$log"
  echo "memcheck: the session failed or valgrind found errors" >&2
  exit 1
fi
