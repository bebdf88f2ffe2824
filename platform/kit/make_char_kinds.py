#!/usr/bin/env python3
"""Writes char_kinds.cpp: the kind of every Unicode character as the screen treats text from
names, from the Unicode data that Python's unicodedata module holds.

    python3 platform/kit/make_char_kinds.py > platform/kit/char_kinds.cpp
"""
import unicodedata as ud

# 0 joins the character before it (combining marks, the zero-width joiners), 1 takes one cell,
# 2 takes two (East Asian Wide and Fullwidth), 3 cannot be shown (controls, format characters
# such as the bidirectional overrides, surrogates, private use, unassigned, line and paragraph
# separators).
def kind(cp):
    if cp in (0x200C, 0x200D):
        return 0
    cat = ud.category(chr(cp))
    if cat in ("Mn", "Me"):
        return 0
    if cat in ("Cc", "Cf", "Cs", "Co", "Cn", "Zl", "Zp"):
        return 3
    if ud.east_asian_width(chr(cp)) in ("W", "F"):
        return 2
    return 1


def main():
    starts = []
    last = None
    for cp in range(0x110000):
        k = kind(cp)
        if k != last:
            starts.append(cp << 2 | k)
            last = k
    print("// The kind of every Unicode character, as runs: each entry is the first character of a run")
    print("// shifted left by two, with the run's kind in the low two bits. Unicode %s; made by" % ud.unidata_version)
    print("// make_char_kinds.py, do not edit.")
    print('#include "platform/kit/text_cells.h"')
    print()
    print("namespace bt {")
    print()
    print("extern const uint32_t Char_kind_runs[];")
    print("extern const size_t Char_kind_run_count;")
    print("const uint32_t Char_kind_runs[] = {")
    for i in range(0, len(starts), 8):
        print("    " + ", ".join("0x%07X" % s for s in starts[i:i + 8]) + ",")
    print("};")
    print("const size_t Char_kind_run_count = sizeof Char_kind_runs / sizeof Char_kind_runs[0];")
    print()
    print("}  // namespace bt")


main()
