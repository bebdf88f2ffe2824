"""F3 when the server goes wrong: stopped in the middle of a printout, or ESC then, and none of
it prints; ESC and the keys while the server is frozen; a job whose end the server no longer
tells is not a failure."""

import os
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from print_server import *  # noqa: E402,F401,F403
from tmuxterm import FKEY_LINE, TmuxTerm, message  # noqa: E402,F401


class Faults(WholeFileServerTest):
    def test_server_stopped_mid_stream_prints_nothing(self):
        t = self.start_whole(10 * 1024 * 1024)
        self.print_all(t)
        time.sleep(0.2)
        os.kill(self.server.pid(), signal.SIGSTOP)
        self.resume_later()
        t.wait_for(lambda s: message(s) == failed_unprinted(SILENT), timeout=20)
        os.kill(self.server.pid(), signal.SIGCONT)
        # The held job is cancelled once the server answers; none of it reaches the printer.
        self.assertTrue(wait_until(lambda: self.lp("lpstat", "-o") == "", 20), self.lp("lpstat", "-o"))
        time.sleep(1.0)
        self.assertEqual(self.captured(), b"")
        t.send("Escape")
        self.assertEqual(t.wait_exit(), 0)

    def test_esc_mid_stream_prints_nothing(self):
        t = self.start_whole(10 * 1024 * 1024)
        self.print_all(t)
        time.sleep(0.2)
        t.send("Escape")
        self.assertEqual(t.wait_exit(), 0)
        self.assertTrue(wait_until(lambda: self.lp("lpstat", "-o") == "", 20), self.lp("lpstat", "-o"))
        time.sleep(1.0)
        self.assertEqual(self.captured(), b"")

    def test_one_port_and_a_stopped_server_esc_at_once_and_keys_go_on(self):
        t, _ = self.start(40)
        # Only LPT1 is set: the other ports would ask the server too.
        t.close()
        env = {"CUPS_SERVER": self.server.socket, "CUPS_SERVERROOT": os.path.join(self.server.dir, "conf"),
               "HOME": self.work.name, "BYTARAM_LPT1": "cups:capture"}
        t = TmuxTerm(args=["doc.bin"], cwd=self.work.name, env=env)
        self.addCleanup(t.close)
        t.wait_for(lambda s: FKEY_LINE in s.text(24))
        os.kill(self.server.pid(), signal.SIGSTOP)
        self.resume_later()
        t.send("F3")
        t.wait_for(lambda s: message(s) == INITIALIZING)
        time.sleep(0.3)
        started = time.monotonic()
        t.send("Escape")
        t.wait_for(lambda s: message(s) == FKEY_LINE, timeout=5)
        self.assertLess(time.monotonic() - started, 3.0)
        # A key after the ESC is a key: the cursor moves, and the viewer stays.
        t.send("Down")
        s = t.wait_for(lambda s: "Line:2 " in s.text(3))
        time.sleep(6)
        self.assertFalse(t.exited())
        # Without ESC, one bounded wait in all, then the cause and the failure.
        started = time.monotonic()
        t.send("F3")
        t.wait_for(lambda s: message(s).startswith("The print service at "), timeout=12)
        t.wait_for(lambda s: message(s) == NO_PRINTER, timeout=12)
        self.assertLess(time.monotonic() - started, 15.0)
        os.kill(self.server.pid(), signal.SIGCONT)

    def test_stopped_after_the_job_printed_is_not_a_failure(self):
        t, want = self.start(30)
        t.send("F3")
        self.assertTrue(wait_until(lambda: self.captured() == want, 20))
        os.kill(self.server.pid(), signal.SIGSTOP)
        self.resume_later()
        s = t.wait_for(lambda s: message(s) == DONE or may_still_print(s), timeout=20)
        if message(s) != DONE:
            time.sleep(2.5)
            self.assertTrue(may_still_print(t.capture()), message(t.capture()))
            os.kill(self.server.pid(), signal.SIGCONT)
            t.wait_for(lambda s: message(s) == DONE, timeout=15)


if __name__ == "__main__":
    unittest.main(verbosity=2)
