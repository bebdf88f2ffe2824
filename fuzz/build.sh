#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer
# into a tree of their own.   fuzz/build.sh [BUILD_DIR]   (default: build-fuzz beside the source)
set -euo pipefail
SRC=$(cd "$(dirname "$0")/.." && pwd)
OUT=${1:-$SRC/build-fuzz}
FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1"
# The product is held to its warnings with clang here as with GCC in the main build.
CC=clang CXX=clang++ cmake -S "$SRC" -B "$OUT" -DBYTARAM_FUZZ=ON -DBYTARAM_TESTS=OFF -DBYTARAM_WERROR=ON \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS="$FLAGS" -DCMAKE_CXX_FLAGS="$FLAGS" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$OUT" -j "$(nproc 2>/dev/null || echo 2)" --target fuzz_convert fuzz_viewer_keys fuzz_file_dialog fuzz_keydecode
