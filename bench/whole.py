#!/usr/bin/env python3
"""The whole-file document at three sizes: first screen, F7 worst case, F2 against xxd, and the
peak resident memory after a find and an export over all of it.

For each of a 77,987-byte file, a 100 MB file (random bytes) and a 4 GiB sparse file (bytes at the
start, the middle and the end), runs `/usr/bin/time -v bytaram --whole FILE` in a pseudo-terminal
of 80 x 25 (TERM=xterm-256color): waits for the first screen, finds a pattern that is nowhere in
the file (the search runs over every byte and round the end), saves with F2 and quits. Then times
`xxd -c13 -u FILE > FILE.xxd` on the same file, and the writing and syncing of as many bytes as the
dump has (F2 syncs its file before the rename; xxd leaves its output to the page cache). Prints one table with the ratios the --whole
document is held to: first screen and peak memory against the 78 kB file, find speed, and F2
against xxd. The files live in a temporary directory (TMPDIR) and are removed; the 4 GiB file
takes no room, its dump about 19 GB while it is measured.

  bench/whole.py [--binary PATH] [--skip-4g]
"""
import argparse
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from benchlib import pty_env, spawn_on_pty  # noqa: E402

F2, F7, ESC, ENTER = b"\x1bOQ", b"\x1b[18~", b"\x1b", b"\r"
MISSING = '"no such text in here"'
SIZES = [("78 kB", 77987), ("100 MB", 100_000_000), ("4 GiB", 4 << 30)]


def make_file(path, size):
    if size >= 1 << 30:
        with open(path, "wb") as f:
            f.truncate(size)
            for off, data in ((0, b"START"), (size // 2, b"\x1aMIDDLE"), (size - 6, b"THEEND")):
                f.seek(off)
                f.write(data)
        return
    with open(path, "wb") as f:
        left = size
        while left:
            n = min(left, 1 << 22)
            f.write(os.urandom(n))
            left -= n


class Session:
    def __init__(self, binary, cwd, name):
        self.report = os.path.join(cwd, "time.txt")
        argv = ["/usr/bin/time", "-v", "-o", self.report, binary, "--whole", name]
        self.pid, self.master, self.t0 = spawn_on_pty(argv, cwd, pty_env())
        self.seen = b""

    def until(self, marker, timeout):
        """Reads until marker has appeared in the output since the last call; its time."""
        deadline = time.monotonic() + timeout
        while marker not in self.seen:
            left = deadline - time.monotonic()
            if left <= 0:
                raise RuntimeError(f"no {marker!r} within {timeout} s")
            r, _, _ = select.select([self.master], [], [], left)
            if r:
                chunk = os.read(self.master, 65536)
                if not chunk:
                    raise RuntimeError("the program ended")
                self.seen += chunk
        at = time.monotonic()
        self.seen = self.seen[self.seen.index(marker) + len(marker):]
        return at

    def quiet(self, quiet=0.2):
        while select.select([self.master], [], [], quiet)[0]:
            if not os.read(self.master, 65536):
                return

    def send(self, keys):
        os.write(self.master, keys)

    def finish(self):
        self.send(ESC)
        while select.select([self.master], [], [], 5.0)[0]:
            try:
                if not os.read(self.master, 65536):
                    break
            except OSError:
                break
        os.waitpid(self.pid, 0)
        os.close(self.master)
        with open(self.report) as f:
            return int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", f.read()).group(1))


def timed_search(s, pattern):
    """F7 for a pattern that is not there: the seconds from Enter to "Not found"."""
    s.send(F7)
    s.until(b"Find", 5)
    s.quiet(0.1)
    t = time.monotonic()
    s.send(pattern.encode() + ENTER)
    took = s.until(b"Not found", 600) - t
    s.quiet()
    return took


def measure(binary, d, label, size):
    path = os.path.join(d, "sample.bin")
    make_file(path, size)
    subprocess.run(["cat", path], stdout=subprocess.DEVNULL, check=True)  # into the page cache
    s = Session(binary, d, "sample.bin")
    first = s.until(b"bytes", 10) - s.t0
    s.quiet()
    find = timed_search(s, MISSING)
    t = time.monotonic()
    s.send(F2)
    save = s.until(b"has been saved", 3600) - t
    s.quiet()
    rss = s.finish()
    hex_path = os.path.join(d, "sample.HEX")
    hex_size = os.path.getsize(hex_path)
    os.remove(hex_path)
    t = time.monotonic()
    with open(os.path.join(d, "sample.xxd"), "wb") as out:
        subprocess.run(["xxd", "-c13", "-u", path], stdout=out, check=True)
    xxd = time.monotonic() - t
    os.remove(os.path.join(d, "sample.xxd"))
    os.remove(path)
    return {"label": label, "size": size, "first_ms": first * 1000, "rss_kb": rss, "find_s": find,
            "save_s": save, "xxd_s": xxd, "hex_bytes": hex_size, "floor_s": write_and_sync(d, hex_size)}


def write_and_sync(d, n):
    """The time the disk takes to write n bytes and sync them, as F2 does and xxd does not: the
    floor under any F2 of that size on this disk."""
    path = os.path.join(d, "floor.bin")
    block = b"\0" * (1 << 20)
    t = time.monotonic()
    fd = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
    try:
        left = n
        while left:
            left -= os.write(fd, block[:min(left, len(block))])
        os.fsync(fd)
    finally:
        os.close(fd)
    floor = time.monotonic() - t
    os.remove(path)
    return floor


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--binary", default=os.environ.get("BYTARAM_BINARY", "build/app/bytaram"))
    ap.add_argument("--skip-4g", action="store_true", help="leave out the 4 GiB file")
    args = ap.parse_args()
    binary = os.path.abspath(args.binary)
    sizes = SIZES[:2] if args.skip_4g else SIZES
    rows = []
    with tempfile.TemporaryDirectory(prefix="bytaram-whole-") as d:
        need = max(s for _, s in sizes) * 5 if not args.skip_4g else 2_000_000_000
        if shutil.disk_usage(d).free < need:
            sys.exit(f"bench/whole.py: {need // 10**9} GB free needed in {d}")
        for label, size in sizes:
            rows.append(measure(binary, d, label, size))
            r = rows[-1]
            print(f"  measured {label}: {r}", file=sys.stderr)
    base = rows[0]
    print(f"{'file':>7} {'first screen':>16} {'peak RSS':>16} {'F7 worst':>18} {'F2':>14} {'xxd -c13 -u':>12}"
          f" {'F2 vs xxd':>10} {'write+sync':>11} {'xxd vs it':>10}")
    for r in rows:
        mbs = r["size"] / r["find_s"] / 1e6
        print(f"{r['label']:>7} {r['first_ms']:8.1f} ms {r['first_ms'] / base['first_ms']:5.2f} x"
              f" {r['rss_kb']:8d} kB {r['rss_kb'] / base['rss_kb']:4.2f} x"
              f" {r['find_s'] * 1000:9.1f} ms {mbs:6.0f} MB/s"
              f" {r['save_s']:11.2f} s {r['xxd_s']:10.2f} s {r['xxd_s'] / r['save_s']:8.1f} x"
              f" {r['floor_s']:9.2f} s {r['xxd_s'] / r['floor_s']:8.1f} x")
    print("goals: first screen <= 2 x and peak RSS <= 1.5 x the 78 kB file; F7 >= 1000 MB/s on a large file;"
          " F2 >= 5 x xxd")
    print("write+sync: writing and syncing as many bytes as the dump has, the least any F2 can take here;"
          " 'xxd vs it' is the most F2 vs xxd can be on this disk")


if __name__ == "__main__":
    main()
