"""A terminal of 24 rows, and names in any script, in a real terminal (tmux)."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxterm import FKEY_LINE, TmuxTerm  # noqa: E402

NOTICE = "Please make the terminal at least 80 x 24"


def shows_notice(s):
    return any(NOTICE in line for line in s.lines())


class TwentyFourRows(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        with open(os.path.join(self.tmp.name, "data.bin"), "wb") as f:
            f.write(bytes(range(30, 130)))

    def screen(self, height, keys=()):
        with TmuxTerm(args=["data.bin"], cwd=self.tmp.name, height=height) as t:
            t.wait_for(lambda s: FKEY_LINE in s.text(height - 1))
            for k in keys:
                t.send(k)
            s = t.stable()
            return s, t.cursor()

    def test_the_screen_goes_without_its_top_row(self):
        keys = ("Down", "Right", "Right", "Right")
        full, (fx, fy, fvis) = self.screen(25, keys)
        short, (sx, sy, svis) = self.screen(24, keys)
        self.assertEqual(full.rows[0], full.rows[1], "the top row holds nothing but the background")
        self.assertEqual(short.rows, full.rows[1:], short.dump())
        self.assertEqual((sx, sy, svis), (fx, fy - 1, fvis))

    def test_resizing_between_24_and_25_rows_and_below(self):
        with TmuxTerm(args=["data.bin"], cwd=self.tmp.name, height=24) as t:
            s = t.wait_for(lambda s: FKEY_LINE in s.text(23))
            short = t.stable()
            self.assertIn("data.bin", short.text(1))
            t.resize(80, 25)
            t.wait_for(lambda s: FKEY_LINE in s.text(24))
            full = t.stable()
            self.assertEqual(full.rows[1:], short.rows)
            t.resize(80, 23)
            t.wait_for(shows_notice)
            t.resize(79, 24)
            t.wait_for(shows_notice)
            t.resize(80, 24)
            s = t.wait_for(lambda s: FKEY_LINE in s.text(23))
            self.assertEqual(t.stable(), short, s.dump())
            t.send("Escape")
            self.assertEqual(t.wait_exit(), 0)


class NamesInAnyScript(unittest.TestCase):
    CYRILLIC = "Привет.txt"
    WIDE = "日本語.bin"  # 10 cells
    COMBINING = "Cafe\u0301.txt"  # the accent joins the e

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        for name in (self.CYRILLIC, self.WIDE, self.COMBINING):
            with open(os.path.join(self.tmp.name, name), "wb") as f:
                f.write(b"Hello")

    def test_title_dialog_and_message_show_the_names(self):
        with TmuxTerm(args=[self.WIDE], cwd=self.tmp.name, height=24) as t:
            s = t.wait_for(lambda s: FKEY_LINE in s.text(23))
            s = t.stable()
            # The title centred by cells in the top border: 59 inside, 10 for the name.
            top = "".join(s.cell(x, 1).ch for x in range(10, 71))
            self.assertEqual(top, "┌" + "─" * 24 + self.WIDE + "─" * 25 + "┐", s.dump())
            self.assertEqual(s.cell(70, 1).ch, "┐", "the frame's corner stays in its column")
            t.send("F2")
            s = t.wait_for(lambda s: "has been saved" in s.text(23))
            self.assertIn("日本語.bin has been saved as 日本語.HEX", s.text(23))
            self.assertTrue(os.path.exists(os.path.join(self.tmp.name, "日本語.HEX")))
            t.send("F1")
            s = t.wait_for(lambda s: any(self.CYRILLIC in line for line in s.lines()))
            s = t.stable()
            listed = s.lines()[6:18]  # the dialog's list, one row up on 24 rows
            for name in (self.CYRILLIC, self.WIDE, "日本語.HEX"):
                self.assertEqual(sum(name in line for line in listed), 1, s.dump())
            row = next(y for y in range(6, 18) if "Caf" in s.text(y))
            x = s.text(row).index("Caf")
            self.assertEqual([s.cell(x + i, row).ch for i in range(5)], ["C", "a", "f", "e\u0301", "."])
            t.send("Escape")
            t.wait_for(lambda s: not any(self.CYRILLIC in line for line in s.lines()))
            t.send("Escape")
            self.assertEqual(t.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
