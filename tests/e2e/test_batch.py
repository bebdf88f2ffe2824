"""--dump and --print run from scripts: the dump on standard output is F2's NAME.HEX byte for
byte, the printout on a port is F3's, a reader that goes away ends the dump as a pipe's writer
ends, and errors are told on standard error with the status a script can test."""

import os
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxterm import FKEY_LINE, TmuxTerm, binary_path, hex_line  # noqa: E402

SAVED_TAIL = ". F1 Opens. F3 Prints. ESC Exits."
DONE = "Printing done. F1 Opens. F2 Saves. F3 Prints. ESC Quits."


def run(args, cwd, stdin=subprocess.DEVNULL, env=None):
    full_env = {k: v for k, v in os.environ.items() if k != "TERM"}  # no terminal is needed
    full_env.update(env or {})
    return subprocess.run([binary_path()] + args, cwd=cwd, stdin=stdin, capture_output=True,
                          env=full_env, timeout=120)


def f2_of(path, cwd, args=()):
    """What F2 saves for the file, in a real terminal."""
    name = os.path.basename(path)
    with TmuxTerm(args=list(args) + [path], cwd=cwd) as t:
        # A cut file shows its warning for 15 seconds; F2 is served after it.
        t.wait_for(lambda s: FKEY_LINE in s.text(24) or "too large" in s.text(24), timeout=30)
        t.send("F2")
        t.wait_for(lambda s: (name + " has been saved as") in s.text(24), timeout=60)
        t.send("Escape")
        t.wait_exit(timeout=10)
    hex_path = os.path.join(cwd, name.split(".")[0] + ".HEX")
    with open(hex_path, "rb") as f:
        data = f.read()
    os.unlink(hex_path)
    return data


class Dump(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="bt-batch-")
        self.addCleanup(self.dir.cleanup)
        self.d = self.dir.name

    def file(self, name, data):
        path = os.path.join(self.d, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def test_dump_is_f2s_file_byte_for_byte(self):
        cut = bytes(65 + i % 26 for i in range(5999 * 13 + 1))
        cases = [
            ("all 256 values", bytes(range(256)), ()),
            ("all 256 values, whole", bytes(range(256)), ("--whole",)),
            ("cut after 5,999 lines", cut, ()),
        ]
        for what, data, args in cases:
            with self.subTest(what):
                path = self.file("data.bin", data)
                saved = f2_of(path, self.d, args)
                r = run(["--dump"] + list(args) + [path], self.d)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(r.stdout, saved)
                with open(path, "rb") as f:
                    r = run(["--dump"] + list(args) + ["-"], self.d, stdin=f)
                self.assertEqual(r.stdout, saved)
                self.assertEqual(sorted(os.listdir(self.d)), ["data.bin"])

    def test_a_closed_pipe_ends_the_dump_quietly(self):
        # An endless input: the dump streams, so the first line comes at once.
        p = subprocess.Popen([binary_path(), "--dump", "--whole", "/dev/zero"], stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
        first = p.stdout.readline()
        p.stdout.close()
        self.assertEqual(p.wait(timeout=60), -signal.SIGPIPE)
        self.assertEqual(p.stderr.read(), b"")
        p.stderr.close()
        self.assertEqual(first, hex_line(bytes(13), True) + b"\r\n")
        # As a shell sees it, also when the parent had SIGPIPE ignored.
        script = '"$0" --dump --whole /dev/zero | head -1 > /dev/null; echo "${PIPESTATUS[0]}"'
        for ignored in (False, True):
            with self.subTest(sigpipe_ignored=ignored):
                pre = (lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN)) if ignored else None
                r = subprocess.run(["bash", "-c", script, binary_path()], capture_output=True, timeout=60,
                                   preexec_fn=pre)
                self.assertEqual(r.stdout, b"141\n")
                self.assertEqual(r.stderr, b"")

    def test_a_4_gib_sparse_file_with_whole(self):
        path = os.path.join(self.d, "sparse.img")
        size = 4 << 30
        with open(path, "wb") as f:
            f.truncate(size)
            f.seek(size - 3)
            f.write(b"\x01\x02\x03")
        p = subprocess.Popen([binary_path(), "--dump", "--whole", path], stdout=subprocess.PIPE)
        first = p.stdout.read(57)
        # Only the end is kept: the rest passes through a small buffer.
        tail = b""
        while True:
            chunk = p.stdout.read(1 << 20)
            if not chunk:
                break
            tail = (tail + chunk)[-200:]
        self.assertEqual(p.wait(timeout=600), 0)
        p.stdout.close()
        self.assertEqual(first, hex_line(bytes(13), True) + b"\r\n")
        last = (size % 13) or 13  # bytes on the last line
        want = hex_line(bytes(last - 3) + b"\x01\x02\x03", False) + b"\r\n\x1a"
        self.assertEqual(tail[-len(want):], want)

    def test_errors_and_warnings_on_standard_error(self):
        r = run(["--dump", "/proc/self/mem"], self.d)
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr, b"bytaram: /proc/self/mem: Input/output error\n")
        r = run(["--dump", "/dev/zero"], self.d)
        self.assertEqual(r.returncode, 0)
        self.assertEqual(len(r.stdout), 5999 * 57 + 1)
        self.assertIn(b"/dev/zero is too large", r.stderr)
        r = run(["--dump", "--print", "x"], self.d)
        self.assertEqual(r.returncode, 2)
        self.assertTrue(r.stderr.startswith(b"bytaram: --dump and --print cannot be given together\n"))
        # Without --dump, output to a pipe is refused with the way to it.
        r = run(["x"], self.d, env={"TERM": "xterm-256color"})
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr, b"bytaram: standard output is not a terminal; "
                                   b"use --dump to write the dump to standard output\n")


class PrintToAFile(unittest.TestCase):
    def test_print_is_f3s_printout(self):
        with tempfile.TemporaryDirectory(prefix="bt-batch-print-") as d:
            data = bytes((i * 7 + 1) % 256 for i in range(13 * 130 + 4))
            data = bytes(27 if i % 13 == 0 and b == 26 else b for i, b in enumerate(data))
            with open(os.path.join(d, "doc.bin"), "wb") as f:
                f.write(data)
            by_f3 = os.path.join(d, "f3.prn")
            env = {"BYTARAM_LPT1": by_f3, "BYTARAM_LPT2": "", "BYTARAM_LPT3": ""}
            with TmuxTerm(args=["doc.bin"], cwd=d, env=env) as t:
                t.wait_for(lambda s: FKEY_LINE in s.text(24))
                t.send("F3")
                t.wait_for(lambda s: DONE in s.text(24), timeout=30)
                t.send("Escape")
                t.wait_exit(timeout=10)
            by_print = os.path.join(d, "print.prn")
            r = run(["--print", "--printer=" + by_print, "doc.bin"], d)
            self.assertEqual((r.returncode, r.stdout, r.stderr), (0, b"", b""))
            with open(by_f3, "rb") as a, open(by_print, "rb") as b:
                printed = b.read()
                self.assertEqual(printed, a.read())
            self.assertEqual(printed.count(b"\f"), 3)
            self.assertFalse(os.path.exists(os.path.join(d, "p.buf")))
            # LPT1 from the settings, as F3 finds it.
            os.unlink(by_f3)
            r = run(["--print", "doc.bin"], d, env=env)
            self.assertEqual(r.returncode, 0, r.stderr)
            with open(by_f3, "rb") as a:
                self.assertEqual(a.read(), printed)


if __name__ == "__main__":
    unittest.main(verbosity=2)
