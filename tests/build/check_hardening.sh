#!/usr/bin/env bash
# The hardening of a built program, as the package tools look for it: a position-independent
# executable, full RELRO (GNU_RELRO and BIND_NOW), the stack protector and the checked (_chk)
# forms of the C library's buffer functions.
#   bash tests/build/check_hardening.sh BINARY
set -euo pipefail
bin=${1:?usage: check_hardening.sh BINARY}
fail() { echo "FAIL: $bin: $*" >&2; exit 1; }

readelf -hW "$bin" | grep -Eq '^ *Type: +DYN ' || fail "not position-independent: the ELF type is not DYN"
readelf -dW "$bin" | grep -Eq '\(FLAGS_1\) .*\bPIE\b' || fail "a shared object, not a position-independent executable"
readelf -lW "$bin" | grep -Eq '^ *GNU_RELRO ' || fail "no GNU_RELRO segment: relocations stay writable"
readelf -dW "$bin" | grep -Eq '\(FLAGS\) .*\bBIND_NOW\b|\(FLAGS_1\) .*\bNOW\b' ||
  fail "no BIND_NOW: RELRO is partial, the symbols are bound lazily"
syms=$(readelf --dyn-syms -W "$bin" | awk '{print $8}' | sed 's/@.*//')
grep -qx '__stack_chk_fail' <<<"$syms" || fail "no __stack_chk_fail: built without the stack protector"
checked=$(grep -E '^__[a-z0-9_]+_chk$' <<<"$syms" | grep -vx '__stack_chk_fail' | sort -u | tr '\n' ' ' || true)
[ -n "$checked" ] || fail "no checked C library function (__*_chk): built without _FORTIFY_SOURCE"
echo "ok: $bin is PIE with full RELRO, the stack protector and the checked functions $checked"
