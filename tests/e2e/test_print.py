"""F3 in a real terminal: the printout reaches a print service of the test's own, or a FIFO named
as LPT1, byte for byte; a stopped queue and a queue without paper hold the printout back. The
queue kinds users have: raw, a PDF driver, a driverless printer (emulated, on a private message
bus and discovery daemon), a device that fails; a frozen server; and what waiting costs."""

import glob
import os
import re
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxterm import FKEY_LINE, TmuxTerm, message, whole_for_conversion  # noqa: E402

ROOT = os.environ.get("BYTARAM_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
SERVER_SCRIPT = os.path.join(ROOT, "tests", "cups", "cupsd.sh")

PRINTING = "Printing in background.    Don't Exit until done!!    F1 Opens. F2 Saves."
DONE = "Printing done. F1 Opens. F2 Saves. F3 Prints. ESC Quits."
INITIALIZING = "Initializing printer...."
NO_PRINTER = "No printer installed? Insufficient space on Hard Drive? Other? Esc Exits."
OFFLINE = "Bring Printer Online."
NO_PAPER = "Printer out of paper!"


def hex_lines(data):
    """The document's lines: 13 bytes as hex digits with commas, two blanks, the bytes as
    characters ('.' below 32), and two more blanks on every line but the last."""
    lines = []
    for start in range(0, len(data), 13):
        chunk = data[start:start + 13].ljust(13, b"\0")
        text = ",".join("%02X" % b for b in chunk).encode() + b"  "
        text += bytes(b if b >= 32 else ord(".") for b in chunk)
        if start + 13 < len(data):
            text += b"  "
        lines.append(text)
    return lines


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


def as_text(printout_bytes):
    """The printout as a text queue receives it: UTF-8, every byte above 126 its code page 437
    glyph (DEL the house); ASCII, CR, LF and form feed as they are."""
    return "".join("\u2302" if b == 0x7F else bytes([b]).decode("cp437") for b in printout_bytes).encode()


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


def pdf_pages(path):
    out = subprocess.run(["pdfinfo", path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         stdin=subprocess.DEVNULL).stdout.decode(errors="replace")
    m = re.search(r"^Pages:\s+(\d+)", out, re.M)
    return int(m.group(1)) if m else None


def proc_counters(pid):
    """CPU ticks (user + system) and voluntary context switches (each a sleep that ended) of pid."""
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])
    with open("/proc/%d/status" % pid) as f:
        switches = int(re.search(r"^voluntary_ctxt_switches:\s+(\d+)", f.read(), re.M).group(1))
    return ticks, switches


class Server:
    """A private print server (tests/cups/cupsd.sh) in a directory of the test's own."""

    def __init__(self, driverless=False):
        self.tmp = tempfile.TemporaryDirectory(prefix="bt-print-")
        os.chmod(self.tmp.name, 0o711)  # the filters run as user lp
        self.dir = os.path.join(self.tmp.name, "srv")
        out = subprocess.run(["bash", SERVER_SCRIPT, "start", self.dir, str(os.getpid())], check=True,
                             stdout=subprocess.PIPE, stdin=subprocess.DEVNULL).stdout.decode()
        env = dict(line.split("=", 1) for line in out.split())
        self.socket, self.capture = env["CUPS_SERVER"], env["CAPTURE"]
        if driverless:
            r = subprocess.run(["bash", SERVER_SCRIPT, "driverless", self.dir], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
            if r.returncode == 77:
                self.stop()
                raise unittest.SkipTest(r.stderr.decode().strip())
            if r.returncode != 0:
                self.stop()
                raise RuntimeError("driverless printer did not start: " + r.stderr.decode())
            self.ipp_spool = dict(line.split("=", 1) for line in r.stdout.decode().split())["IPP_SPOOL"]

    def stop(self):
        subprocess.run(["bash", SERVER_SCRIPT, "stop", self.dir], stdin=subprocess.DEVNULL)
        self.tmp.cleanup()

    def run(self, *args):
        env = dict(os.environ, CUPS_SERVER=self.socket)
        return subprocess.run(list(args), env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT).stdout.decode()

    def pid(self):
        with open(os.path.join(self.dir, "cupsd.pid")) as f:
            return int(f.read())

    def job_state(self, queue, job):
        """job-state of a job as the server reports it ("completed", "aborted", ...)."""
        test = os.path.join(self.dir, "get-job.test")
        with open(test, "w") as f:
            f.write('{ OPERATION Get-Job-Attributes\n GROUP operation-attributes-tag\n'
                    ' ATTR charset attributes-charset utf-8\n ATTR naturalLanguage attributes-natural-language en\n'
                    ' ATTR uri printer-uri $uri\n ATTR integer job-id %d\n'
                    ' ATTR name requesting-user-name root\n DISPLAY job-state\n }\n' % job)
        uri = "ipp://%s/printers/%s" % (self.socket.replace("/", "%2F"), queue)
        out = self.run("ipptool", "-tv", uri, test)
        m = re.search(r"job-state \(enum\) = (\S+)", out)
        return m.group(1) if m else None

    def lp_text(self, queue, text):
        """Prints text with lp as text/plain; the job's id."""
        path = os.path.join(self.dir, "out", "lp-%s.txt" % queue)
        with open(path, "wb") as f:
            f.write(text)
        out = self.run("lp", "-d", queue, "-o", "document-format=text/plain", path)
        m = re.search(r"request id is \S+-(\d+)", out)
        if not m:
            raise AssertionError(out)
        return int(m.group(1))

    def job_ends(self, queue, job, timeout=60):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            st = self.job_state(queue, job)
            if st in ("completed", "aborted", "canceled"):
                return st
            time.sleep(0.2)
        return None

    def kept_document(self, job):
        """The document as the server received it (PreserveJobFiles)."""
        with open(os.path.join(self.dir, "spool", "d%05d-001" % job), "rb") as f:
            return f.read()

    def last_job(self):
        return max(int(os.path.basename(p)[1:6]) for p in glob.glob(os.path.join(self.dir, "spool", "d*-001")))

    def requests(self, operation):
        """How many requests of an operation the server has logged so far."""
        try:
            with open(os.path.join(self.dir, "log", "access_log")) as f:
                return sum(1 for line in f if operation in line)
        except FileNotFoundError:
            return 0


# A text with the glyphs the printout uses and three pages.
SAMPLE = "page one \u2591\u2592\u2593 \u00e9\r\nline two\r\n\fpage two\r\n\fpage three\r\n\f".encode()


def start_viewer(tc, server, work, n_lines, seed=3, port=None):
    """bytaram on a document of n_lines in a terminal, printing to server (LPT1 = port when
    given); returns the terminal, the document's raw printout and the process id."""
    data = document(n_lines, seed)
    with open(os.path.join(work, "doc.bin"), "wb") as f:
        f.write(data)
    # The user's and the system's print options (a default printer of their own) stay out.
    env = {"CUPS_SERVER": server.socket, "CUPS_SERVERROOT": os.path.join(server.dir, "conf"), "HOME": work}
    if port:
        env.update({"BYTARAM_LPT1": port, "BYTARAM_LPT2": "", "BYTARAM_LPT3": ""})
    t = TmuxTerm(args=["doc.bin"], cwd=work, env=env)
    tc.addCleanup(t.close)
    t.wait_for(lambda s: FKEY_LINE in s.text(24))
    return t, printout(hex_lines(data), b"doc.bin")


class ServerTest(unittest.TestCase):
    driverless = False

    @classmethod
    def setUpClass(cls):
        if not os.access("/usr/sbin/cupsd", os.X_OK):
            raise unittest.SkipTest("cupsd is not installed (package cups-daemon)")
        cls.server = Server(driverless=cls.driverless)

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def setUp(self):
        self.work = tempfile.TemporaryDirectory(prefix="bt-print-doc-")
        self.addCleanup(self.work.cleanup)
        # Nothing of an earlier test's jobs is left to print here.
        self.lp("cancel", "-a", "-x")
        self.lp("cupsenable", "capture")
        self.assertTrue(wait_until(lambda: self.lp("lpstat", "-o") == "", 15))
        open(self.server.capture, "wb").close()

    def lp(self, *args):
        return self.server.run(*args)

    def captured(self):
        with open(self.server.capture, "rb") as f:
            return f.read()

    def start(self, n_lines, seed=3, port=None):
        t, want = start_viewer(self, self.server, self.work.name, n_lines, seed, port)
        return t, want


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
        t.wait_for(lambda s: message(s) == OFFLINE)
        time.sleep(1.0)
        self.assertEqual(message(t.capture()), OFFLINE)
        self.assertEqual(self.captured(), b"")
        self.lp("cupsenable", "capture")
        t.wait_for(lambda s: message(s) in (PRINTING, DONE))
        self.assertTrue(wait_until(lambda: len(self.captured()) >= len(want)))
        self.assertEqual(self.captured(), want)
        t.wait_for(lambda s: message(s) == DONE, timeout=15)

    def test_queue_without_paper_holds_the_printout_until_fed(self):
        flag = os.path.join(os.path.dirname(self.server.capture), "media-empty")
        open(flag, "w").close()
        self.addCleanup(lambda: os.path.exists(flag) and os.unlink(flag))
        first = os.path.join(self.work.name, "first.txt")
        with open(first, "wb") as f:
            f.write(b"an earlier job\r\n")
        self.lp("lp", "-d", "capture", "-o", "raw", first)
        self.assertTrue(wait_until(lambda: "media-empty" in self.lp("lpstat", "-l", "-p", "capture"), 15))
        t, want = self.start(120)
        t.send("F3")
        t.wait_for(lambda s: message(s) == NO_PAPER)
        time.sleep(1.0)
        self.assertEqual(message(t.capture()), NO_PAPER)
        os.unlink(flag)
        t.wait_for(lambda s: message(s) in (PRINTING, DONE))
        total = b"an earlier job\r\n" + want
        self.assertTrue(wait_until(lambda: len(self.captured()) >= len(total)))
        self.assertEqual(self.captured(), total)

    def busy_printer(self):
        """A job of someone else's that the printer takes its time over; our job waits behind it."""
        hold = os.path.join(os.path.dirname(self.server.capture), "hold")
        open(hold, "w").close()
        self.addCleanup(lambda: os.path.exists(hold) and os.unlink(hold))
        first = os.path.join(self.work.name, "first.txt")
        with open(first, "wb") as f:
            f.write(b"an earlier job\r\n")
        self.lp("lp", "-d", "capture", "-o", "raw", first)
        self.assertTrue(wait_until(lambda: "now printing" in self.lp("lpstat", "-p", "capture"), 15))
        return hold

    def test_job_on_a_stopped_printer_is_held_then_done(self):
        hold = self.busy_printer()
        t, want = self.start(30)
        t.send("F3")
        t.wait_for(lambda s: message(s) == PRINTING)
        self.lp("cupsdisable", "-r", "Toner change", "capture")
        # The service's words: the stopped printer's message, or the reasons of the job it stopped.
        held = ("Printing held: Toner change  ESC Quits.", "Printing held: paused  ESC Quits.")
        t.wait_for(lambda s: message(s) in held, timeout=15)
        os.unlink(hold)
        self.lp("cupsenable", "capture")
        t.wait_for(lambda s: message(s) == DONE, timeout=15)
        self.assertEqual(self.captured(), b"an earlier job\r\n" + want)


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
        self.assertLess(time.monotonic() - started, 1.0)
        self.assertIn("Line:2 ", s.text(3), s.dump())
        # Without a key the F3 ends after the time limit with the failure message.
        started = time.monotonic()
        t.send("F3")
        t.wait_for(lambda s: message(s) == NO_PRINTER, timeout=12)
        self.assertLess(time.monotonic() - started, 8.0)
        self.assertGreater(time.monotonic() - started, 4.0)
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
