"""--print to the test's own print server: the printout F3 makes reaches a raw, a filtered and a
driverless queue in the form each takes, and the job is followed to its end, which the exit
status tells (0 done, 1 failed with the reason, 3 still held or printing after --wait)."""

import glob
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxterm import binary_path  # noqa: E402
import test_print  # noqa: E402
from test_print import ServerTest, as_text, document, hex_lines, pdf_pages, printout, wait_until  # noqa: E402


class BatchServerTest(ServerTest):
    busy_printer = test_print.RawQueue.busy_printer

    def doc(self, n_lines):
        """A document of n_lines in the work directory; its raw printout."""
        data = document(n_lines, 5)
        with open(os.path.join(self.work.name, "doc.bin"), "wb") as f:
            f.write(data)
        return printout(hex_lines(data), b"doc.bin")

    def env(self):
        # The user's and the system's print options (a default printer of their own) stay out.
        env = {k: v for k, v in os.environ.items() if k not in ("TERM", "PRINTER", "LPDEST")}
        env.update({"CUPS_SERVER": self.server.socket, "CUPS_SERVERROOT": os.path.join(self.server.dir, "conf"),
                    "HOME": self.work.name})
        return env

    def print_(self, *args, timeout=120):
        return subprocess.run([binary_path(), "--print"] + list(args) + ["doc.bin"], cwd=self.work.name,
                              env=self.env(), stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)

    def start_print(self, *args):
        return subprocess.Popen([binary_path(), "--print"] + list(args) + ["doc.bin"], cwd=self.work.name,
                                env=self.env(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)


class RawQueue(BatchServerTest):
    def test_printout_is_followed_to_done(self):
        want = self.doc(130)
        r = self.print_("--printer=cups:capture")
        self.assertEqual((r.returncode, r.stderr, r.stdout), (0, b"", b""))
        self.assertTrue(wait_until(lambda: len(self.captured()) >= len(want)))
        self.assertEqual(self.captured(), want)
        self.assertFalse(os.path.exists(os.path.join(self.work.name, "p.buf")))

    def test_still_held_after_wait_is_status_3_and_the_job_stays(self):
        hold = self.busy_printer()
        self.doc(30)
        p = self.start_print("--printer=cups:capture", "--wait=1")
        # Our job waits behind the busy one; a stopped printer holds it.
        self.assertTrue(wait_until(lambda: len(self.lp("lpstat", "-o").splitlines()) >= 2, 15))
        self.lp("cupsdisable", "-r", "Toner change", "capture")
        out, err = p.communicate(timeout=60)
        self.assertEqual(p.returncode, 3, err)
        self.assertTrue(err.startswith(b"bytaram: printing held: ") or err.endswith(b" is still printing\n"), err)
        self.assertEqual(len(self.lp("lpstat", "-o").splitlines()), 2)  # it stays with the service
        os.unlink(hold)

    def test_stopped_queue_is_waited_for_at_most_wait(self):
        self.doc(10)
        self.lp("cupsdisable", "capture")
        r = self.print_("--printer=cups:capture", "--wait=1")
        self.assertEqual(r.returncode, 1)
        self.assertTrue(r.stderr.startswith(b"bytaram: Bring Printer Online."), r.stderr)
        self.assertIn(b"the printer is not ready after 1 seconds; nothing was printed\n", r.stderr)
        self.assertEqual(self.lp("lpstat", "-o"), "")

    def test_wait_0_names_the_job_and_returns(self):
        want = self.doc(20)
        r = self.print_("--printer=cups:capture", "--wait=0")
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        job = r.stdout.decode().strip()
        self.assertRegex(job, r"^capture-\d+$")
        self.assertTrue(wait_until(lambda: len(self.captured()) >= len(want)))
        self.assertEqual(self.captured(), want)
        self.assertEqual(self.server.job_ends("capture", int(job.split("-")[1])), "completed")


class PdfDriverQueue(BatchServerTest):
    def test_the_filters_get_utf8_text_and_print_a_page_per_form_feed(self):
        pdf = os.path.join(self.server.dir, "out", "pdf.bin")
        open(pdf, "wb").close()
        want = self.doc(120)
        r = self.print_("--printer=cups:pdf", timeout=180)
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        job = self.server.last_job()
        self.assertEqual(self.server.kept_document(job), as_text(want))
        self.assertEqual(pdf_pages(pdf), want.count(b"\f"))


class FailingQueue(BatchServerTest):
    def test_failure_is_status_1_with_the_reason(self):
        self.doc(10)
        r = self.print_("--printer=cups:broken")
        self.assertEqual(r.returncode, 1)
        self.assertEqual(r.stderr, b"bytaram: printing failed: The printer caught fire.\n")

    def test_no_such_queue(self):
        self.doc(10)
        r = self.print_("--printer=cups:nonesuch", "--wait=1")
        self.assertEqual(r.returncode, 1)
        self.assertTrue(r.stderr.startswith(b"bytaram: "), r.stderr)


class DriverlessQueue(BatchServerTest):
    driverless = True

    def test_printout_reaches_the_printer(self):
        want = self.doc(60)
        r = self.print_("--printer=cups:everywhere", timeout=180)
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        self.assertEqual(self.server.kept_document(self.server.last_job()), as_text(want))
        docs = sorted(glob.glob(os.path.join(self.server.ipp_spool, "*")), key=os.path.getmtime)
        self.assertTrue(docs)
        self.assertEqual(pdf_pages(docs[-1]), want.count(b"\f"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
