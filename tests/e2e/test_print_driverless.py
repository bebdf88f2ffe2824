"""F3 to a driverless printer (emulated, on a private message bus and discovery daemon): a page
of each form feed, and a format it refuses told as a failure."""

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

class DriverlessQueue(ServerTest):
    driverless = True

    def documents(self):
        return sorted(glob.glob(os.path.join(self.server.ipp_spool, "*")), key=os.path.getmtime)

    def test_printout_reaches_the_printer_as_one_page_per_form_feed(self):
        job = self.server.lp_text("everywhere", SAMPLE)
        self.assertEqual(self.server.job_ends("everywhere", job), "completed")
        self.assertTrue(wait_until(lambda: len(self.documents()) == 1))
        self.assertEqual(pdf_pages(self.documents()[-1]), 3)

        t, want = self.start(120, port="cups:everywhere")
        t.send("F3")
        t.wait_for(lambda s: message(s) == DONE, timeout=90)
        self.assertEqual(self.server.kept_document(self.server.last_job()), as_text(want))
        self.assertTrue(wait_until(lambda: len(self.documents()) == 2))
        self.assertEqual(pdf_pages(self.documents()[-1]), want.count(b"\f"))


class DriverlessRefusal(ServerTest):
    """On a printer of its own: the printer keeps the job it refused for minutes."""
    driverless = True

    def test_printer_that_rejects_the_format_is_a_failure(self):
        # Raw bytes are no format a driverless printer takes: it refuses them, though the server
        # calls the job completed.
        t, _ = self.start(10, port="cups-raw:everywhere")
        t.send("F3")
        s = t.wait_for(lambda s: message(s).startswith("Printing failed:") or message(s) == DONE, timeout=90)
        self.assertEqual(message(s), "Printing failed: Unable to add document to print job.  F3 Prints. ESC Quits.")
        self.assertEqual(self.server.job_state("everywhere", self.server.last_job()), "completed")


if __name__ == "__main__":
    unittest.main(verbosity=2)
