#!/usr/bin/env python3
"""F2 and F7 over big files, each beside its floor measured in the same run.

F2 (the whole dump written to NAME.HEX and synced) is held against `dd` writing and syncing as
many bytes (conv=fsync), the least any save of that size can take on this disk, and against
`xxd -c13 -u` writing its dump to a file (it does not sync). F7 over a file in the page cache is
held against `cat FILE > /dev/null` reading it, with a pattern that is nowhere in a file of random
bytes and with the worst repetitive pattern (20 bytes 'A' and a 'B' in a file of 'A's). bytaram
runs with --whole in a pseudo-terminal of 80 x 25; the times are from the key to the message.
Every program runs once a round, interleaved (F2 and dd twice, in the order A B B A with the
first swapped every other round), and the medians are printed.

  bench/bigfile.py [--binary PATH] [--rounds N] [--with-4g]

The 4 GiB file is sparse (it takes no room) but its dump takes about 19 GB while it is measured.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from whole import F2, Session, make_file, timed_search  # noqa: E402

MISSING = '"no such text in here"'
WORST = "41 " * 20 + "42"


def timed(argv, out=subprocess.DEVNULL):
    t = time.monotonic()
    subprocess.run(argv, stdout=out, stderr=subprocess.DEVNULL, check=True)
    return time.monotonic() - t


def bytaram_session(binary, d, name):
    s = Session(binary, d, name)
    s.until(b"bytes", 10)
    s.quiet()
    return s


def find_time(binary, d, name, pattern):
    s = bytaram_session(binary, d, name)
    took = timed_search(s, pattern)
    s.finish()
    return took


def save_time(binary, d, name):
    s = bytaram_session(binary, d, name)
    t = time.monotonic()
    s.send(F2)
    took = s.until(b"has been saved", 3600) - t
    s.quiet()
    s.finish()
    hex_path = os.path.join(d, name.split(".")[0] + ".HEX")
    size = os.path.getsize(hex_path)
    os.remove(hex_path)
    return took, size


def dd_time(d, n):
    path = os.path.join(d, "floor.bin")
    took = timed(["dd", "if=/dev/zero", f"of={path}", "bs=1M", f"count={n}", "iflag=count_bytes", "conv=fsync"])
    os.remove(path)
    return took


def xxd_time(d, path):
    out_path = os.path.join(d, "out.xxd")
    with open(out_path, "wb") as out:
        took = timed(["xxd", "-c13", "-u", path], out)
    os.remove(out_path)
    return took


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--binary", default=os.environ.get("BYTARAM_BINARY", "build/app/bytaram"))
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--with-4g", action="store_true", help="also F2 of a 4 GiB sparse file")
    args = ap.parse_args()
    binary = os.path.abspath(args.binary)
    rows = []
    with tempfile.TemporaryDirectory(prefix="bytaram-big-") as d:
        saves = [("100 MB", "save100.bin", 100_000_000)] + ([("4 GiB", "save4g.bin", 4 << 30)] if args.with_4g else [])
        for _, name, size in saves:
            make_file(os.path.join(d, name), size)
        rnd, same = os.path.join(d, "random.bin"), os.path.join(d, "same.bin")
        # Written out in full: make_file leaves a file of this size sparse, and a hole reads as
        # zeros from one page, far faster than a file's own bytes.
        with open(rnd, "wb") as f:
            for _ in range((1 << 30) // (1 << 22)):
                f.write(os.urandom(1 << 22))
        with open(same, "wb") as f:
            block = b"A" * (1 << 22)
            for _ in range((1 << 30) // len(block)):
                f.write(block)
        res = {}

        def add(key, v):
            res.setdefault(key, []).append(v)

        for r in range(args.rounds):
            for label, name, size in saves:
                path = os.path.join(d, name)
                timed(["cat", path])  # into the page cache
                add(("xxd", label), xxd_time(d, path))
                # F2 and dd twice each, in the order A B B A, the first of them swapped every
                # other round: whichever runs first meets the disk still busy with what xxd
                # left unsynced, and each gets that place as often.
                # The first round begins with F2, which gives dd the dump's size.
                order = ["f2", "dd", "dd", "f2"] if r % 2 == 0 else ["dd", "f2", "f2", "dd"]
                for what in order:
                    timed(["sync"])  # no other file's writing left for the disk
                    if what == "f2":
                        took, hex_size = save_time(binary, d, name)
                        res[("hex", label)] = [hex_size]
                    else:
                        took = dd_time(d, res[("hex", label)][0])
                    add((what, label), took)
            for key, path, pattern in (("random", rnd, MISSING), ("same", same, WORST)):
                timed(["cat", path])  # into the page cache, then timed there
                add(("cat", key), timed(["cat", path]))
                add(("f7", key), find_time(binary, d, os.path.basename(path), pattern))
            print(f"  round {r + 1} of {args.rounds}", file=sys.stderr)
    med = {k: statistics.median(v) for k, v in res.items()}
    print(f"Big files, median of {args.rounds} rounds, inputs in the page cache")
    print(f"{'':42}{'bytaram':>10}{'floor':>10}{'ratio':>8}  goal")
    for label, _, _ in saves:
        f2, dd, xxd = med[("f2", label)], med[("dd", label)], med[("xxd", label)]
        goal = 1.2 if label == "100 MB" else 1.5
        hx = med[("hex", label)] / 1e6
        print(f"{'F2 of ' + label + f' ({hx:,.0f} MB of text), s':42}{f2:10.3f}{dd:10.3f}{f2 / dd:8.2f}"
              f"  <= {goal} x dd conv=fsync: {'met' if f2 / dd <= goal else 'NOT met'}")
        print(f"{'  the same against xxd -c13 -u, s':42}{f2:10.3f}{xxd:10.3f}{xxd / f2:8.1f}"
              f"  >= 6 x faster than xxd: {'met' if xxd / f2 >= 6 else 'NOT met'}")
    for key, what in (("random", "a pattern not there, random bytes"), ("same", "the worst repetitive pattern")):
        f7, cat = med[("f7", key)], med[("cat", key)]
        rate, cat_rate = (1 << 30) / f7 / 1e9, (1 << 30) / cat / 1e9
        print(f"{'F7 over 1 GiB, ' + what + ', GB/s':42}{rate:10.2f}{cat_rate:10.2f}{rate / cat_rate:8.2f}"
              f"  >= 0.7 x cat (goal 0.9): {'met' if rate / cat_rate >= 0.7 else 'NOT met'}")
    print("floor: dd writing and syncing as many bytes as the dump has; xxd writes its dump unsynced;"
          " for F7, cat FILE > /dev/null reading the same file")


if __name__ == "__main__":
    main()
