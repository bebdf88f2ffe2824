#!/usr/bin/env bash
# Fails when the program holds a symbol of the test seams: the fakes (headless terminal,
# virtual clock, scripted ports, failing file system) must never reach the product.
#   check_no_test_symbols.sh PROGRAM SEAMS_LIB PRODUCT_LIB...
set -euo pipefail
binary=$1
seams=$2
shift 2
names() { nm --defined-only -C "$@" 2>/dev/null | awk 'NF >= 3 {$1 = ""; $2 = ""; sub(/^  /, ""); print}' |
          grep -E '(^|[ :])bt::' | sort -u; }
# What the seams define beyond what the product's own libraries define (inline code of product
# headers is compiled into both).
test_only=$(comm -23 <(names "$seams") <(names "$@"))
[ -n "$test_only" ] || { echo "no test-seam symbols found in $seams"; exit 1; }
found=$(comm -12 <(names "$binary") <(echo "$test_only"))
if [ -n "$found" ]; then
  echo "$(basename "$binary") holds test-seam symbols:"
  echo "$found"
  exit 1
fi
echo "no test-seam symbol in $(basename "$binary") ($(echo "$test_only" | wc -l) checked)"
