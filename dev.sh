#!/usr/bin/env bash
# Quick start: installs what is missing, builds, and starts bytaram or runs every test.
#   ./dev.sh run [FILE]   build and start the viewer
#   ./dev.sh test         build and run every test (also under ASan and UBSan)
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
# The print-service tools (lpadmin, cupsenable) live in the sbin folders, which a plain user's
# PATH may lack.
export PATH="$PATH:/usr/sbin:/sbin"
JOBS=$(nproc 2>/dev/null || echo 2)

packages() { grep -hv '^\s*#' "$@" | awk 'NF {print $1}'; }

install_missing() {
  local missing=()
  for p in $(packages "$@"); do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "Missing Debian packages. Run this, then try again:" >&2
    echo "  sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq || true
  apt-get install -y --no-install-recommends "${missing[@]}"
}

configure() {  # configure DIR [cmake options...]
  local dir=$1; shift
  cmake -S "$ROOT" -B "$dir" "$@" >/dev/null
}

build() {  # build DIR [cmake options...]: configures with the options, then builds everything
  configure "$@"
  cmake --build "$1" -j "$JOBS"
}

case "${1:-}" in
  run)
    shift
    install_missing deps/build.txt
    # A first configure leaves the tests out (their packages may be missing); one that
    # ./dev.sh test made keeps them. Either way only the program is built.
    if [ -f "$ROOT/build/CMakeCache.txt" ]; then
      configure "$ROOT/build"
    else
      configure "$ROOT/build" -DBYTARAM_TESTS=OFF
    fi
    cmake --build "$ROOT/build" -j "$JOBS" --target bytaram
    exec "$ROOT/build/app/bytaram" "$@"
    ;;
  test)
    install_missing deps/build.txt deps/test.txt
    # The tests are asked for explicitly, whatever an earlier ./dev.sh run configured, and a
    # run that finds no test fails.
    build "$ROOT/build" -DBYTARAM_TESTS=ON -DBYTARAM_WERROR=ON
    (cd "$ROOT/build" && ctest --output-on-failure --no-tests=error -j "$JOBS" --timeout 900)
    build "$ROOT/build-asan" -DBYTARAM_TESTS=ON -DBYTARAM_SANITIZE=ON -DBYTARAM_WERROR=ON
    (cd "$ROOT/build-asan" && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
       ctest --output-on-failure --no-tests=error -j "$JOBS" -L unit --timeout 900)
    for extra in "$ROOT"/tests/extra/*.sh; do
      [ -e "$extra" ] || continue
      echo "== $(basename "$extra")"
      bash "$extra" "$ROOT/build"
    done
    echo "All tests passed."
    ;;
  *)
    echo "usage: ./dev.sh run [FILE] | ./dev.sh test" >&2
    exit 2
    ;;
esac
