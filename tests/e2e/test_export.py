"""F2 in a real terminal (tmux): the file named on the command line saved as NAME.HEX in the
current directory, byte for byte."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxterm import TmuxTerm, hex_line  # noqa: E402

SAVED = "data.bin has been saved as data.HEX. F1 Opens. F3 Prints. ESC Exits."


class Export(unittest.TestCase):
    def test_f2_saves_data_hex_in_the_current_directory(self):
        data = bytes(range(1, 41)) + b"Hello, world!\xff\x80"  # no byte 26 where a line begins
        with tempfile.TemporaryDirectory() as shown, tempfile.TemporaryDirectory() as cwd:
            path = os.path.join(shown, "data.bin")
            with open(path, "wb") as f:
                f.write(data)
            with TmuxTerm(args=[path], cwd=cwd) as t:
                t.wait_for(lambda s: "F1 Opens" in s.text(24))
                t.send("F2")
                s = t.wait_for(lambda s: SAVED in s.text(24))
                pad = (80 - len(SAVED)) // 2
                self.assertEqual(s.text(24).rstrip(), " " * pad + SAVED)
                t.send("Escape")
                self.assertEqual(t.wait_exit(timeout=5), 0)
            chunks = [data[i:i + 13] for i in range(0, len(data), 13)]
            want = b"".join(hex_line(c, i + 1 < len(chunks)) + b"\r\n" for i, c in enumerate(chunks)) + b"\x1a"
            with open(os.path.join(cwd, "data.HEX"), "rb") as f:
                self.assertEqual(f.read(), want)
            self.assertEqual(sorted(os.listdir(cwd)), ["data.HEX"])
            self.assertFalse(os.path.exists(os.path.join(shown, "data.HEX")))

    def test_f2_never_writes_over_the_file_shown(self):
        # The file itself, and a hard link to the file F2 would write, in the current directory.
        for shown, link in (("self.HEX", False), ("a.HEX.bak", True)):
            with self.subTest(shown=shown), tempfile.TemporaryDirectory() as cwd:
                out = "a.HEX" if link else shown
                with open(os.path.join(cwd, out), "wb") as f:
                    f.write(b"abc")
                if link:
                    os.link(os.path.join(cwd, out), os.path.join(cwd, shown))
                with TmuxTerm(args=[shown], cwd=cwd) as t:
                    t.wait_for(lambda s: "F1 Opens" in s.text(24))
                    t.send("F2")
                    t.wait_for(lambda s: out + " is the file being shown" in s.text(24))
                    t.wait_for(lambda s: "Warning Hex File was not saved!" in s.text(24))
                    t.send("Escape")
                    self.assertEqual(t.wait_exit(timeout=5), 0)
                with open(os.path.join(cwd, out), "rb") as f:
                    self.assertEqual(f.read(), b"abc")
                self.assertEqual(sorted(os.listdir(cwd)), sorted({out, shown}))


if __name__ == "__main__":
    unittest.main(verbosity=2)
