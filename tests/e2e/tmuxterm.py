"""Runs the real bytaram binary in a private tmux server and reads its screen back.

    from tmuxterm import TmuxTerm

    with TmuxTerm(args=["file.bin"], cwd=some_dir) as t:    # 80 x 25, TERM=tmux-256color
        s = t.wait_for(lambda s: "F1 Opens" in s.text(24))   # -> Screen
        t.send("F10")               # tmux key names: F1, Up, C-Home, NPage, Escape, Enter, C-c
        t.send_text("abc")          # literal characters
        t.send_hex("1b 5b 41")      # raw bytes, as a terminal would send them
        s = t.stable()              # waits until 3 captures in a row are identical
        s.text(2)                   # row 2 as a string of 80 characters
        s.att(10, 2)                # PC attribute of a cell (0x1E), None for default colours
        s.cell(10, 2).ch            # "┌"; Cell also has fg, bg (terminal colour numbers)
        t.cursor()                  # (x, y, visible)
        t.resize(70, 20)
        status = t.wait_exit()      # exit status of bytaram
        t.assert_given_back(self)   # in a TestCase: the shell's prompt, no colours, cursor shown
        after = t.capture()         # the pane after the exit: the shell prompt

Sequences: tmux writes each send() to the pane at once, so keys in one send() can arrive in one
read. Send Escape on its own (and let 25 ms pass before the next key), or it joins what follows
it into an escape sequence, as on any terminal.

Keep TERM=tmux-256color (the default): under a description with back-colour erase (xterm-256color,
linux) the renderer clears runs of blanks instead of writing them, and capture-pane then loses their
colours although tmux shows them.

Environment inside the pane: only PATH, HOME, TERM=tmux-256color, LANG=C.UTF-8, PS1="$ " and
what env= adds. After bytaram ends, an interactive sh shows its prompt, so the pane (and the
tmux server) stays until close(). The server always ends in close(), __exit__ or at exit.
BYTARAM_BINARY (set by CTest) names the binary unless binary= is given.
"""

import atexit
import os
import re
import shlex
import shutil
import subprocess
import tempfile
import time
import unicodedata
from collections import namedtuple

__all__ = ["TmuxTerm", "Screen", "Cell", "binary_path", "FKEY_LINE", "message", "hex_line",
           "whole_for_conversion"]

# The message line between reports.
FKEY_LINE = "F1 Opens. F2 Saves. F3 Prints. ESC Quits."
# A wait for the screen or the program's end gives up no sooner than this, however short the
# caller's bound: on a loaded machine a step that takes a millisecond alone may take seconds.
# Tests that check how long something took measure it themselves.
MIN_WAIT_S = 30.0


def message(s):
    """The message line (row 24) of a screen, without the blanks around it."""
    return s.text(24).strip()


def hex_line(chunk, more):
    """One dump line as the viewer holds it, as bytes: up to 13 bytes as hex digits with commas
    (padded with 00), two blanks, the bytes as characters ('.' below 32), and two more blanks
    when another line follows."""
    chunk = bytes(chunk).ljust(13, b"\0")
    text = ",".join("%02X" % b for b in chunk).encode() + b"  "
    text += bytes(b if b >= 32 else ord(".") for b in chunk)
    return text + (b"  " if more else b"")


def whole_for_conversion(data):
    """data with every byte 26 that would begin a 13-byte line turned into 27, so that the
    conversion (which ends at such a byte) reads all of it."""
    data = bytearray(data)
    for i in range(0, len(data), 13):
        if data[i] == 26:
            data[i] = 27
    return bytes(data)

# Terminal colour number (ANSI order) of the PC colours 0-7: blue is PC 1, terminal 4.
_TERM_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]


def _pc_colour(c):
    if c is None or not isinstance(c, int) or c > 15:
        return None
    return _TERM_TO_PC[c & 7] | (c & 8)


class Cell(namedtuple("Cell", "ch fg bg bold reverse")):
    """One cell: its character and colours (0-255 terminal colour numbers, None = default)."""

    @property
    def att(self):
        """The PC attribute the colours stand for (bright fg through bold on 8 colours)."""
        fg, bg = (self.bg, self.fg) if self.reverse else (self.fg, self.bg)
        if self.bold and isinstance(fg, int) and fg < 8:
            fg += 8
        f, b = _pc_colour(fg), _pc_colour(bg)
        if f is None or b is None:
            return None
        return (b << 4) | f


_DEFAULT = Cell(" ", None, None, False, False)


class Screen:
    """A captured pane: rows of Cells."""

    def __init__(self, rows, width, height):
        self.rows = rows
        self.width = width
        self.height = height

    def cell(self, x, y):
        return self.rows[y][x]

    def att(self, x, y):
        return self.rows[y][x].att

    def text(self, y):
        return "".join(c.ch for c in self.rows[y])

    def lines(self):
        return [self.text(y) for y in range(self.height)]

    def atts(self, y):
        return [c.att for c in self.rows[y]]

    def __eq__(self, other):
        return isinstance(other, Screen) and self.rows == other.rows

    def dump(self):
        """Text and attributes side by side, for failure messages."""
        out = []
        for y in range(self.height):
            atts = " ".join("--" if a is None else "%02X" % a for a in self.atts(y))
            out.append("%2d |%s|" % (y, self.text(y)))
            out.append("   %s" % atts)
        return "\n".join(out)


_SGR = re.compile(r"\x1b\[([0-9;:]*)m")
_OTHER_ESC = re.compile(r"\x1b(\[[0-9;:?]*[ -/]*[@-~]|\][^\x07\x1b]*(\x07|\x1b\\)|.)")


def _apply_sgr(state, params):
    fg, bg, bold, rev = state
    nums = [int(p) if p else 0 for p in re.split(r"[;:]", params)] if params else [0]
    i = 0
    while i < len(nums):
        n = nums[i]
        if n == 0:
            fg, bg, bold, rev = None, None, False, False
        elif n == 1:
            bold = True
        elif n == 22:
            bold = False
        elif n == 7:
            rev = True
        elif n == 27:
            rev = False
        elif 30 <= n <= 37:
            fg = n - 30
        elif 40 <= n <= 47:
            bg = n - 40
        elif 90 <= n <= 97:
            fg = n - 90 + 8
        elif 100 <= n <= 107:
            bg = n - 100 + 8
        elif n == 39:
            fg = None
        elif n == 49:
            bg = None
        elif n in (38, 48) and i + 1 < len(nums):
            if nums[i + 1] == 5 and i + 2 < len(nums):
                colour = nums[i + 2]
                i += 2
            elif nums[i + 1] == 2 and i + 4 < len(nums):
                colour = ("rgb",) + tuple(nums[i + 2:i + 5])
                i += 4
            else:
                colour = None
                i += 1
            if n == 38:
                fg = colour
            else:
                bg = colour
        i += 1
    return fg, bg, bold, rev


def parse_capture(text, width, height):
    """Parses `capture-pane -p -e -N` output; colour state carries across lines, as tmux writes it."""
    state = (None, None, False, False)
    rows = []
    for line in text.split("\n")[:height]:
        row = []
        pos = 0
        while pos < len(line):
            if line[pos] == "\x1b":
                m = _SGR.match(line, pos)
                if m:
                    state = _apply_sgr(state, m.group(1))
                    pos = m.end()
                    continue
                m = _OTHER_ESC.match(line, pos)
                pos = m.end() if m else pos + 1
                continue
            ch = line[pos]
            pos += 1
            if unicodedata.combining(ch) and row:
                # A combining mark joins the character before it, in that character's cell.
                base = len(row) - 1 if row[-1].ch else len(row) - 2
                row[base] = row[base]._replace(ch=row[base].ch + ch)
                continue
            row.append(Cell(ch, *state))
            if unicodedata.east_asian_width(ch) in ("W", "F"):
                row.append(Cell("", *state))
        row = row[:width]
        row += [_DEFAULT] * (width - len(row))
        rows.append(row)
    while len(rows) < height:
        rows.append([_DEFAULT] * width)
    return Screen(rows, width, height)


def binary_path():
    path = os.environ.get("BYTARAM_BINARY")
    if not path:
        root = os.environ.get("BYTARAM_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
        path = os.path.join(root, "build", "app", "bytaram")
    return os.path.abspath(path)


_live = set()


@atexit.register
def _kill_leftovers():
    for t in list(_live):
        t.close()


class TmuxTerm:
    _count = 0

    def __init__(self, args=(), cwd=None, env=None, width=80, height=25, binary=None, term="tmux-256color"):
        if shutil.which("tmux") is None:
            raise RuntimeError("tmux is not installed")
        TmuxTerm._count += 1
        self.socket = "bt-%d-%d-%d" % (os.getpid(), TmuxTerm._count, int(time.time() * 1000) % 100000)
        self.dir = tempfile.mkdtemp(prefix="bt-e2e-")
        self.status_file = os.path.join(self.dir, "status")
        self.binary = binary or binary_path()
        self.width, self.height = width, height
        self._closed = False
        # tmux decides from its own locale whether panes speak UTF-8.
        self._server_env = {k: v for k, v in os.environ.items() if not k.startswith(("TMUX", "LC_"))}
        self._server_env["LANG"] = "C.UTF-8"
        inner = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": os.environ.get("HOME", self.dir),
            "TERM": term,
            "LANG": "C.UTF-8",
            "PS1": "$ ",
        }
        inner.update(env or {})
        script = '"$0" "$@"; echo $? > %s; exec sh -i' % shlex.quote(self.status_file)
        cmd = ["env", "-i"] + ["%s=%s" % kv for kv in inner.items()]
        cmd += ["sh", "-c", script, self.binary] + [str(a) for a in args]
        shell_cmd = " ".join(shlex.quote(c) for c in cmd)
        if cwd:
            shell_cmd = "cd %s && %s" % (shlex.quote(str(cwd)), shell_cmd)
        _live.add(self)
        self._tmux("set", "-g", "default-terminal", term, ";",
                   "set", "-g", "remain-on-exit", "on", ";",
                   "new-session", "-d", "-s", "bt", "-x", str(width), "-y", str(height), shell_cmd)

    # -- tmux plumbing
    def _tmux(self, *args, check=True):
        r = subprocess.run(["tmux", "-L", self.socket, "-f", "/dev/null"] + list(args),
                           env=self._server_env, stdin=subprocess.DEVNULL,
                           stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=20)
        if check and r.returncode != 0:
            raise RuntimeError("tmux %s failed: %s" % (" ".join(args), r.stderr.decode(errors="replace")))
        return r.stdout.decode("utf-8", errors="replace")

    def close(self):
        if self._closed:
            return
        self._closed = True
        _live.discard(self)
        self._tmux("kill-server", check=False)
        shutil.rmtree(self.dir, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # -- input
    def send(self, *keys):
        """tmux key names (F1, Up, C-Home, PPage, Escape, Enter, C-c, ...), each one key."""
        self._tmux("send-keys", "-t", "bt", *keys)

    def send_text(self, text):
        self._tmux("send-keys", "-t", "bt", "-l", text)

    def send_hex(self, hexbytes):
        """Raw bytes, e.g. "1b 5b 41" or b"\\x1b[A"."""
        if isinstance(hexbytes, (bytes, bytearray)):
            parts = ["%02x" % b for b in hexbytes]
        else:
            parts = hexbytes.split()
        self._tmux("send-keys", "-t", "bt", "-H", *parts)

    def send_mouse(self, *events):
        """SGR mouse reports in one write, as a terminal sends them: (code, x, y, press) with
        0-based cells; code 0 the left button, 64/65 the wheel up/down, +4 Shift."""
        data = b"".join(b"\x1b[<%d;%d;%d%s" % (code, x + 1, y + 1, b"M" if press else b"m")
                        for code, x, y, press in events)
        self.send_hex(data)

    def click(self, x, y):
        self.send_mouse((0, x, y, True), (0, x, y, False))

    def mouse_reporting(self):
        """Whether the program asked the pane for button events in the SGR form."""
        flags = self._tmux("display", "-p", "-t", "bt", "#{mouse_standard_flag}#{mouse_sgr_flag}").strip()
        return flags == "11"

    def resize(self, width, height):
        self._tmux("resize-window", "-t", "bt", "-x", str(width), "-y", str(height))
        self.width, self.height = width, height

    # -- output
    def size(self):
        w, h = self._tmux("display", "-p", "-t", "bt", "#{pane_width},#{pane_height}").strip().split(",")
        return int(w), int(h)

    def capture(self):
        w, h = self.size()
        return parse_capture(self._tmux("capture-pane", "-p", "-e", "-N", "-t", "bt"), w, h)

    def cursor(self):
        x, y, flag = self._tmux("display", "-p", "-t", "bt", "#{cursor_x},#{cursor_y},#{cursor_flag}").strip().split(",")
        return int(x), int(y), flag == "1"

    def alternate_screen(self):
        return self._tmux("display", "-p", "-t", "bt", "#{alternate_on}").strip() == "1"

    def wait_for(self, pred, timeout=10.0, interval=0.05):
        """Captures until pred(screen) holds; returns that screen, or fails showing the last one."""
        timeout = max(timeout, MIN_WAIT_S)
        end = time.monotonic() + timeout
        while True:
            s = self.capture()
            if pred(s):
                return s
            if time.monotonic() > end:
                raise AssertionError("screen did not reach the expected state in %.1f s:\n%s" % (timeout, s.dump()))
            time.sleep(interval)

    def stable(self, timeout=10.0, count=3, interval=0.05):
        """Waits until count captures in a row (and the cursor) are identical; returns the screen."""
        timeout = max(timeout, MIN_WAIT_S)
        end = time.monotonic() + timeout
        last, same = None, 0
        while True:
            s = (self.capture(), self.cursor())
            same = same + 1 if s == last else 1
            last = s
            if same >= count:
                return s[0]
            if time.monotonic() > end:
                raise AssertionError("screen never settled in %.1f s:\n%s" % (timeout, s[0].dump()))
            time.sleep(interval)

    # -- the program's end
    def exited(self):
        return os.path.exists(self.status_file) and os.path.getsize(self.status_file) > 0

    def wait_exit(self, timeout=10.0):
        """The exit status of bytaram (128 + n when signal n ended it)."""
        timeout = max(timeout, MIN_WAIT_S)
        end = time.monotonic() + timeout
        while not self.exited():
            if time.monotonic() > end:
                raise AssertionError("bytaram still running after %.1f s:\n%s" % (timeout, self.capture().dump()))
            time.sleep(0.05)
        with open(self.status_file) as f:
            return int(f.read().strip())

    def assert_given_back(self, tc):
        """Asserts on the TestCase tc that bytaram gave the terminal back as it found it: its
        screen gone (no alternate screen), the cursor visible, no colour or bold left on any cell.
        Waits for the shell's prompt first and returns that screen."""
        s = self.wait_for(lambda s: any(line.startswith("$") for line in s.lines()))
        tc.assertFalse(self.alternate_screen())
        tc.assertTrue(self.cursor()[2], "cursor left hidden")
        tc.assertEqual({s.cell(x, y)[1:] for y in range(s.height) for x in range(s.width)},
                       {(None, None, False, False)}, s.dump())
        return s

    def program_pid(self, binary=None):
        """Process id of bytaram (found below the pane's shells; binary, when the program given
        to the pane starts it), or None once it has ended."""
        if self.exited():
            return None
        want = os.path.realpath(binary or self.binary)
        todo = [self._tmux("display", "-p", "-t", "bt", "#{pane_pid}").strip()]
        while todo:
            pid = todo.pop()
            try:
                if os.path.realpath("/proc/%s/exe" % pid) == want:
                    return int(pid)
                with open("/proc/%s/task/%s/children" % (pid, pid)) as f:
                    todo += f.read().split()
            except OSError:
                continue
        return None
