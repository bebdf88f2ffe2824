#!/usr/bin/env python3
"""Peak resident memory and first-screen time of the real binary on a full document.

Runs `/usr/bin/time -v bytaram FILE` under a pseudo-terminal of 80 x 25 (TERM=xterm-256color) on
a 77,987-byte file, the most a document holds. Each round waits for the first complete screen,
then walks the document as a user does (Down through the first window, PgDn to the end, PgUp,
Ctrl-PgUp), saves it with F2 and quits with ESC; the peak resident memory is what /usr/bin/time
reports for the whole run. Prints the median of the rounds for each binary given, and the ratio to
the first one.

  bench/peak_memory.py [--rounds N] BINARY [BINARY...]
"""
import argparse
import os
import re
import select
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from benchlib import FILE_SIZE, make_file, pty_env, spawn_on_pty  # noqa: E402

QUIET_S = 0.25
DOWN, PGDN, PGUP, CTRL_PGUP, F2, ESC = b"\x1b[B", b"\x1b[6~", b"\x1b[5~", b"\x1b[5;5~", b"\x1bOQ", b"\x1b"


def read_until_quiet(fd, quiet=QUIET_S, timeout=10.0):
    """Reads until the output has been silent for `quiet`; returns the time of the last byte."""
    last = None
    deadline = time.monotonic() + timeout
    while True:
        now = time.monotonic()
        if last is None:
            if now >= deadline:
                return None
            wait = min(quiet, deadline - now)
        else:
            wait = last + quiet - now
            if wait <= 0:
                return last
        r, _, _ = select.select([fd], [], [], wait)
        if not r:
            if last is not None:
                return last
            continue
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            return last
        if not chunk:
            return last
        last = time.monotonic()


def one_round(binary, cwd, name):
    report = os.path.join(cwd, "time.txt")
    argv = ["/usr/bin/time", "-v", "-o", report, binary, name]
    pid, master, t0 = spawn_on_pty(argv, cwd, pty_env())
    first = read_until_quiet(master)
    if first is None:
        raise RuntimeError(f"{binary} showed nothing")
    keys = [DOWN] * 20 + [PGDN] * 340 + [PGUP] * 5 + [CTRL_PGUP, F2]
    for k in keys:
        os.write(master, k)
        read_until_quiet(master, quiet=0.002, timeout=2.0)
    read_until_quiet(master, quiet=0.3, timeout=5.0)
    os.write(master, ESC)
    while True:
        r, _, _ = select.select([master], [], [], 5.0)
        if not r:
            break
        try:
            if not os.read(master, 65536):
                break
        except OSError:
            break
    os.waitpid(pid, 0)
    os.close(master)
    with open(report) as f:
        text = f.read()
    rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", text).group(1))
    saved = os.path.getsize(os.path.join(cwd, "sample.HEX"))
    os.remove(os.path.join(cwd, "sample.HEX"))
    return {"rss_kb": rss, "first_ms": (first - t0) * 1000, "hex_bytes": saved}


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--rounds", type=int, default=9)
    ap.add_argument("binaries", nargs="+")
    args = ap.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        name = "sample.bin"
        make_file(os.path.join(tmp, name))
        results = {b: [] for b in args.binaries}
        for _ in range(args.rounds):
            for b in args.binaries:
                results[b].append(one_round(os.path.abspath(b), tmp, name))
    print(f"{FILE_SIZE}-byte file, pty 80 x 25, TERM=xterm-256color, median of {args.rounds} rounds")
    base = None
    for b, runs in results.items():
        rss = statistics.median(r["rss_kb"] for r in runs)
        first = statistics.median(r["first_ms"] for r in runs)
        sizes = {r["hex_bytes"] for r in runs}
        ratio = "" if base is None else f"  ({rss / base[0]:.2f} x RSS, {first / base[1]:.2f} x first screen)"
        print(f"{b}: peak RSS {rss:.0f} kB, first screen {first:.1f} ms, NAME.HEX {sorted(sizes)} B{ratio}")
        if base is None:
            base = (rss, first)


if __name__ == "__main__":
    sys.exit(main())
