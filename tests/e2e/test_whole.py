"""--whole on a sparse 4 GiB file (the counts, the last line, F5 and F7 near the end, a byte 26
that does not stop the dump, the file truncated while shown), a block device, standard input from
a pipe with the keys from the terminal, and the errors that end the program before the screen."""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxterm import TmuxTerm, binary_path  # noqa: E402

SIZE = 4 << 30
FKEYS = "F1 Opens. F2 Saves. F3 Prints. ESC Quits."
GO_PROMPT = "Go to byte offset (decimal, or 0x hex): "
FIND_PROMPT = 'Find (hex 4D 5A or "text"): '
NOT_FOUND = 'Not found: "ABSENT"'
NOT_SAVED = "Warning Hex File was not saved!  F1 Opens. F2 Saves. F3 Prints. Esc Exits."


def short_count(n):
    """The status row's form of a count: in full up to 6 digits, else 3 significant digits."""
    if n <= 999999:
        return str(n)
    for unit, letter in ((10**12, "T"), (10**9, "G"), (10**6, "M"), (10**3, "k")):
        if n // unit >= 1:
            whole = n // unit
            if whole >= 100:
                return "%d%s" % (whole, letter)
            if whole >= 10:
                return "%d.%d%s" % (whole, n % unit // (unit // 10), letter)
            return "%d.%02d%s" % (whole, n % unit // (unit // 100), letter)


def status(s):
    return s.text(3)[11:69]


def find(t, pattern):
    """F7 with the pattern typed over the one offered."""
    t.send("F7")
    t.wait_for(lambda s: s.text(24).startswith(FIND_PROMPT))
    t.send("C-u")
    t.send_text(pattern)
    t.send("Enter")


def sparse_file(d):
    path = os.path.join(d, "big.bin")
    with open(path, "wb") as f:
        f.truncate(SIZE)
        for off, data in ((0, b"START"), (13, b"\x1aAFTER26"), (SIZE // 2, b"MIDDLE"), (SIZE - 6, b"THEEND")):
            f.seek(off)
            f.write(data)
    return path


class Whole(unittest.TestCase):
    def test_a_sparse_four_gigabyte_file(self):
        with tempfile.TemporaryDirectory() as d:
            path = sparse_file(d)
            printer = os.path.join(d, "printer.out")
            open(printer, "wb").close()
            with TmuxTerm(args=["--whole", "big.bin"], cwd=d, env={"BYTARAM_LPT1": printer}) as t:
                s = t.wait_for(lambda s: "lines" in s.text(3))
                self.assertEqual(status(s), "  330M lines Line:1           Col:1  char:1   4.29G bytes ")
                self.assertEqual(s.text(4)[11:56], "53,54,41,52,54,00,00,00,00,00,00,00,00  START")
                # A byte 26 at a line start is a byte like any other.
                self.assertEqual(s.text(5)[11:64], "1A,41,46,54,45,52,32,36,00,00,00,00,00  .AFTER26.....")

                t.send("C-PgDn")
                s = t.wait_for(lambda s: "Line:330382100 " in s.text(3))
                self.assertEqual(s.text(21)[11:64], "00,00,00,54,48,45,45,4E,44,00,00,00,00  ...THEEND....")
                self.assertEqual(s.text(22)[10], "\u2514", "the window ends after the last line")

                # F5 from the top to a byte near the end; F7 from there round to the middle.
                t.send("C-PgUp")
                t.wait_for(lambda s: "Line:1 " in s.text(3))
                t.send("F5")
                t.wait_for(lambda s: s.text(24).startswith(GO_PROMPT))
                t.send("C-u")
                t.send_text("0xFFFFFFFB")
                t.send("Enter")
                s = t.wait_for(lambda s: "Line:330382100   Col:13 char:5" in s.text(3) and s.text(24).strip() == FKEYS)
                find(t, '"MIDDLE"')
                s = t.wait_for(lambda s: "Found at" in s.text(24), timeout=60)
                # The full form would take 81 columns: the shorter one fits.
                self.assertEqual(s.text(24).strip(),
                                 "Found at byte offset 2147483648 (0x80000000), wrapped to the start.")
                self.assertIn("Line:165191050 ", status(s))
                find(t, "54 48 45 45 4E 44")
                s = t.wait_for(lambda s: "Found at" in s.text(24), timeout=60)
                self.assertEqual(s.text(24).strip(), "Found at byte offset 4294967290 (0xFFFFFFFA).")

                # A search for what is not there goes through the whole file, saying how far it
                # has come once it takes long (a fast machine may finish first), and leaves the
                # cursor where it was. ESC stops a save with the old dump as it was. (ESC during
                # a search is left to the unit tests: here the search may end just before it.)
                with open(os.path.join(d, "big.HEX"), "wb") as f:
                    f.write(b"the old dump")
                find(t, '"ABSENT"')
                s = t.wait_for(lambda s: "Finding" in s.text(24) or "Not found" in s.text(24), timeout=60)
                if "Finding" in s.text(24):
                    self.assertRegex(s.text(24).strip(), r"^Finding\.\.\. \d+%  ESC stops\.$")
                s = t.wait_for(lambda s: "Not found" in s.text(24), timeout=120)
                self.assertEqual(s.text(24).strip(), NOT_FOUND)
                self.assertIn("Line:330382100   Col:10 char:4", status(s))
                t.send("F2")
                s = t.wait_for(lambda s: "Saving" in s.text(24), timeout=30)
                self.assertRegex(s.text(24).strip(), r"^Saving big\.HEX\.\.\. \d+%  ESC stops\.$")
                t.send("Escape")
                s = t.wait_for(lambda s: "Saving" not in s.text(24))
                self.assertEqual(s.text(24).strip(), NOT_SAVED)
                with open(os.path.join(d, "big.HEX"), "rb") as f:
                    self.assertEqual(f.read(), b"the old dump")
                self.assertEqual(sorted(os.listdir(d)), ["big.HEX", "big.bin", "printer.out"],
                                 "no half-written dump is left")

                # F3 asks before 6,607,642 pages; no, or ESC, prints nothing.
                for answer in ("n", "Escape"):
                    t.send("F3")
                    s = t.wait_for(lambda s: "pages" in s.text(24), timeout=30)
                    self.assertEqual(s.text(24).strip(), "The printout has 6607642 pages. Print them all? Y/N")
                    t.send("x")  # other keys are not an answer
                    t.send(answer)
                    s = t.wait_for(lambda s: s.text(24).strip() == FKEYS)
                self.assertEqual(os.path.getsize(printer), 0)
                self.assertEqual(sorted(os.listdir(d)), ["big.HEX", "big.bin", "printer.out"], "no spool file")

                # The file cut short while shown: said once, and the document ends at its new end.
                os.truncate(path, 1000)
                t.send("Down")
                s = t.wait_for(lambda s: "changed size" in s.text(24))
                self.assertEqual(s.text(24).strip(), "big.bin changed size: now 1000 bytes; F1 to read it again")
                self.assertTrue(status(s).startswith("   77 lines   Line:77 "), status(s))
                self.assertTrue(status(s).endswith("   1000 bytes"), status(s))
                self.assertEqual(s.text(5)[11:69].strip(), "", "bytes that are gone show nothing")
                t.send("C-PgUp")
                s = t.wait_for(lambda s: "Line:1 " in s.text(3))
                self.assertEqual(s.text(4)[11:56], "53,54,41,52,54,00,00,00,00,00,00,00,00  START")
                t.send("F5")
                t.wait_for(lambda s: s.text(24).startswith(GO_PROMPT))
                t.send("C-u")
                t.send_text("2000")
                t.send("Enter")
                s = t.wait_for(lambda s: "past the end" in s.text(24))
                self.assertEqual(s.text(24).strip(), "Offset 2000 is past the end (1000 bytes).")
                self.assertIn("Line:1 ", status(s))
                t.send("Escape")
                self.assertEqual(t.wait_exit(), 0)

    def test_standard_input(self):
        with tempfile.TemporaryDirectory() as d:
            data = bytes(range(256)) * 2  # a byte 26 begins line 2
            with open(os.path.join(d, "data"), "wb") as f:
                f.write(data)
            for whole, lines in ((False, 2), (True, 40)):
                cmd = "cat data | %s %s-" % (shlex.quote(binary_path()), "--whole " if whole else "")
                with TmuxTerm(args=["-c", cmd], cwd=d, binary="/bin/sh") as t:
                    s = t.wait_for(lambda s: "lines" in s.text(3))
                    self.assertIn("(standard input)", s.text(2))
                    self.assertTrue(status(s).startswith("%5d lines" % lines), status(s))
                    # The keys come from the terminal while the data came from the pipe.
                    t.send("Down")
                    t.wait_for(lambda s: "Line:2 " in s.text(3))
                    t.send("F2")
                    s = t.wait_for(lambda s: "saved" in s.text(24))
                    self.assertEqual(s.text(24).strip(),
                                     "stdin has been saved as stdin.HEX. F1 Opens. F3 Prints. ESC Exits.")
                    with open(os.path.join(d, "stdin.HEX"), "rb") as f:
                        self.assertEqual(f.read().count(b"\r\n"), lines)
                    t.send("Escape")
                    self.assertEqual(t.wait_exit(), 0)

    def test_an_offset_on_standard_input(self):
        # The size of a pipe is known only after reading: an offset past it is F5's answer.
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, "data"), "wb") as f:
                f.write(bytes(range(256)) * 2)
            for goto, line, message in (("0x20", "Line:3 ", FKEYS),
                                        ("0x1000", "Line:1 ", "Offset 0x1000 is past the end (512 bytes).")):
                cmd = "cat data | %s --whole -g %s -" % (shlex.quote(binary_path()), goto)
                with TmuxTerm(args=["-c", cmd], cwd=d, binary="/bin/sh") as t:
                    # The screen may be shown once while the pipe is read, before the move.
                    t.wait_for(lambda s: line in status(s) and s.text(24).strip() == message)
                    t.send("Escape")
                    self.assertEqual(t.wait_exit(), 0)

    def test_input_beyond_the_limit_is_not_kept(self):
        with tempfile.TemporaryDirectory() as d:
            cmd = "%s --whole - < /dev/zero" % shlex.quote(binary_path())
            with TmuxTerm(args=["-c", cmd], cwd=d, binary="/bin/sh", env={"TMPDIR": d}) as t:
                t.wait_for(lambda s: "lines" in s.text(3))
                t.send("C-PgDn")
                s = t.wait_for(lambda s: "kept" in s.text(24), timeout=120)
                self.assertEqual(s.text(24).strip(), "(standard input): only the first 1 GiB is kept")
                self.assertIn(" 82.5M lines Line:82595525 ", status(s))
                self.assertEqual(os.listdir(d), [], "the kept input has no name")
                t.send("Escape")
                self.assertEqual(t.wait_exit(), 0)

    def test_a_full_temporary_directory_ends_the_input_and_says_so(self):
        if os.geteuid() != 0 or shutil.which("unshare") is None:
            self.skipTest("needs root and unshare(1) to mount a small file system of its own")
        with tempfile.TemporaryDirectory() as d:
            script = ('t=$(mktemp -d) && mount -t tmpfs -o size=2m none "$t" && cd "%s" && '
                      'yes | TMPDIR="$t" "$0" --whole -' % d)
            with TmuxTerm(binary="unshare", args=["-m", "--propagation", "private", "sh", "-c", script,
                                                  binary_path()]) as t:
                t.wait_for(lambda s: "lines" in s.text(3))
                t.send("F7")
                t.wait_for(lambda s: s.text(24).startswith(FIND_PROMPT))
                t.send_text('"zzz"')
                t.send("Enter")
                s = t.wait_for(lambda s: "are kept" in s.text(24), timeout=60)
                m = re.match(r"\(standard input\): only the first (\d+) bytes are kept: No space left on device$",
                             s.text(24).strip())
                self.assertTrue(m, s.text(24))
                kept = int(m.group(1))
                self.assertTrue(0 < kept <= 2 << 20, kept)
                self.assertTrue(status(s).rstrip().endswith("%s bytes" % short_count(kept)), status(s))
                t.send("F2")
                s = t.wait_for(lambda s: "saved as" in s.text(24), timeout=60)
                self.assertEqual(s.text(24).strip(), "stdin saved as stdin.HEX, only its first %d bytes." % kept)
                t.send("Escape")
                self.assertEqual(t.wait_exit(), 0)
            with open(os.path.join(d, "stdin.HEX"), "rb") as f:
                self.assertEqual(f.read().count(b"\r\n"), (kept + 12) // 13)

    def test_a_proc_file_shows_what_it_holds(self):
        with tempfile.TemporaryDirectory() as d:
            with TmuxTerm(args=["--whole", "/proc/self/status"], cwd=d) as t:
                s = t.wait_for(lambda s: "lines" in s.text(3))
                self.assertEqual(s.text(4)[11:64], "4E,61,6D,65,3A,09,62,79,74,61,72,61,6D  Name:.bytaram")
                self.assertFalse(status(s).startswith("    1 lines"), status(s))
                t.send("Escape")
                self.assertEqual(t.wait_exit(), 0)

    def test_a_block_device_opens_with_its_size(self):
        with tempfile.TemporaryDirectory() as d:
            image = os.path.join(d, "disk.img")
            with open(image, "wb") as f:
                f.truncate(1 << 20)
                f.seek((1 << 20) - 7)
                f.write(b"DISKEND")
            try:
                r = subprocess.run(["losetup", "--find", "--show", "--read-only", image],
                                   capture_output=True, text=True, timeout=10)
            except OSError:
                self.skipTest("no losetup")
            if r.returncode != 0:
                self.skipTest("no loop device here: " + r.stderr.strip())
            dev = r.stdout.strip()
            try:
                with TmuxTerm(args=["--whole", dev], cwd=d) as t:
                    s = t.wait_for(lambda s: "lines" in s.text(3))
                    self.assertEqual(status(s), "80660 lines   Line:1     Col:1     char:1    1048576 bytes")
                    t.send("C-PgDn")
                    s = t.wait_for(lambda s: "Line:80660 " in s.text(3))
                    self.assertEqual(s.text(21)[11:64], "00,00,44,49,53,4B,45,4E,44,00,00,00,00  ..DISKEND....")
                    t.send("Escape")
                    self.assertEqual(t.wait_exit(), 0)
                r = subprocess.run([binary_path(), "-g", "0x100000", dev], capture_output=True, text=True, timeout=10)
                self.assertEqual((r.returncode, r.stderr),
                                 (2, "bytaram: offset 0x100000 is past the end of %s (1048576 bytes)\n" % dev))
            finally:
                subprocess.run(["losetup", "--detach", dev], timeout=10)

    def test_errors_before_the_screen(self):
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, "small.bin"), "wb") as f:
                f.write(b"x" * 100)
            cases = [
                (["-g", "100", "small.bin"], "bytaram: offset 100 is past the end of small.bin (100 bytes)"),
                (["--whole", "--goto=0x64", "small.bin"], "bytaram: offset 0x64 is past the end of small.bin (100 bytes)"),
                (["-g", "zz", "small.bin"], "bytaram: invalid offset 'zz'"),
            ]
            for args, err in cases:
                r = subprocess.run([binary_path()] + args, cwd=d, capture_output=True, text=True, timeout=10)
                self.assertEqual((r.returncode, r.stderr), (2, err + "\n"), args)
            # Standard input that is the terminal itself holds no data.
            with TmuxTerm(args=["-"], cwd=d) as t:
                self.assertEqual(t.wait_exit(), 2)
                s = t.capture()
                self.assertIn("bytaram: standard input is a terminal; pipe data into 'bytaram -' or name a file",
                              "\n".join(s.lines()))


if __name__ == "__main__":
    unittest.main(verbosity=2)
