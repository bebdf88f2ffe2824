"""F3 when things go wrong: a server stopped or killed in the middle of a printout prints none of
it; ESC and the keys while the server is frozen; T tries the printer again; a job whose end the
server no longer tells; a queue that refuses jobs; the cause of a failure told; the user's own
p.buf, a directory that cannot hold it, and a printer file on a full file system."""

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

SILENT = "the print service does not answer"


class Faults(ServerTest):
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

    def test_try_again_after_the_server_came_back_prints_it_whole_once(self):
        t = self.start_whole(10 * 1024 * 1024)
        self.print_all(t)
        time.sleep(0.2)
        # Stopped first, so that the stream is surely cut in the middle.
        os.kill(self.server.pid(), signal.SIGSTOP)
        time.sleep(1.0)
        restart_server(self.server)
        s = t.wait_for(lambda s: "T)ry again" in message(s) or message(s).startswith("Printing"), timeout=20)
        if "T)ry again" not in message(s):
            self.skipTest("the printout was streamed whole before the server went: " + message(s))
        self.assertIn("Check device", message(s))
        self.lp("cupsenable", "capture")
        open(self.server.capture, "wb").close()
        t.send("T")
        t.wait_for(lambda s: message(s) == DONE, timeout=60)
        with open(os.path.join(self.work.name, "big.bin"), "rb") as f:
            data = f.read()
        self.assertEqual(self.captured(), printout(hex_lines(data), b"big.bin"))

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
