"""F3 in a real terminal: the printout reaches a print service of the test's own, or a FIFO named
as LPT1, byte for byte; a stopped queue and a queue without paper hold the printout back."""

import os
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxterm import FKEY_LINE, TmuxTerm, hex_line, message, whole_for_conversion  # noqa: E402

ROOT = os.environ.get("BYTARAM_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
SERVER_SCRIPT = os.path.join(ROOT, "tests", "cups", "cupsd.sh")

PRINTING = "Printing in background.    Don't Exit until done!!    F1 Opens. F2 Saves."
OFFLINE = "Bring Printer Online."
NO_PAPER = "Printer out of paper!"


def hex_lines(data):
    """The document's lines, two blanks more on every line but the last."""
    return [hex_line(data[start:start + 13], start + 13 < len(data)) for start in range(0, len(data), 13)]


def printout(lines, fullname):
    """The page rules: a header on every page, 51 lines on page 1 and 50 on every later full page,
    each such page ending in two empty lines, "Page: N" and a form feed; the last page holds the
    rest and a form feed."""
    m = b" " * 10
    rule = b"_" * 53
    header = m + rule + b"\r\n" + m + fullname + b"\r\n" + m + rule + b"\r\n\r\n\r\n"
    out, rest, number = [], list(lines), 1

    def page(count, num):
        out.append(header)
        for _ in range(count):
            out.append(m + rest.pop(0) + b"\r\n")
        if num:
            out.append(b"\r\n\r\n" + m + b"Page: %d\r\n" % num)
        out.append(b"\f")

    if len(rest) > 50:
        page(51, number)
        number += 1
        while len(rest) >= 50:
            page(50, number)
            number += 1
    page(len(rest), 0)
    return b"".join(out)


def document(n_lines, seed):
    """n_lines x 13 bytes with all byte values and no byte 26 where a line would begin."""
    return whole_for_conversion((i * 7 + seed) % 256 for i in range(13 * n_lines))


def wait_until(pred, timeout=30.0):
    end = time.monotonic() + timeout
    while not pred():
        if time.monotonic() > end:
            return False
        time.sleep(0.05)
    return True


class PrintService(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not os.access("/usr/sbin/cupsd", os.X_OK):
            raise unittest.SkipTest("cupsd is not installed (package cups-daemon)")
        cls.tmp = tempfile.TemporaryDirectory(prefix="bt-print-")
        cls.server = os.path.join(cls.tmp.name, "srv")
        out = subprocess.run(["bash", SERVER_SCRIPT, "start", cls.server, str(os.getpid())], check=True,
                             stdout=subprocess.PIPE, stdin=subprocess.DEVNULL).stdout.decode()
        env = dict(line.split("=", 1) for line in out.split())
        cls.cups_server, cls.capture = env["CUPS_SERVER"], env["CAPTURE"]

    @classmethod
    def tearDownClass(cls):
        subprocess.run(["bash", SERVER_SCRIPT, "stop", cls.server], stdin=subprocess.DEVNULL)
        cls.tmp.cleanup()

    def setUp(self):
        self.work = tempfile.TemporaryDirectory(prefix="bt-print-doc-")
        self.addCleanup(self.work.cleanup)
        self.fresh_queue()

    def fresh_queue(self):
        open(self.capture, "wb").close()
        self.lp("cupsenable", "capture")

    def lp(self, *args):
        env = dict(os.environ, CUPS_SERVER=self.cups_server)
        return subprocess.run(list(args), env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT).stdout.decode()

    def captured(self):
        with open(self.capture, "rb") as f:
            return f.read()

    def start(self, n_lines, seed=3):
        data = document(n_lines, seed)
        with open(os.path.join(self.work.name, "doc.bin"), "wb") as f:
            f.write(data)
        # The user's and the system's print options (a default printer of their own) stay out.
        env = {"CUPS_SERVER": self.cups_server, "CUPS_SERVERROOT": os.path.join(self.server, "conf"),
               "HOME": self.work.name}
        t = TmuxTerm(args=["doc.bin"], cwd=self.work.name, env=env)
        self.addCleanup(t.close)
        t.wait_for(lambda s: FKEY_LINE in s.text(24))
        return t, printout(hex_lines(data), b"doc.bin")

    def test_full_document_reaches_the_queue_exactly(self):
        t, want = self.start(5999)
        self.assertGreater(len(want), 65536 * 5)
        t.send("F3")
        t.wait_for(lambda s: message(s) == PRINTING)
        self.assertTrue(wait_until(lambda: len(self.captured()) >= len(want)), len(self.captured()))
        self.assertEqual(self.captured(), want)
        # The keys are served while it prints, and the spool file goes at the end.
        t.send("Escape")
        self.assertEqual(t.wait_exit(), 0)
        self.assertFalse(os.path.exists(os.path.join(self.work.name, "p.buf")))

    def test_held_queue_holds_the_printout_until_released(self):
        def stopped():
            self.lp("cupsdisable", "capture")
            return lambda: self.lp("cupsenable", "capture"), b""

        def without_paper():
            flag = os.path.join(os.path.dirname(self.capture), "media-empty")
            open(flag, "w").close()
            self.addCleanup(lambda: os.path.exists(flag) and os.unlink(flag))
            # The queue finds out about the paper on a job of its own.
            first = os.path.join(self.work.name, "first.txt")
            with open(first, "wb") as f:
                f.write(b"an earlier job\r\n")
            self.lp("lp", "-d", "capture", "-o", "raw", first)
            self.assertTrue(wait_until(lambda: "media-empty" in self.lp("lpstat", "-l", "-p", "capture"), 15))
            return lambda: os.unlink(flag), b"an earlier job\r\n"  # printed first once fed

        for name, hold, n_lines, waiting in (("stopped queue", stopped, 60, OFFLINE),
                                             ("queue without paper", without_paper, 120, NO_PAPER)):
            with self.subTest(name):
                self.fresh_queue()
                release, before = hold()
                t, want = self.start(n_lines)
                t.send("F3")
                t.wait_for(lambda s: message(s) == waiting)
                time.sleep(1.0)
                self.assertEqual(message(t.capture()), waiting)
                self.assertEqual(self.captured(), b"")  # nothing prints while the queue is held
                release()
                t.wait_for(lambda s: message(s) == PRINTING)
                self.assertTrue(wait_until(lambda: len(self.captured()) >= len(before + want)))
                self.assertEqual(self.captured(), before + want)
                t.close()


class FifoPrinter(unittest.TestCase):
    def test_fifo_named_as_lpt1_receives_the_exact_bytes(self):
        with tempfile.TemporaryDirectory(prefix="bt-print-fifo-") as d:
            fifo = os.path.join(d, "printer.fifo")
            os.mkfifo(fifo, 0o600)
            data = document(700, 11)
            with open(os.path.join(d, "doc.bin"), "wb") as f:
                f.write(data)
            want = printout(hex_lines(data), b"doc.bin")
            got = bytearray()

            def read_all():
                with open(fifo, "rb", buffering=0) as f:
                    while True:
                        chunk = f.read(4096)
                        if not chunk:
                            return
                        got.extend(chunk)

            reader = threading.Thread(target=read_all, daemon=True)
            reader.start()
            # No print service is asked: every port is named.
            env = {"BYTARAM_LPT1": fifo, "BYTARAM_LPT2": "", "BYTARAM_LPT3": "",
                   "CUPS_SERVER": os.path.join(d, "no-such.sock")}
            with TmuxTerm(args=["doc.bin"], cwd=d, env=env) as t:
                t.wait_for(lambda s: FKEY_LINE in s.text(24))
                t.send("F3")
                t.wait_for(lambda s: message(s) == PRINTING)
                self.assertTrue(wait_until(lambda: len(got) >= len(want)), len(got))
                t.send("Escape")
                self.assertEqual(t.wait_exit(), 0)
            reader.join(10)
            self.assertEqual(bytes(got), want)


if __name__ == "__main__":
    unittest.main(verbosity=2)
