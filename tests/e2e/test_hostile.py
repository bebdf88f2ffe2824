"""Hostile input given to the real binary in a real terminal: a file that never speaks, the
terminal itself as the file, a read-only NAME.HEX, a file named as the welcome title, names that
are not plain ASCII, files that cannot be opened, and F1 after them. Each case ends in the
documented screen within a few seconds; a frozen program fails its bound."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxterm import TmuxTerm, binary_path  # noqa: E402

FKEYS = "F1 Opens. F2 Saves. F3 Prints. ESC Quits."
NOT_SAVED = "Warning Hex File was not saved!  F1 Opens. F2 Saves. F3 Prints. Esc Exits."
EMPTY_STATUS = "    1 lines   Line:1     Col:1     char:1          0 bytes"
WELCOME = "  Welcome to the Bytaram  "
BOUND = 3.0   # seconds in which a screen must appear: far above any real delay, below a hang


def message(s):
    return s.text(24).strip()


def status_row(s):
    return s.text(3)[11:69]


def title_row(s):
    return s.text(2)[11:70].strip("─ ")


def dialog_open(s):
    return "Open File" in s.text(3)


class Hostile(unittest.TestCase):
    def setUp(self):
        self.dir = os.path.realpath(tempfile.mkdtemp(prefix="bt-hostile-"))
        self.writer = None

    def tearDown(self):
        if self.writer and self.writer.poll() is None:
            self.writer.kill()
            self.writer.wait()
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def term(self, args, prefix=()):
        prefix = list(prefix)
        if prefix:
            return TmuxTerm(args=prefix[1:] + [binary_path()] + list(args), binary=shutil.which(prefix[0]),
                            cwd=self.dir)
        return TmuxTerm(args=list(args), cwd=self.dir)

    def quit(self, t, want_status=0):
        t.send("Escape")
        self.assertEqual(t.wait_exit(timeout=BOUND), want_status)
        t.assert_given_back(self)

    def silent_fifo(self):
        """A FIFO whose writer says ABC once the program opens it and then stays open, silent."""
        os.mkfifo(self.path("fifo"), 0o600)
        self.writer = subprocess.Popen(["sh", "-c", "exec > fifo; printf ABC; exec sleep 600"], cwd=self.dir)

    # -- the cases; each returns nothing and asserts on what the terminal shows
    def case_fifo_with_a_silent_writer_esc(self):
        self.silent_fifo()
        with self.term(["fifo"]) as t:
            t.wait_for(lambda s: message(s) == "Waiting for fifo...  ESC stops reading.", timeout=BOUND)
            t.send("Escape")
            s = t.wait_for(lambda s: message(s) == "Stopped reading fifo after 3 bytes.", timeout=BOUND)
            s = t.stable()
            self.assertEqual(status_row(s), "    1 lines   Line:1     Col:1     char:1         13 bytes")
            self.assertEqual(s.text(4)[11:64], "41,42,43,00,00,00,00,00,00,00,00,00,00  ABC..........")
            self.quit(t)

    def case_fifo_with_a_silent_writer_sigterm(self):
        self.silent_fifo()
        with self.term(["fifo"]) as t:
            t.wait_for(lambda s: message(s).startswith("Waiting for fifo"), timeout=BOUND)
            os.kill(t.program_pid(), signal.SIGTERM)
            self.assertEqual(t.wait_exit(timeout=BOUND), 128 + signal.SIGTERM)
            t.assert_given_back(self)

    def case_symlink_to_the_terminal(self):
        os.symlink("/dev/tty", self.path("tty"))
        with self.term(["tty"]) as t:
            s = t.wait_for(lambda s: message(s) == "Cannot open tty: it is a terminal", timeout=BOUND)
            self.assertEqual(status_row(s), EMPTY_STATUS)
            self.quit(t)

    def read_only_hex(self, prefix):
        self.write("data.bin", b"0123456789abcd")
        self.write("data.HEX", b"earlier")
        os.chmod(self.path("data.HEX"), 0o444)
        with self.term(["data.bin"], prefix) as t:
            t.wait_for(lambda s: "2 lines" in status_row(s), timeout=BOUND)
            self.assertEqual(self.may_override(), not prefix and os.geteuid() == 0)
            t.send("F2")
            s = t.wait_for(lambda s: message(s) == NOT_SAVED, timeout=BOUND)
            self.quit(t)
        with open(self.path("data.HEX"), "rb") as f:
            self.assertEqual(f.read(), b"earlier")
        self.assertEqual(os.stat(self.path("data.HEX")).st_mode & 0o777, 0o444)

    def may_override(self):
        """Whether the running program holds the capability to write files whatever their mode."""
        want = os.path.realpath(binary_path())
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                if os.path.realpath("/proc/%s/exe" % pid) != want or os.path.realpath("/proc/%s/cwd" % pid) != self.dir:
                    continue
                with open("/proc/%s/status" % pid) as f:
                    eff = next(int(line.split()[1], 16) for line in f if line.startswith("CapEff:"))
                return bool(eff & (1 << 1))  # CAP_DAC_OVERRIDE
            except OSError:
                continue
        self.fail("bytaram is not running")

    def case_read_only_hex_file(self):
        self.read_only_hex([])

    def case_read_only_hex_file_without_the_override_capability(self):
        if shutil.which("setpriv") is None:
            self.skipTest("no setpriv")
        self.read_only_hex(["setpriv", "--bounding-set=-dac_override"])

    def case_file_named_as_the_welcome_title(self):
        self.write(WELCOME, b"planted")
        with self.term([]) as t:
            s = t.wait_for(lambda s: status_row(s) == EMPTY_STATUS, timeout=BOUND)
            s = t.stable()
            self.assertEqual(title_row(s), WELCOME.strip())
            self.assertEqual(message(s), FKEYS)
            self.assertEqual(s.text(4)[11:64].strip(), "")
            self.quit(t)

    def case_utf8_name(self):
        self.write("café.bin", b"Hello, world!")
        with self.term(["café.bin"]) as t:
            s = t.wait_for(lambda s: "1 lines" in status_row(s), timeout=BOUND)
            self.assertEqual(title_row(s), "café.bin")
            t.send("F2")
            s = t.wait_for(lambda s: "has been saved" in message(s), timeout=BOUND)
            self.assertEqual(message(s), "café.bin has been saved as café.HEX. F1 Opens. F3 Prints. ESC Exits.")
            self.quit(t)
        self.assertTrue(os.path.exists(self.path("café.HEX")))

    def case_missing_file(self):
        with self.term(["missing.bin"]) as t:
            s = t.wait_for(lambda s: message(s) == "Cannot open missing.bin: No such file or directory",
                           timeout=BOUND)
            self.assertEqual(status_row(s), EMPTY_STATUS)
            self.assertEqual(title_row(s), "missing.bin")
            self.quit(t)

    def case_f1_after_a_file_in_a_subdirectory(self):
        os.mkdir(self.path("sub"))
        self.write("sub/x.bin", b"x")
        self.write("top.bin", b"t")
        with self.term(["sub/x.bin"]) as t:
            t.wait_for(lambda s: message(s) == FKEYS, timeout=BOUND)
            t.send("F1")
            s = t.wait_for(dialog_open, timeout=BOUND)
            self.assertIn("Dir:  " + self.path("sub"), s.text(4), s.dump())
            self.assertIn("Name: x.bin", s.text(5), s.dump())
            # Choosing the terminal in the dialog is refused as on the command line, and the
            # reason stays.
            t.send("Tab")
            t.send("End")
            for _ in range(5):
                t.send("BSpace")
            t.send_text("/dev/tty")
            t.send("Enter")
            s = t.wait_for(lambda s: not dialog_open(s), timeout=BOUND)
            s = t.wait_for(lambda s: message(s) == "Cannot open /dev/tty: it is a terminal", timeout=BOUND)
            self.assertEqual(title_row(s), "/dev/tty")
            self.quit(t)

    def case_cancelled_f1(self):
        self.write("data.bin", bytes(range(65, 65 + 40)))
        with self.term(["data.bin"]) as t:
            t.wait_for(lambda s: "4 lines" in status_row(s), timeout=BOUND)
            t.send("F1")
            t.wait_for(dialog_open, timeout=BOUND)
            t.send("Escape")
            # At once, without another key: the empty document under the old title.
            s = t.wait_for(lambda s: not dialog_open(s) and status_row(s) == EMPTY_STATUS, timeout=BOUND)
            s = t.stable()
            self.assertEqual(title_row(s), "data.bin")
            self.assertEqual(s.text(4)[11:64].strip(), "", s.dump())
            self.assertEqual(t.cursor(), (11, 4, True))
            self.quit(t)

    CASES = [
        ("FIFO with a silent writer, then ESC", case_fifo_with_a_silent_writer_esc),
        ("FIFO with a silent writer, then SIGTERM", case_fifo_with_a_silent_writer_sigterm),
        ("a symbolic link to /dev/tty", case_symlink_to_the_terminal),
        ("a read-only NAME.HEX", case_read_only_hex_file),
        ("a read-only NAME.HEX without the override capability",
         case_read_only_hex_file_without_the_override_capability),
        ("a file named as the welcome title", case_file_named_as_the_welcome_title),
        ("a UTF-8 name", case_utf8_name),
        ("a missing file", case_missing_file),
        ("sub/x.bin, then F1", case_f1_after_a_file_in_a_subdirectory),
        ("a cancelled F1", case_cancelled_f1),
    ]

    def test_cases(self):
        for name, case in self.CASES:
            with self.subTest(name):
                self.tearDown()
                self.setUp()
                case(self)


if __name__ == "__main__":
    unittest.main(verbosity=2)
