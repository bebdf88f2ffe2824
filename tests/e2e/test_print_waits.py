"""F3 and a frozen server, what waiting costs, and a FIFO named as LPT1."""

import os
import signal
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from print_server import *  # noqa: E402,F401,F403
from tmuxterm import FKEY_LINE, TmuxTerm, message  # noqa: E402,F401

class FrozenServer(ServerTest):
    def test_esc_gives_the_f3_up_at_once(self):
        t, _ = self.start(40)
        os.kill(self.server.pid(), signal.SIGSTOP)
        self.addCleanup(lambda: os.kill(self.server.pid(), signal.SIGCONT))
        t.send("F3")
        t.wait_for(lambda s: message(s) == INITIALIZING)
        # A key typed meanwhile is kept and served; ESC gives the F3 up at once.
        t.send("Down")
        time.sleep(0.3)
        started = time.monotonic()
        t.send("Escape")
        s = t.wait_for(lambda s: message(s) == FKEY_LINE, timeout=5)
        self.assertLess(time.monotonic() - started, 3.0)
        self.assertIn("Line:2 ", s.text(3), s.dump())
        # Without a key the F3 ends after the time limit: the cause, then the failure message.
        started = time.monotonic()
        t.send("F3")
        t.wait_for(lambda s: message(s) == "The print service at %s does not answer" % self.server.socket,
                   timeout=15)
        t.wait_for(lambda s: message(s) == NO_PRINTER, timeout=10)
        self.assertLess(time.monotonic() - started, 24.0)
        t.send("Escape")
        self.assertEqual(t.wait_exit(), 0)


class WaitingCostsNothing(ServerTest):
    SPAN = 10.0

    def quiet_over(self, pid, span=None):
        before = proc_counters(pid)
        time.sleep(span or self.SPAN)
        after = proc_counters(pid)
        return after[0] - before[0], after[1] - before[1]

    def test_idle_viewer_sleeps(self):
        t, _ = self.start(40)
        pid = t.program_pid()
        ticks, wakes = self.quiet_over(pid)
        self.assertEqual((ticks, wakes), (0, 0))

    def test_stalled_printer_sleeps(self):
        fifo = os.path.join(self.work.name, "printer.fifo")
        os.mkfifo(fifo, 0o600)
        # A reader that never reads: the pipe fills and the printer takes nothing more.
        reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
        self.addCleanup(os.close, reader)
        t, _ = self.start(3000, port=fifo)
        t.send("F3")
        t.wait_for(lambda s: message(s) == PRINTING)
        pid = t.program_pid()
        time.sleep(0.5)
        ticks, wakes = self.quiet_over(pid)
        self.assertEqual((ticks, wakes), (0, 0))
        self.assertEqual(message(t.capture()), PRINTING)

    def test_a_followed_job_is_asked_about_every_two_seconds(self):
        hold = os.path.join(os.path.dirname(self.server.capture), "hold")
        open(hold, "w").close()
        self.addCleanup(lambda: os.path.exists(hold) and os.unlink(hold))
        t, want = self.start(30)
        t.send("F3")
        t.wait_for(lambda s: message(s) == PRINTING)
        # The printer takes its time: the job stays with the service and is followed.
        time.sleep(1.0)
        pid = t.program_pid()
        operations = ("Get-Job-Attributes", "Get-Printer-Attributes")
        asked = sum(self.server.requests(op) for op in operations)
        ticks, wakes = self.quiet_over(pid)
        asked = sum(self.server.requests(op) for op in operations) - asked
        self.assertLessEqual(asked, self.SPAN / 2 + 1)
        self.assertGreaterEqual(asked, self.SPAN / 2 - 1)
        self.assertLessEqual(wakes, 4 * asked)  # the timer and the answer of each request
        self.assertLess(ticks, 10)  # well under a tenth of a second of processor time
        self.assertEqual(message(t.capture()), PRINTING)
        os.unlink(hold)
        t.wait_for(lambda s: message(s) == DONE, timeout=15)
        self.assertEqual(self.captured(), want)


class FifoPrinter(unittest.TestCase):
    def test_fifo_named_as_lpt1_receives_the_exact_bytes(self):
        with tempfile.TemporaryDirectory(prefix="bt-print-fifo-") as d:
            fifo, want = fifo_and_document(d, 700, 11)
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
                t.wait_for(lambda s: message(s) in (PRINTING, DONE))
                self.assertTrue(wait_until(lambda: len(got) >= len(want)), len(got))
                # The last byte written: the printout is done.
                t.wait_for(lambda s: message(s) == DONE)
                t.send("Escape")
                self.assertEqual(t.wait_exit(), 0)
            reader.join(10)
            self.assertEqual(bytes(got), want)


if __name__ == "__main__":
    unittest.main(verbosity=2)
