"""What the end-to-end printing tests share: a private print server (tests/cups/cupsd.sh), the
printout expected of a document, the viewer started on it in a terminal."""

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
        return self.job_attribute(queue, job, "job-state")

    def job_attribute(self, queue, job, name):
        """An attribute of a job as the server tells it to the job's owner, as text; None when
        it tells none."""
        test = os.path.join(self.dir, "get-job.test")
        with open(test, "w") as f:
            f.write('{ OPERATION Get-Job-Attributes\n GROUP operation-attributes-tag\n'
                    ' ATTR charset attributes-charset utf-8\n ATTR naturalLanguage attributes-natural-language en\n'
                    ' ATTR uri printer-uri $uri\n ATTR integer job-id %d\n'
                    ' ATTR name requesting-user-name root\n DISPLAY %s\n }\n' % (job, name))
        uri = "ipp://%s/printers/%s" % (self.socket.replace("/", "%2F"), queue)
        out = self.run("ipptool", "-tv", uri, test)
        m = re.search(r"%s \([^)]*\) = (.*)" % re.escape(name), out)
        return m.group(1).strip() if m else None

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

    def earlier_job_under(self, flag_name, lpstat_args, seen):
        """Raises the capture printer's flag (removed again at the end), sends a job of someone
        else's, and waits until lpstat says seen; the flag's path comes back."""
        flag = os.path.join(os.path.dirname(self.server.capture), flag_name)
        open(flag, "w").close()
        self.addCleanup(lambda: os.path.exists(flag) and os.unlink(flag))
        first = os.path.join(self.work.name, "first.txt")
        with open(first, "wb") as f:
            f.write(b"an earlier job\r\n")
        self.lp("lp", "-d", "capture", "-o", "raw", first)
        self.assertTrue(wait_until(lambda: seen in self.lp("lpstat", *lpstat_args, "capture"), 15))
        return flag

    def busy_printer(self):
        """A job of someone else's that the printer takes its time over; our job waits behind it."""
        return self.earlier_job_under("hold", ["-p"], "now printing")


def failed_unprinted(reason):
    return "Printing failed: %s; nothing was printed" % reason


def may_still_print(s):
    return re.match(r"Printing: the print service does not answer; job \d+ may still print$", message(s))


def restart_server(server):
    """Kills the server at once (SIGKILL) and starts it again in its directory, queues and all."""
    pid = server.pid()
    os.kill(pid, signal.SIGKILL)
    wait_until(lambda: not os.path.exists("/proc/%d/stat" % pid) or
               open("/proc/%d/stat" % pid).read().rsplit(")", 1)[1].split()[0] == "Z", 10)
    # The killed server leaves its socket behind: the new one must not be taken as up before it is.
    if os.path.exists(server.socket):
        os.unlink(server.socket)
    # A loaded machine may find the new server not yet taking its queues: it is asked again once.
    for attempt in range(2):
        r = subprocess.run(["bash", SERVER_SCRIPT, "start", server.dir, str(os.getpid())],
                           stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        if r.returncode == 0:
            return
        time.sleep(1.0)
    raise AssertionError("the server did not start again: " + r.stdout.decode())


def fifo_and_document(d, n_lines, seed):
    """A FIFO "printer.fifo" and a document "doc.bin" of n_lines in d; the FIFO's path and the
    document's raw printout."""
    fifo = os.path.join(d, "printer.fifo")
    os.mkfifo(fifo, 0o600)
    data = document(n_lines, seed)
    with open(os.path.join(d, "doc.bin"), "wb") as f:
        f.write(data)
    return fifo, printout(hex_lines(data), b"doc.bin")


SILENT = "the print service does not answer"


class WholeFileServerTest(ServerTest):
    """A large --whole printout to the server's default queue, for the tests that cut it off."""

    def start_whole(self, size, env=None):
        """bytaram --whole on a file of size bytes, printing to the server's default queue."""
        path = os.path.join(self.work.name, "big.bin")
        with open(path, "wb") as f:
            f.write(os.urandom(size))
        base = {"CUPS_SERVER": self.server.socket, "CUPS_SERVERROOT": os.path.join(self.server.dir, "conf"),
                "HOME": self.work.name}
        base.update(env or {})
        t = TmuxTerm(args=["--whole", "big.bin"], cwd=self.work.name, env=base)
        self.addCleanup(t.close)
        t.wait_for(lambda s: FKEY_LINE in s.text(24))
        return t

    def print_all(self, t):
        t.send("F3")
        t.wait_for(lambda s: "Print them all? Y/N" in message(s))
        t.send("y")

    def resume_later(self):
        self.addCleanup(lambda: os.kill(self.server.pid(), signal.SIGCONT))
