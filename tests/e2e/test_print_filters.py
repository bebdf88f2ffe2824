"""F3 to queues that convert the printout: a PDF driver makes a page of each form feed, cups-raw:
sends the bytes as they are, a device that fails tells its reason."""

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

class PdfDriverQueue(ServerTest):
    def test_printout_becomes_one_pdf_page_per_form_feed(self):
        pdf = os.path.join(self.server.dir, "out", "pdf.bin")
        job = self.server.lp_text("pdf", SAMPLE)
        self.assertEqual(self.server.job_ends("pdf", job), "completed")
        self.assertEqual(pdf_pages(pdf), 3)
        open(pdf, "wb").close()

        t, want = self.start(120, port="cups:pdf")  # pages of 51, 50 and 19 lines
        t.send("F3")
        t.wait_for(lambda s: message(s) == DONE, timeout=60)
        job = self.server.last_job()
        self.assertEqual(self.server.job_state("pdf", job), "completed")
        # The service got the printout as UTF-8 text, byte for byte, and printed a page for
        # each form feed.
        self.assertEqual(self.server.kept_document(job), as_text(want))
        with open(pdf, "rb") as f:
            self.assertIn(b"%PDF-", f.read(4096))
        self.assertEqual(pdf_pages(pdf), want.count(b"\f"))

    def test_cups_raw_sends_the_bytes_as_they_are(self):
        t, want = self.start(20, port="cups-raw:pdf")
        t.send("F3")
        t.wait_for(lambda s: message(s) in (DONE,) or message(s).startswith("Printing failed:"), timeout=60)
        self.assertEqual(self.server.kept_document(self.server.last_job()), want)


class FailingQueue(ServerTest):
    def test_backend_failure_is_told_with_its_reason(self):
        job = self.server.lp_text("broken", SAMPLE)
        self.assertEqual(self.server.job_ends("broken", job), "aborted")
        t, _ = self.start(10, port="cups:broken")
        t.send("F3")
        t.wait_for(lambda s: message(s) == "Printing failed: The printer caught fire.  F3 Prints. ESC Quits.",
                   timeout=30)
        t.send("Escape")
        self.assertEqual(t.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
