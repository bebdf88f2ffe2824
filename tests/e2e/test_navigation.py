"""The navigation keys as a terminal sends them: status row, cursor and the one marked cell."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxterm import TmuxTerm  # noqa: E402

LINES = 500
MARK = 0x34


def marked_cells(s):
    return [(x, y) for y in range(3, 22) for x in range(11, 70) if s.att(x, y) == MARK]


class Navigation(unittest.TestCase):
    def test_every_navigation_key(self):
        with tempfile.TemporaryDirectory() as d:
            data = bytes(32 + i % 95 for i in range(13 * LINES))
            with open(os.path.join(d, "data.bin"), "wb") as f:
                f.write(data)
            # key, then the line and column shown (1-based), the cursor's screen row, the byte's
            # character that is marked.
            steps = [
                (None, 1, 1, 4),
                (["Right"] * 4, 1, 5, 4),
                (["Down"] * 3, 4, 5, 7),
                (["NPage"], 22, 5, 7),
                (["C-End"], 36, 5, 21),
                (["C-Home"], 19, 1, 4),
                (["End"], 19, 38, 4),
                (["C-NPage"], 500, 38, 21),
                (["PPage"], 482, 38, 21),
                (["Up"], 481, 38, 20),
                (["C-PPage"], 1, 38, 4),
                (["Home"], 1, 1, 4),
                (["Left"], 1, 1, 4),
                (["Up"], 1, 1, 4),
                (["Down"] * 20, 21, 1, 21),
                (["Right"] * 7, 21, 8, 21),
            ]
            with TmuxTerm(args=["data.bin"], cwd=d) as t:
                t.wait_for(lambda s: "500 lines" in s.text(3))
                for keys, line, col, row in steps:
                    if keys:
                        t.send(*keys)
                    want = "Line:%-5d Col:%-5d char:%-5d" % (line, col, (col - 1) // 3 + 1)
                    s = t.wait_for(lambda s: want in s.text(3))
                    s = t.stable()
                    self.assertIn(want, s.text(3), keys)
                    x, y, visible = t.cursor()
                    self.assertEqual((x, y, visible), (11 + col - 1, row, True), keys)
                    mark_x = 51 + (col - 1) // 3
                    self.assertEqual(marked_cells(s), [(mark_x, row)], "%s\n%s" % (keys, s.dump()))
                    # The marked character is the byte under the cursor.
                    top = line - (row - 4) - 1
                    byte = data[(top + row - 4) * 13 + (col - 1) // 3]
                    self.assertEqual(s.cell(mark_x, row).ch, chr(byte) if byte != 32 else " ", keys)
                t.send("Escape")
                self.assertEqual(t.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main()
