"""F1 in a real terminal: walk the file dialog into a subdirectory, choose a file with Enter
twice, and leave the dialog with ESC."""

import os
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxterm import TmuxTerm  # noqa: E402

FKEYS = "F1 Opens. F2 Saves. F3 Prints. ESC Quits."
PROMPT = "Use Up/Down Arror keys. Press Enter Twice to Select and Open. ESC Cancels."


def dialog_open(s):
    return "Open File" in s.text(3)


class Open(unittest.TestCase):
    def test_choose_a_file_in_a_subdirectory_then_cancel(self):
        with tempfile.TemporaryDirectory() as d:
            root = os.path.realpath(d)
            os.mkdir(os.path.join(root, "sub"))
            with open(os.path.join(root, "sub", "inner.bin"), "wb") as f:
                f.write(b"Hello, world!" + bytes(range(20)))
            with open(os.path.join(root, "top.bin"), "wb") as f:
                f.write(b"top")
            chosen = root + "/sub/inner.bin"

            with TmuxTerm(cwd=root) as t:
                t.wait_for(lambda s: FKEYS in s.text(24))
                t.send("F1")
                s = t.wait_for(dialog_open)
                self.assertIn(PROMPT, s.text(24))
                self.assertIn("Dir:  " + root, s.text(4), s.dump())
                listed = [s.text(y)[16:58].rstrip() for y in range(7, 10)]
                self.assertEqual(listed, ["..", "sub", "top.bin"], s.dump())

                t.send("Down")
                t.send("Enter")
                s = t.wait_for(lambda s: ("Dir:  " + root + "/sub") in s.text(4))
                self.assertEqual(s.text(8)[16:58].rstrip(), "inner.bin", s.dump())
                t.send("Down")
                t.send("Enter")
                s = t.wait_for(lambda s: "Name: inner.bin" in s.text(5))
                self.assertTrue(dialog_open(s), "one Enter only fills the name field")
                t.send("Enter")

                s = t.wait_for(lambda s: chosen in s.text(2) and not dialog_open(s))
                s = t.stable()
                self.assertIn("48,65,6C,6C,6F,2C,20,77,6F,72,6C,64,21  Hello, world!", s.text(4), s.dump())
                self.assertIn("3 lines", s.text(3))
                self.assertIn(FKEYS, s.text(24))
                self.assertEqual(t.cursor(), (11, 4, True))

                # The second F1 starts where the first ended; ESC shows the empty document that
                # the cancel left at once, under the old title.
                t.send("F1")
                s = t.wait_for(dialog_open)
                self.assertIn("Dir:  " + root + "/sub", s.text(4), s.dump())
                self.assertIn("Name: inner.bin", s.text(5), s.dump())
                t.send("Escape")
                s = t.wait_for(lambda s: not dialog_open(s))
                s = t.stable()
                self.assertIn("1 lines", s.text(3), s.dump())
                self.assertIn("0 bytes", s.text(3))
                self.assertEqual(s.text(4)[11:64].strip(), "", s.dump())
                self.assertIn(chosen, s.text(2))
                self.assertIn(FKEYS, s.text(24))

                time.sleep(0.05)
                t.send("Escape")
                self.assertEqual(t.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
