"""SIGTERM, SIGHUP and SIGINT from outside, while the viewer waits for a key and while it prints
in the background: the terminal is given back, the spool file "p.buf" the program made is removed
(a p.buf it did not make stays) and the process is gone, ended by the signal."""

import os
import shutil
import signal
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxterm import FKEY_LINE, TmuxTerm, message, whole_for_conversion  # noqa: E402

PRINTING = "Printing in background.    Don't Exit until done!!    F1 Opens. F2 Saves."
SIGNALS = (signal.SIGTERM, signal.SIGHUP, signal.SIGINT)


class Signals(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="bt-sig-")
        with open(os.path.join(self.dir, "doc.bin"), "wb") as f:
            # A whole document, so that its printout outlasts the test.
            f.write(whole_for_conversion((i * 7 + 1) % 256 for i in range(77987)))
        self.spool = os.path.join(self.dir, "p.buf")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def end_by(self, t, sig, kept=None):
        pid = t.program_pid()
        self.assertIsNotNone(pid)
        os.kill(pid, sig)
        self.assertEqual(t.wait_exit(timeout=5), 128 + sig)
        t.assert_given_back(self)
        if kept is None:
            self.assertFalse(os.path.lexists(self.spool), "p.buf left behind")
        else:
            with open(self.spool) as f:
                self.assertEqual(f.read(), kept)
        self.assertFalse(os.path.exists("/proc/%d/exe" % pid) and os.path.exists("/proc/%d/cwd" % pid)
                         and os.path.realpath("/proc/%d/cwd" % pid) == os.path.realpath(self.dir),
                         "the process is still there")

    def test_while_idle(self):
        for sig in SIGNALS:
            with self.subTest(signal=sig.name):
                # A p.buf left by an earlier run, or the user's own, is not the program's: it stays.
                with open(self.spool, "w") as f:
                    f.write("old")
                with TmuxTerm(args=["doc.bin"], cwd=self.dir) as t:
                    t.wait_for(lambda s: message(s) == FKEY_LINE)
                    t.stable()
                    self.end_by(t, sig, kept="old")

    def test_while_printing(self):
        for sig in SIGNALS:
            with self.subTest(signal=sig.name):
                fifo = os.path.join(self.dir, "printer.fifo")
                if os.path.exists(fifo):
                    os.unlink(fifo)
                os.mkfifo(fifo, 0o600)
                # The printer takes a little and then nothing more: the printout stays under way.
                opened = threading.Event()
                done = threading.Event()

                def stall():
                    with open(fifo, "rb", buffering=0) as f:
                        opened.set()
                        f.read(1000)
                        done.wait(30)

                reader = threading.Thread(target=stall, daemon=True)
                reader.start()
                env = {"BYTARAM_LPT1": fifo, "BYTARAM_LPT2": "", "BYTARAM_LPT3": "",
                       "CUPS_SERVER": os.path.join(self.dir, "no-such.sock")}
                try:
                    with TmuxTerm(args=["doc.bin"], cwd=self.dir, env=env) as t:
                        t.wait_for(lambda s: message(s) == FKEY_LINE)
                        t.send("F3")
                        t.wait_for(lambda s: message(s) == PRINTING)
                        self.assertTrue(os.path.exists(self.spool), "no p.buf while printing")
                        self.end_by(t, sig)
                finally:
                    done.set()
                    reader.join(10)


if __name__ == "__main__":
    unittest.main(verbosity=2)
