#!/usr/bin/env python3
"""Whole-process comparison of bytaram with the terminal hex viewers Debian ships.

Each viewer runs on the same 77,987-byte file under a pseudo-terminal of 80 x 25 with
TERM=xterm-256color. For each it prints the time to the first complete screen, the bytes written
for that screen, for one Right, one Down inside the window, one Down that scrolls and one PgDn,
the key-to-screen latency, the peak resident memory and the processor time used while it waits
for a key; then bytaram's figure against the best peer's, or against the floor (what must change
on the screen) for the bytes of a key, with the goal each ratio must meet. All tools are measured
in the same run, round after round, so that the ratios hold on a busy machine even where the
absolute figures do not.

  bench/compare.py [--bytaram PATH] [--rounds N] [--idle-seconds S] [--peers hexedit,hexer,bvi,dhex]
                   [--markdown]

A peer that is not installed is installed with apt-get when running as root, else skipped.
"""
import argparse
import os
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from benchlib import FILE_SIZE, make_file, pty_env, spawn_on_pty  # noqa: E402

QUIET_S = 0.25          # output silent this long: the screen is complete
FIRST_TIMEOUT_S = 10.0
LATENCY_KEYS = 20
KEY_PRESSES = 6         # Right and Down: bytes averaged over this many presses

# Keys as xterm sends them. A curses program switches the terminal to application cursor mode
# (ESC [ ? 1 h), after which the arrows come as ESC O x.
ARROWS_NORMAL = {"right": b"\x1b[C", "down": b"\x1b[B", "up": b"\x1b[A", "left": b"\x1b[D"}
ARROWS_APP = {"right": b"\x1bOC", "down": b"\x1bOB", "up": b"\x1bOA", "left": b"\x1bOD"}
PGDN = b"\x1b[6~"
PGUP = b"\x1b[5~"

# How each tool is started and left.
TOOLS = {
    "bytaram": {"quit": b"\x1b", "package": None},
    "hexedit": {"quit": b"\x03", "package": "hexedit"},
    "hexer": {"quit": b"\x1b:q!\r", "package": "hexer"},
    "bvi": {"quit": b"\x1b:q!\r", "package": "bvi"},
    "dhex": {"quit": b"\x1b", "package": "dhex"},
}
# Downs that take every viewer to the last row of its window, so that the next Downs scroll.
DOWNS_TO_BOTTOM = 30


class Pty_run:
    """One viewer process on a pseudo-terminal of its own."""

    def __init__(self, argv, cwd, home=None):
        path = shutil.which(argv[0]) or argv[0]
        self.pid, master, self.t0 = spawn_on_pty([path] + list(argv[1:]), cwd, pty_env(home))
        self.fd = master
        self.out = bytearray()
        self.status = None
        self.rusage = None

    def read_until_quiet(self, quiet=QUIET_S, timeout=FIRST_TIMEOUT_S):
        """Reads until the output has been silent for `quiet`; returns (bytes, time of the last byte)."""
        got = bytearray()
        last = None
        deadline = time.monotonic() + timeout
        while True:
            now = time.monotonic()
            wait = quiet if last is None else max(0.0, last + quiet - now)
            if last is None and now >= deadline:
                break
            if last is not None and wait <= 0:
                break
            r, _, _ = select.select([self.fd], [], [], wait if last is not None else min(wait, deadline - now))
            if not r:
                if last is not None:
                    break
                continue
            try:
                chunk = os.read(self.fd, 65536)
            except OSError:
                break
            if not chunk:
                break
            last = time.monotonic()
            got += chunk
        self.out += got
        return bytes(got), last

    def send(self, data):
        t = time.monotonic()
        os.write(self.fd, data)
        return t

    def first_byte_after(self, timeout=2.0):
        r, _, _ = select.select([self.fd], [], [], timeout)
        return time.monotonic() if r else None

    def peak_rss_kb(self):
        # VmHWM belongs to the program's own address space; the rusage of the child would also
        # count the forked Python that exec'd it.
        with open(f"/proc/{self.pid}/status") as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
        return float("nan")

    def pss_kb(self):
        # The proportional set size: each shared page counted by the share of it this process
        # has, so that the C library every program maps weighs what it costs this one.
        with open(f"/proc/{self.pid}/smaps_rollup") as f:
            for line in f:
                if line.startswith("Pss:"):
                    return int(line.split()[1])
        return float("nan")

    def cpu_seconds(self):
        with open(f"/proc/{self.pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def finish(self, quit_key):
        try:
            os.write(self.fd, quit_key)
        except OSError:
            pass
        deadline = time.monotonic() + 2.0
        while time.monotonic() < deadline:
            pid, status, ru = os.wait4(self.pid, os.WNOHANG)
            if pid:
                self.status, self.rusage = status, ru
                break
            try:
                if select.select([self.fd], [], [], 0.05)[0]:
                    os.read(self.fd, 65536)
            except OSError:
                time.sleep(0.05)
        else:
            os.kill(self.pid, signal.SIGKILL)
            _, self.status, self.rusage = os.wait4(self.pid, 0)
        os.close(self.fd)


def measure(argv, quit_key, cwd, idle_s, home=None):
    run = Pty_run(argv, cwd, home)
    first, t_last = run.read_until_quiet()
    if t_last is None:
        run.finish(quit_key)
        raise RuntimeError(f"{argv[0]} showed nothing")
    res = {"first_ms": (t_last - run.t0) * 1000, "first_b": len(first)}
    arrows = ARROWS_APP if b"\x1b[?1h" in first else ARROWS_NORMAL

    def key_bytes(k, times=1, quiet=QUIET_S):
        # Bytes per key, averaged over a few presses: a viewer may answer the first press of a
        # key more cheaply than the next (a cursor that stays inside one byte, say).
        total = 0
        for _ in range(times):
            run.send(k)
            got, _ = run.read_until_quiet(quiet=quiet, timeout=2.0)
            total += len(got)
        return total / times

    res["right_b"] = key_bytes(arrows["right"], KEY_PRESSES)
    res["down_b"] = key_bytes(arrows["down"], KEY_PRESSES)

    # Latency: key written to the last byte of its answer, alternating Up and Down inside the
    # first screen, so that every key has an answer of the same kind.
    lat = []
    for i in range(LATENCY_KEYS):
        t = run.send(arrows["up"] if i % 2 == 0 else arrows["down"])
        _, t_end = run.read_until_quiet(quiet=0.05, timeout=2.0)
        if t_end is not None:
            lat.append((t_end - t) * 1000)
    res["latency_ms"] = statistics.median(lat) if lat else float("nan")

    key_bytes(arrows["down"], DOWNS_TO_BOTTOM, quiet=0.05)
    res["scroll_b"] = key_bytes(arrows["down"], KEY_PRESSES)
    res["pgdn_b"] = key_bytes(PGDN)

    if idle_s > 0:
        c0, w0 = run.cpu_seconds(), time.monotonic()
        # Keep reading (nothing should come) while the viewer waits for a key.
        run.read_until_quiet(quiet=idle_s, timeout=idle_s)
        c1, w1 = run.cpu_seconds(), time.monotonic()
        res["idle_cpu_pct"] = 100.0 * (c1 - c0) / (w1 - w0)
    res["rss_kb"] = run.peak_rss_kb()
    res["pss_kb"] = run.pss_kb()
    run.finish(quit_key)
    return res


# dhex asks for the sequence of every key on its first start and keeps them in ~/.dhexrc.
DHEX_KEYS = {
    "KEYESC": b"\x1b", "KEYF1": b"\x1bOP", "KEYF2": b"\x1bOQ", "KEYF3": b"\x1bOR", "KEYF4": b"\x1bOS",
    "KEYF5": b"\x1b[15~", "KEYF6": b"\x1b[17~", "KEYF7": b"\x1b[18~", "KEYF8": b"\x1b[19~",
    "KEYF9": b"\x1b[20~", "KEYF10": b"\x1b[21~", "KEYBACKSPACE": b"\x7f", "KEYDEL": b"\x1b[3~",
    "KEYENTER": b"\r", "KEYTAB": b"\t", "KEYUP": b"\x1bOA", "KEYDOWN": b"\x1bOB", "KEYRIGHT": b"\x1bOC",
    "KEYLEFT": b"\x1bOD", "KEYPGUP": b"\x1b[5~", "KEYPGDOWN": b"\x1b[6~", "KEYHOME": b"\x1bOH",
    "KEYEND": b"\x1bOF",
}


def prepare_dhex(home, cwd, name):
    import re
    run = Pty_run(["dhex", name], cwd, home)
    out, _ = run.read_until_quiet()
    for _ in range(len(DHEX_KEYS) + 2):
        asked = re.findall(rb"(KEY[A-Z0-9]+):", out)
        if b"(Y/N)" in out or not asked:
            break
        run.send(DHEX_KEYS.get(asked[-1].decode(), b"\x1b"))
        out, _ = run.read_until_quiet(quiet=0.3)
    run.send(b"Y")
    run.read_until_quiet(quiet=0.3)
    run.finish(b"\x1b")
    return os.path.exists(os.path.join(home, ".dhexrc"))


def ensure_peer(name):
    if shutil.which(name):
        return True
    pkg = TOOLS[name]["package"]
    if os.geteuid() == 0 and pkg:
        subprocess.run(["apt-get", "install", "-y", "--no-install-recommends", pkg],
                       stdout=subprocess.DEVNULL, env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
        return shutil.which(name) is not None
    print(f"{name} is not installed (apt-get install {pkg}); skipped", file=sys.stderr)
    return False


# label, key, format, what bytaram is held against ("peer": the best peer, "floor": the bytes of
# what must change on the screen, "max": a figure it must not pass), and the goal: the most the
# ratio may be, or for "max" the figure itself.
FLOORS = {"right_b": 25.3, "down_b": 44.0, "scroll_b": 135.0}
ROWS = [
    ("first complete screen, ms", "first_ms", "{:.1f}", "peer", 0.9),
    ("bytes for the first screen", "first_b", "{:,.0f}", None, None),
    ("bytes per Right", "right_b", "{:.1f}", "floor", 1.1),
    ("bytes per Down inside the window", "down_b", "{:.1f}", "floor", 1.1),
    ("bytes per Down that scrolls", "scroll_b", "{:.1f}", "floor", 1.1),
    ("bytes per PgDn", "pgdn_b", "{:,.0f}", "max", 1339),
    ("key-to-screen latency, ms", "latency_ms", "{:.2f}", "peer", 1.1),
    ("peak resident memory, kB", "rss_kb", "{:,.0f}", "peer", 1.0),
    ("proportional set size at the end, kB", "pss_kb", "{:,.0f}", "peer", None),
    ("processor time while idle, %", "idle_cpu_pct", "{:.2f}", "max", 0.0),
]


def ratio_of(med, peers, key, against):
    """bytaram's figure over the best peer's or the floor, and what it was held against."""
    mine = med["bytaram"][key]
    if against == "floor":
        return mine / FLOORS[key], "floor %.1f" % FLOORS[key]
    vals = [(med[p][key], p) for p in peers if med[p][key] == med[p][key]]
    if not vals:
        return float("nan"), ""
    best, who = min(vals)
    return (mine / best if best else float("nan")), who


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--bytaram", default=os.path.join(here, "..", "build", "app", "bytaram"))
    ap.add_argument("--rounds", type=int, default=9)
    ap.add_argument("--idle-seconds", type=float, default=5.0)
    ap.add_argument("--peers", default="hexedit,hexer,bvi,dhex")
    ap.add_argument("--markdown", action="store_true", help="print the table as Markdown")
    args = ap.parse_args()

    tools = {"bytaram": [os.path.abspath(args.bytaram)]}
    for p in args.peers.split(","):
        if p and ensure_peer(p):
            tools[p] = [shutil.which(p)]
    if not os.access(tools["bytaram"][0], os.X_OK):
        sys.exit(f"no bytaram binary at {tools['bytaram'][0]}: build it first or pass --bytaram")

    with tempfile.TemporaryDirectory() as tmp:
        name = "sample.bin"
        make_file(os.path.join(tmp, name))
        homes = {}
        if "dhex" in tools:
            homes["dhex"] = os.path.join(tmp, "dhex-home")
            os.mkdir(homes["dhex"])
            if not prepare_dhex(homes["dhex"], tmp, name):
                print("dhex: key set-up failed; skipped", file=sys.stderr)
                del tools["dhex"]
        results = {t: [] for t in tools}
        for r in range(args.rounds):
            for t, argv in tools.items():
                # The idle figure needs one long wait per tool; the first round gives it.
                idle = args.idle_seconds if r == 0 else 0
                try:
                    results[t].append(measure(argv + [name], TOOLS.get(t, {"quit": b"\x03"})["quit"], tmp, idle,
                                              homes.get(t)))
                except RuntimeError as e:
                    print(f"round {r + 1}: {e}", file=sys.stderr)

    med = {}
    for t, runs in results.items():
        med[t] = {}
        for _, key, *_ in ROWS:
            vals = [x[key] for x in runs if key in x]
            med[t][key] = statistics.median(vals) if vals else float("nan")

    names = list(tools)
    peers = [t for t in names if t != "bytaram"]
    title = f"{FILE_SIZE}-byte file, pty 80 x 25, TERM=xterm-256color, median of {args.rounds} rounds"
    rows = []
    for label, key, fmt, against, goal in ROWS:
        cells = [fmt.format(med[t][key]) for t in names]
        ratio = verdict = ""
        if against == "max":
            verdict = ("yes" if med["bytaram"][key] <= goal else "NO") + f" (<= {goal:,})"
        elif against and (peers or against == "floor"):
            r, who = ratio_of(med, peers, key, against)
            ratio = f"{r:.2f} ({who})"
            if goal is not None:
                verdict = ("yes" if r <= goal else "NO") + f" (<= {goal})"
        rows.append((label, cells, ratio, verdict))
    if args.markdown:
        print(title + ":\n")
        print("| | " + " | ".join(names) + " | bytaram / best peer or floor | goal met |")
        print("|---|" + "---:|" * len(names) + "---|---|")
        for label, cells, ratio, verdict in rows:
            print(f"| {label} | " + " | ".join(cells) + f" | {ratio} | {verdict} |")
    else:
        print(title)
        print(f"{'':34}" + "".join(f"{t:>10}" for t in names) + f"{'ratio':>22}  goal")
        for label, cells, ratio, verdict in rows:
            print(f"{label:34}" + "".join(f"{c:>10}" for c in cells) + f"{ratio:>22}  {verdict}")
    print("ratio: bytaram over the best peer, or over the floor (the bytes of what must change on the"
          " screen); lower is better")


if __name__ == "__main__":
    main()
