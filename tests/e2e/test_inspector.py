"""F6's inspector in a real terminal (tmux): over the dump on 80 columns, beside the screen on a
wide terminal, following the cursor, closed by F6 or ESC (after which ESC quits) and by a
command key, which then acts."""

import os
import struct
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxterm import FKEY_LINE, TmuxTerm  # noqa: E402

VIEWER = 0x1E


def sample():
    # Line 2 starts with a little-endian 32-bit 3735928559 (DE AD BE EF reversed), then a float.
    data = b"Hello, world!" + struct.pack("<I", 0xDEADBEEF) + struct.pack("<f", 1.5) + b"\0" * 5
    return data + bytes(32 + i % 95 for i in range(13 * 40))


def ready(s):
    return FKEY_LINE in s.text(24) and "lines" in s.text(3)


def find_row(s, text, x0=0, x1=None):
    for y in range(s.height):
        if text in s.text(y)[x0:x1]:
            return y
    return None


class Inspector(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        with open(os.path.join(self.dir.name, "s.bin"), "wb") as f:
            f.write(sample())

    def tearDown(self):
        self.dir.cleanup()

    def test_over_the_dump_follows_the_cursor_and_closes(self):
        with TmuxTerm(args=["s.bin"], cwd=self.dir.name) as t:
            t.wait_for(ready)
            before = t.stable()
            t.send("F6")
            s = t.wait_for(lambda s: "Inspector" in s.text(14))
            self.assertIn("Offset 0 (0x0)", s.text(15))
            self.assertIn("F6 or ESC closes.", s.text(23))
            self.assertEqual(s.text(24).strip(), FKEY_LINE, "the function-key line stays")
            self.assertIn("Line:1 ", s.text(3), "the status row stays")
            self.assertEqual(s.att(40, 16), VIEWER)
            t.send("Down")
            s = t.wait_for(lambda s: "Offset 13 (0xD)" in s.text(15))
            self.assertIn("32  LE 3735928559 / -559038737", s.text(18))
            self.assertIn("f32 LE", s.text(20))
            self.assertEqual(t.cursor(), (11, 5, True))
            # Down to screen row 14: the window goes over the upper half.
            t.send(*["Down"] * 9)
            s = t.wait_for(lambda s: "Inspector" in s.text(4))
            self.assertEqual(t.cursor()[1], 14)
            self.assertIn("Offset 130 (0x82)", s.text(5))
            t.send(*["Up"] * 10)
            t.send("F6")
            t.wait_for(lambda s: "Inspector" not in s.text(4) and "Inspector" not in s.text(14))
            self.assertEqual(t.stable(), before, "the screen as it was before F6")
            # ESC closes it and only the next one quits.
            t.send("F6")
            t.wait_for(lambda s: "Inspector" in s.text(14))
            t.send("Escape")
            s = t.wait_for(lambda s: "Inspector" not in s.text(14))
            self.assertFalse(t.exited())
            self.assertEqual(t.stable(), before)
            t.send("Escape")
            self.assertEqual(t.wait_exit(), 0)

    def test_a_command_key_closes_it_and_acts(self):
        with TmuxTerm(args=["s.bin"], cwd=self.dir.name) as t:
            t.wait_for(ready)
            t.send("F6")
            t.wait_for(lambda s: "Inspector" in s.text(14))
            t.send("F10")
            s = t.wait_for(lambda s: "Bytaram version" in s.text(24))
            self.assertNotIn("Inspector", s.text(14))
            self.assertIn("29,2A,2B,2C,2D", s.text(14), "the dump's rows are back")

    def test_beside_the_screen_on_a_wide_terminal(self):
        with TmuxTerm(args=["s.bin"], cwd=self.dir.name, width=120) as t:
            t.wait_for(ready)
            before = t.stable()
            t.send("F6")
            s = t.wait_for(lambda s: "Inspector" in s.text(0)[80:])
            self.assertEqual(find_row(s, "Offset 0 (0x0)", 80), 1)
            self.assertEqual(find_row(s, "F6 or ESC closes.", 80), 24)
            for y in range(25):
                self.assertEqual(s.text(y)[:80], before.text(y)[:80], "the dump keeps all its rows (%d)" % y)
            t.send("Down", "Right", "Right", "Right")
            s = t.wait_for(lambda s: "Offset 14 (0xE)" in s.text(1)[80:])
            self.assertEqual(t.cursor(), (14, 5, True))
            # Scrolling moves the rows under it: it must stay whole.
            t.send(*["Down"] * 20)
            s = t.wait_for(lambda s: "Line:22 " in s.text(3))
            s = t.stable()
            self.assertIn("Offset 274 (0x112)", s.text(1)[80:])
            for y in range(1, 24):
                self.assertEqual((s.cell(80, y).ch, s.cell(113, y).ch), ("│", "│"), s.dump())
                self.assertEqual(s.text(y)[114:].strip(), "", "right of it: the terminal's own blanks")
            t.send("F6")
            s = t.wait_for(lambda s: "Inspector" not in s.text(0))
            s = t.stable()
            for y in range(25):
                self.assertEqual(s.text(y)[80:].strip(), "", s.dump())
                self.assertEqual({s.cell(x, y)[1:] for x in range(80, 120)}, {(None, None, False, False)}, y)


if __name__ == "__main__":
    unittest.main()
