"""F3 to a raw queue of a private print server: the printout arrives byte for byte; a stopped
queue and a queue without paper hold it back; a stopped printer's job is held, then done."""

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

class RawQueue(ServerTest):
    def test_full_document_reaches_the_queue_exactly(self):
        job = self.server.lp_text("capture", SAMPLE)
        self.assertEqual(self.server.job_ends("capture", job), "completed")
        self.assertEqual(self.captured(), SAMPLE)
        open(self.server.capture, "wb").close()

        t, want = self.start(5999)
        self.assertGreater(len(want), 65536 * 5)
        t.send("F3")
        t.wait_for(lambda s: message(s) in (PRINTING, DONE))
        self.assertTrue(wait_until(lambda: len(self.captured()) >= len(want)), len(self.captured()))
        self.assertEqual(self.captured(), want)
        t.wait_for(lambda s: message(s) == DONE, timeout=15)
        # The keys are served while it prints, and the spool file goes at the end.
        t.send("Escape")
        self.assertEqual(t.wait_exit(), 0)
        self.assertFalse(os.path.exists(os.path.join(self.work.name, "p.buf")))

    def test_stopped_queue_holds_the_printout_until_enabled(self):
        self.lp("cupsdisable", "capture")
        t, want = self.start(60)
        t.send("F3")
        # The wait's message, with the printer's own reason after it.
        t.wait_for(lambda s: message(s).startswith(OFFLINE))
        time.sleep(1.0)
        self.assertEqual(message(t.capture()), OFFLINE + "  Paused")
        self.assertEqual(self.captured(), b"")
        self.lp("cupsenable", "capture")
        t.wait_for(lambda s: message(s) in (PRINTING, DONE))
        self.assertTrue(wait_until(lambda: len(self.captured()) >= len(want)))
        self.assertEqual(self.captured(), want)
        t.wait_for(lambda s: message(s) == DONE, timeout=15)

    def test_queue_without_paper_holds_the_printout_until_fed(self):
        flag = self.earlier_job_under("media-empty", ["-l", "-p"], "media-empty")
        t, want = self.start(120)
        t.send("F3")
        t.wait_for(lambda s: message(s).startswith(NO_PAPER))
        time.sleep(1.0)
        self.assertEqual(message(t.capture()), NO_PAPER + "  out of paper")
        os.unlink(flag)
        t.wait_for(lambda s: message(s) in (PRINTING, DONE))
        total = b"an earlier job\r\n" + want
        self.assertTrue(wait_until(lambda: len(self.captured()) >= len(total)))
        self.assertEqual(self.captured(), total)

    def test_job_on_a_stopped_printer_is_held_then_done(self):
        hold = self.busy_printer()
        t, want = self.start(30)
        t.send("F3")
        t.wait_for(lambda s: message(s) == PRINTING)
        self.lp("cupsdisable", "-r", "Toner change", "capture")
        # The service's words: the stopped printer's message, or the reasons of the job it stopped.
        held = ("Printing held: Toner change  ESC Quits.", "Printing held: the printer is stopped  ESC Quits.")
        t.wait_for(lambda s: message(s) in held, timeout=15)
        os.unlink(hold)
        self.lp("cupsenable", "capture")
        t.wait_for(lambda s: message(s) == DONE, timeout=15)
        self.assertEqual(self.captured(), b"an earlier job\r\n" + want)


if __name__ == "__main__":
    unittest.main(verbosity=2)
