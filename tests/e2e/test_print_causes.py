"""F3 when the printer cannot be had or cannot take the printout: a queue that refuses jobs
waits; the cause of a failure is told; the user's own p.buf stays; a directory that cannot hold
p.buf prints all the same; a printer file on a full file system; T once a FIFO has a reader."""

import os
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from print_server import *  # noqa: E402,F401,F403
from tmuxterm import FKEY_LINE, TmuxTerm, message  # noqa: E402,F401

class Causes(ServerTest):
    def test_queue_that_refuses_jobs_waits_until_it_takes_them(self):
        self.lp("cupsreject", "-r", "Closed for repairs", "capture")
        self.addCleanup(lambda: self.lp("cupsaccept", "capture"))
        t, want = self.start(30)
        t.send("F3")
        s = t.wait_for(lambda s: message(s).startswith(OFFLINE))
        self.assertEqual(message(s), OFFLINE + "  Closed for repairs")
        self.lp("cupsaccept", "capture")
        t.wait_for(lambda s: message(s) == DONE, timeout=20)
        self.assertEqual(self.captured(), want)

    def test_the_cause_is_told_before_the_failure(self):
        t, _ = self.start(10, port="cups:nosuch")
        t.send("F3")
        t.wait_for(lambda s: message(s) == "LPT1 is cups:nosuch: no such queue")
        t.send("x")  # a key ends it at once
        t.wait_for(lambda s: message(s) == NO_PRINTER, timeout=2)
        t.close()
        gone = os.path.join(self.work.name, "none.sock")
        t = TmuxTerm(args=["doc.bin"], cwd=self.work.name, env={"CUPS_SERVER": gone, "HOME": self.work.name})
        self.addCleanup(t.close)
        t.wait_for(lambda s: FKEY_LINE in s.text(24))
        t.send("F3")
        t.wait_for(lambda s: message(s) == "The print service at %s does not answer" % gone)
        t.wait_for(lambda s: message(s) == NO_PRINTER, timeout=8)

    def test_the_users_own_p_buf_is_kept(self):
        notes = os.path.join(self.work.name, "p.buf")
        with open(notes, "wb") as f:
            f.write(b"notes\n")
        t, want = self.start(30)
        t.send("F3")
        t.wait_for(lambda s: message(s) == DONE, timeout=20)
        self.assertEqual(self.captured(), want)
        t.send("Escape")
        self.assertEqual(t.wait_exit(), 0)
        with open(notes, "rb") as f:
            self.assertEqual(f.read(), b"notes\n")

    def test_a_directory_that_cannot_hold_p_buf_prints_all_the_same(self):
        t, _ = self.start(30)
        t.close()
        doc = os.path.join(self.work.name, "doc.bin")
        env = {"CUPS_SERVER": self.server.socket, "CUPS_SERVERROOT": os.path.join(self.server.dir, "conf"),
               "HOME": self.work.name, "TMPDIR": self.work.name}
        # No one, root included, makes a file in /proc.
        t = TmuxTerm(args=[doc], cwd="/proc", env=env)
        self.addCleanup(t.close)
        t.wait_for(lambda s: FKEY_LINE in s.text(24))
        t.send("F3")
        t.wait_for(lambda s: message(s) == DONE, timeout=20)
        with open(doc, "rb") as f:
            self.assertEqual(self.captured(), printout(hex_lines(f.read()), doc.encode()))
        t.send("Escape")
        self.assertEqual(t.wait_exit(), 0)
        self.assertEqual(os.listdir(os.path.join(self.work.name, "bytaram-%d" % os.geteuid())), [])

    def test_a_printer_file_on_a_full_file_system_fails_with_its_reason(self):
        mnt = tempfile.mkdtemp(prefix="bt-full-")
        self.addCleanup(os.rmdir, mnt)
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=16k", "tmpfs", mnt],
                          stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
            self.skipTest("no tmpfs can be mounted here")
        self.addCleanup(subprocess.run, ["umount", mnt])
        t, _ = self.start(3000, port=os.path.join(mnt, "printer.out"))
        t.send("F3")
        s = t.wait_for(lambda s: message(s).startswith("Printing failed:"), timeout=20)
        self.assertEqual(message(s), "Printing failed: No space left on device  F3 Prints. ESC Quits.")


class FifoTryAgain(unittest.TestCase):
    def test_try_again_once_the_fifo_has_a_reader(self):
        with tempfile.TemporaryDirectory(prefix="bt-print-fifo-") as d:
            fifo, want = fifo_and_document(d, 100, 5)
            env = {"BYTARAM_LPT1": fifo, "BYTARAM_LPT2": "", "BYTARAM_LPT3": ""}
            with TmuxTerm(args=["doc.bin"], cwd=d, env=env) as t:
                t.wait_for(lambda s: FKEY_LINE in s.text(24))
                t.send("F3")
                t.wait_for(lambda s: message(s).startswith("drive not ready"))
                got = bytearray()
                reader = os.open(fifo, os.O_RDONLY | os.O_NONBLOCK)
                t.send("T")

                def read_all():
                    end = time.monotonic() + 20
                    while len(got) < len(want) and time.monotonic() < end:
                        try:
                            chunk = os.read(reader, 65536)
                        except BlockingIOError:
                            chunk = None
                        if chunk:
                            got.extend(chunk)
                        else:
                            time.sleep(0.02)

                th = threading.Thread(target=read_all, daemon=True)
                th.start()
                t.wait_for(lambda s: message(s) == DONE, timeout=20)
                th.join(20)
                os.close(reader)
                t.send("Escape")
                self.assertEqual(t.wait_exit(), 0)
            self.assertEqual(bytes(got), want)


if __name__ == "__main__":
    unittest.main(verbosity=2)
