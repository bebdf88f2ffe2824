"""Hostile and odd input given to the real binary in a real terminal: each case ends in the
documented screen within bounded time and memory, the program never crashes, and ESC gives the
terminal back as it was."""

import fcntl
import os
import random
import re
import shutil
import struct
import sys
import termios
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxterm import FKEY_LINE, TmuxTerm, binary_path, message  # noqa: E402

TOO_LARGE = "Warning: File is too large and will not completely display or save."
EMPTY_STATUS = "    1 lines   Line:1     Col:1     char:1          0 bytes"
CUT_STATUS = "  ?   lines   Line:1     Col:1     char:1        ?   bytes"
FULL_STATUS = " 5999 lines   Line:1     Col:1     char:1      77987 bytes"
MEMORY_LIMIT_KB = 32 * 1024   # the program needs about 3 MB; anything near this is a leak
CUT_WAIT_S = 15               # the warning's wait before a cut file is shown


def status_row(s):
    return s.text(3)[11:69]


def frame_whole(s):
    """The viewer's frame and the 80-column rows are intact: no byte reached the terminal as a
    control character that would have moved the cursor or changed the colours."""
    return (all(len(line) == 80 for line in s.lines())
            and s.text(2)[10] == "┌" and s.text(2)[70] == "┐" and s.text(22)[10] == "└"
            and all(s.cell(70, y).ch == "│" for y in range(3, 22))
            and all(s.att(x, 0) == 0x4F for x in range(80)))


def peak_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


class BadInput(unittest.TestCase):
    def setUp(self):
        self.dir = os.path.realpath(tempfile.mkdtemp(prefix="bt-bad-"))
        os.chmod(self.dir, 0o755)   # the unprivileged user of one case must get in

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return name

    # Each case prepares the directory and returns (arguments, program run in front of bytaram).
    def case_directory(self):
        os.mkdir(self.path("adir"))
        return ["adir"], []

    def case_unreadable(self):
        self.write("secret", b"hidden")
        os.chmod(self.path("secret"), 0)
        if os.geteuid() != 0:
            return ["secret"], []
        # Root reads any file: run as an ordinary user, who is refused as everyone else would be.
        return ["secret"], ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]

    def case_fifo_without_writer(self):
        os.mkfifo(self.path("fifo"), 0o600)
        return ["fifo"], []

    def case_dev_zero(self):
        return ["/dev/zero"], []

    def case_sparse_10_gib(self):
        with open(self.path("sparse"), "wb") as f:
            f.truncate(10 << 30)
        return ["sparse"], []

    def case_long_path(self):
        # Nested directories making a path of 4,000 characters; the file at its end is read.
        rel, part = "", "d" * 199
        while len(self.dir) + 1 + len(rel) + len(part) + 1 + 8 < 4000:
            rel = os.path.join(rel, part)
            os.mkdir(self.path(rel))
        name = os.path.join(self.path(rel), "f" * (4000 - len(self.path(rel)) - 1))
        assert len(name) == 4000, len(name)
        with open(name, "wb") as f:
            f.write(b"Hello, world!")
        return [name], []

    CASES = [
        # name, expected status row, expected message
        ("directory", case_directory, EMPTY_STATUS, "Cannot open adir: Is a directory"),
        ("file without read permission", case_unreadable, EMPTY_STATUS, "Cannot open secret: Permission denied"),
        ("FIFO with no writer", case_fifo_without_writer, EMPTY_STATUS, FKEY_LINE),
        ("/dev/zero", case_dev_zero, CUT_STATUS, TOO_LARGE),
        ("sparse file of 10 GiB", case_sparse_10_gib, CUT_STATUS, TOO_LARGE),
        ("path of 4,000 characters", case_long_path,
         "    1 lines   Line:1     Col:1     char:1         13 bytes", FKEY_LINE),
    ]

    def run_case(self, args, prefix, want_status, want_message):
        binary = binary_path()
        cut = want_message == TOO_LARGE
        with TmuxTerm(args=prefix + [binary] + args if prefix else args, cwd=self.dir,
                      binary=prefix[0] if prefix else None) as t:
            if cut:
                # The warning stands through its wait; only then is the document shown.
                t.wait_for(lambda s: message(s) == TOO_LARGE, timeout=10)
            s = t.wait_for(lambda s: status_row(s) == want_status, timeout=CUT_WAIT_S + 10 if cut else 10)
            self.assertEqual(message(s), want_message, s.dump())
            self.assertTrue(frame_whole(s), s.dump())
            pid = t.program_pid(binary)
            self.assertIsNotNone(pid, "bytaram is not running")
            self.assertLess(peak_kb(pid), MEMORY_LIMIT_KB)
            self.quit_and_check(t)

    def quit_and_check(self, t, timeout=5):
        t.send("Escape")
        self.assertEqual(t.wait_exit(timeout=timeout), 0)
        t.assert_given_back(self)

    def test_cases(self):
        for name, prepare, want_status, want_message in self.CASES:
            with self.subTest(name):
                self.tearDown()
                self.setUp()
                args, prefix = prepare(self)
                self.run_case(args, prefix, want_status, want_message)

    def test_name_with_escape_sequence_newline_and_invalid_utf8(self):
        name = "a\x1b[31mred\x1b]0;title\x07\nline\xff\xfe.bin"
        raw = os.fsencode(self.dir) + b"/" + name.encode("latin-1")
        with open(raw, "wb") as f:
            f.write(b"Hello, world!")
        with TmuxTerm(args=[name.encode("latin-1").decode("utf-8", "surrogateescape")], cwd=self.dir) as t:
            s = t.wait_for(lambda s: status_row(s).startswith("    1 lines"))
            self.assertTrue(frame_whole(s), s.dump())
            self.assertIn("48,65,6C,6C,6F", s.text(4), s.dump())
            # Nothing turned red but the highlight: the escape sequence in the name was shown, not
            # obeyed.
            red = [(x, y) for y in range(25) for x in range(80)
                   if s.cell(x, y).fg in (1, 9) and s.att(x, y) != 0x34]
            self.assertEqual(red, [], s.dump())
            # The saved message names the file; it too is shown, not obeyed.
            t.send("F2")
            s = t.wait_for(lambda s: "has been saved as" in s.text(24))
            self.assertTrue(frame_whole(s), s.dump())
            self.assertTrue(all(s.cell(x, 24).att == 0x70 for x in range(80)), s.dump())
            self.quit_and_check(t)

    def test_file_that_shrinks_while_it_is_read(self):
        self.write("shrinking", bytes(range(27, 256)) * 20)
        stop = threading.Event()

        def churn():
            # The file grows past the document's limit and is cut back to 5,000 bytes, again and
            # again, so the conversion meets it at any size.
            rng = random.Random(3)
            big = bytes(rng.randrange(27, 256) for _ in range(200_000))
            while not stop.is_set():
                with open(self.path("shrinking"), "r+b") as f:
                    f.write(big)
                    f.flush()
                    f.truncate(5000)

        worker = threading.Thread(target=churn, daemon=True)
        worker.start()
        try:
            for _ in range(3):
                with TmuxTerm(args=["shrinking"], cwd=self.dir) as t:
                    # A file read while it was past the limit is shown after the warning's wait,
                    # and the warning stays on the line.
                    s = t.wait_for(lambda s: re.match(r"^ *(\d+|\?) +lines", status_row(s)) and
                                   message(s) in (FKEY_LINE, TOO_LARGE), timeout=CUT_WAIT_S + 10)
                    m = re.match(r"^ *(\d+|\?) +lines.* +(\d+|\?) +bytes$", status_row(s))
                    self.assertIsNotNone(m, s.dump())
                    self.assertEqual(message(s), TOO_LARGE if m.group(1) == "?" else FKEY_LINE, s.dump())
                    self.assertTrue(frame_whole(s), s.dump())
                    # Whatever size the file had, the document holds the lines it counts: the
                    # last one is there to go to (a cut document holds 5999).
                    last = 5999 if m.group(1) == "?" else int(m.group(1))
                    t.send("C-NPage")
                    s = t.wait_for(lambda s: "Line:%-5d" % last in status_row(s), timeout=30)
                    self.assertTrue(frame_whole(s), s.dump())
                    self.quit_and_check(t)
        finally:
            stop.set()
            worker.join(5)

    def test_five_megabytes_of_random_keys(self):
        rng = random.Random(11)
        self.write("doc.bin", bytes(rng.randrange(256) for _ in range(20_000)))
        data = bytearray()
        # Random bytes as typed: every byte but ESC (which would end the program or turn what
        # follows into a function key), with the cursor and page keys in among them.
        moves = [b"\x1b[A", b"\x1b[B", b"\x1b[C", b"\x1b[D", b"\x1b[5~", b"\x1b[6~", b"\x1b[1~", b"\x1b[4~",
                 b"\x1b[1;5H", b"\x1b[1;5F", b"\x1b[5;5~", b"\x1b[6;5~"]
        plain = bytes(b for b in range(256) if b != 0x1B)
        while len(data) < 5 * 1024 * 1024:
            data += bytes(rng.choice(plain) for _ in range(997))
            data += rng.choice(moves)
        keys = self.write("keys", bytes(data))
        with TmuxTerm(args=["doc.bin"], cwd=self.dir) as t:
            t.wait_for(lambda s: message(s) == FKEY_LINE)
            pid = t.program_pid()
            t._tmux("load-buffer", "-b", "keys", self.path(keys))
            t._tmux("paste-buffer", "-r", "-d", "-b", "keys", "-t", "bt")
            # Every key is taken: the program is still there and answers once the input is read.
            deadline = time.monotonic() + 300
            quiet = 0
            while time.monotonic() < deadline and quiet < 3:
                time.sleep(0.3)
                quiet = 0 if self.pending_input(pid) else quiet + 1
            self.assertEqual(quiet, 3, "the keys were not read within 300 s")
            self.assertEqual(t.program_pid(), pid, "bytaram ended")
            self.assertLess(peak_kb(pid), MEMORY_LIMIT_KB)
            s = t.stable()
            self.assertTrue(frame_whole(s), s.dump())
            self.quit_and_check(t, timeout=60)

    @staticmethod
    def pending_input(pid):
        """Whether bytes still wait on the program's terminal input (its fd 0)."""
        try:
            with open("/proc/%d/fd/0" % pid, "rb", buffering=0) as tty:
                return struct.unpack("i", fcntl.ioctl(tty, termios.FIONREAD, b"\0" * 4))[0] > 0
        except OSError:
            return False

if __name__ == "__main__":
    unittest.main(verbosity=2)
