"""--print to the test's own print server: the printout F3 makes reaches a raw, a filtered and a
driverless queue in the form each takes, named as F3 names it, and the job is followed to its
end, which the exit status tells (0 done, 1 failed with the reason, 3 held, still printing or no
longer known after --wait); more than 120 pages need --yes."""

import glob
import os
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxterm import binary_path  # noqa: E402
from print_server import NO_PRINTER, ServerTest, as_text, document, hex_lines, pdf_pages, printout, wait_until  # noqa: E402,E501

NO_PRINTER_SAID = b"bytaram: " + NO_PRINTER.removesuffix(" Esc Exits.").encode() + b"\n"


class BatchServerTest(ServerTest):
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
        # The job is named for its file, as F3 names it.
        self.assertEqual(self.server.job_attribute("capture", self.server.last_job(), "job-name"), "doc.bin")

    def test_more_than_120_pages_need_yes(self):
        # 6,002 lines: 121 pages, which only a document of the whole file has.
        data = document(6002, 5)
        with open(os.path.join(self.work.name, "doc.bin"), "wb") as f:
            f.write(data)
        created = self.server.requests("Create-Job")
        r = self.print_("--printer=cups:capture", "--whole")
        self.assertEqual((r.returncode, r.stderr), (2, b"bytaram: the printout of doc.bin has 121 pages; "
                                                       b"--yes prints them all\n"))
        self.assertEqual(self.server.requests("Create-Job"), created)
        want = printout(hex_lines(data), b"doc.bin")
        r = self.print_("--printer=cups:capture", "--whole", "--yes")
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        self.assertTrue(wait_until(lambda: len(self.captured()) >= len(want)))
        self.assertEqual(self.captured(), want)
        self.assertEqual(want.count(b"\f"), 121)

    def test_a_directory_that_cannot_hold_p_buf_prints_all_the_same(self):
        want_lines = hex_lines(document(30, 5))
        self.doc(30)
        doc = os.path.join(self.work.name, "doc.bin")
        env = dict(self.env(), TMPDIR=self.work.name)
        env.pop("XDG_RUNTIME_DIR", None)
        # No one, root included, makes a file in /proc.
        r = subprocess.run([binary_path(), "--print", "--printer=cups:capture", doc], cwd="/proc", env=env,
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        want = printout(want_lines, doc.encode())
        self.assertTrue(wait_until(lambda: len(self.captured()) >= len(want)))
        self.assertEqual(self.captured(), want)
        self.assertEqual(os.listdir(os.path.join(self.work.name, "bytaram-%d" % os.geteuid())), [])

    def test_the_users_own_p_buf_is_kept(self):
        notes = os.path.join(self.work.name, "p.buf")
        with open(notes, "wb") as f:
            f.write(b"notes\n")
        want = self.doc(30)
        r = self.print_("--printer=cups:capture")
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        self.assertTrue(wait_until(lambda: len(self.captured()) >= len(want)))
        self.assertEqual(self.captured(), want)
        with open(notes, "rb") as f:
            self.assertEqual(f.read(), b"notes\n")

    def test_still_held_after_wait_is_status_3_and_the_job_stays(self):
        hold = self.busy_printer()
        self.doc(30)
        p = self.start_print("--printer=cups:capture", "--wait=1")
        # Our job waits behind the busy one; a stopped printer holds it.
        self.assertTrue(wait_until(lambda: len(self.lp("lpstat", "-o").splitlines()) >= 2, 15))
        self.lp("cupsdisable", "-r", "Toner change", "capture")
        out, err = p.communicate(timeout=60)
        self.assertEqual(p.returncode, 3, err)
        self.assertRegex(err, rb"^bytaram: (Printing held: .+|job \d+ is still printing)\n$")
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

    def test_wait_0_prints_the_job_id_and_returns(self):
        want = self.doc(20)
        r = self.print_("--printer=cups:capture", "--wait=0")
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        self.assertRegex(r.stdout, rb"^\d+\n$")
        job = int(r.stdout)
        self.assertTrue(wait_until(lambda: len(self.captured()) >= len(want)))
        self.assertEqual(self.captured(), want)
        self.assertEqual(self.server.job_ends("capture", job), "completed")

    def test_a_server_that_stops_answering_after_the_handover_may_still_print(self):
        hold = self.busy_printer()
        want = self.doc(30)
        released = self.server.requests("Release-Job")
        p = self.start_print("--printer=cups:capture", "--wait=12")
        pid = self.server.pid()
        self.addCleanup(lambda: os.kill(pid, signal.SIGCONT))
        self.assertTrue(wait_until(lambda: self.server.requests("Release-Job") > released, 30))
        os.kill(pid, signal.SIGSTOP)
        out, err = p.communicate(timeout=60)
        os.kill(pid, signal.SIGCONT)
        self.assertEqual(p.returncode, 3, err)
        self.assertRegex(err, rb"^bytaram: Printing: the print service does not answer; job \d+ may still print\n$")
        # The job was the service's: it prints once the printer is free.
        os.unlink(hold)
        self.assertTrue(wait_until(lambda: len(self.captured()) >= len(b"an earlier job\r\n" + want)))
        self.assertEqual(self.captured(), b"an earlier job\r\n" + want)

    def test_a_stream_cut_off_fails_and_prints_nothing(self):
        with open(os.path.join(self.work.name, "doc.bin"), "wb") as f:
            f.write(os.urandom(10 * 1024 * 1024))
        created = self.server.requests("Create-Job")
        p = self.start_print("--printer=cups:capture", "--whole", "--yes")
        pid = self.server.pid()
        self.addCleanup(lambda: os.kill(pid, signal.SIGCONT))
        self.assertTrue(wait_until(lambda: self.server.requests("Create-Job") > created, 30))
        # Stopped once the document's first bytes have reached the server (its file of a request
        # still coming in is named by a number alone), long before its end.
        def receiving():
            for f in glob.glob(os.path.join(self.server.dir, "spool", "[0-9]*")):
                try:
                    if os.path.basename(f).isdigit() and os.path.getsize(f) > 0:
                        return True
                except FileNotFoundError:  # renamed once whole
                    pass
            return False
        self.assertTrue(wait_until(receiving, 30))
        os.kill(pid, signal.SIGSTOP)
        out, err = p.communicate(timeout=60)
        os.kill(pid, signal.SIGCONT)
        self.assertEqual((p.returncode, err),
                         (1, b"bytaram: Printing failed: the print service does not answer; nothing was printed\n"))
        time.sleep(2.0)
        self.assertEqual(self.captured(), b"")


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
        self.assertEqual(r.stderr, b"bytaram: Printing failed: The printer caught fire.\n")

    def test_no_printer_tells_its_cause_first(self):
        self.doc(10)
        r = self.print_("--printer=cups:nonesuch", "--wait=1")
        self.assertEqual((r.returncode, r.stderr), (1, b"bytaram: LPT1 is cups:nonesuch: no such queue\n" + NO_PRINTER_SAID))
        gone = os.path.join(self.work.name, "none.sock")
        r = subprocess.run([binary_path(), "--print", "--printer=cups:capture", "doc.bin"], cwd=self.work.name,
                           env=dict(self.env(), CUPS_SERVER=gone), stdin=subprocess.DEVNULL, capture_output=True,
                           timeout=60)
        self.assertEqual((r.returncode, r.stderr),
                         (1, b"bytaram: The print service at %s does not answer\n" % gone.encode() + NO_PRINTER_SAID))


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
