"""F7 and F5 from the keys a terminal sends: the prompt, editing with Backspace and Ctrl-U, a
character typed above ASCII, ESC cancelling, and the cursor and the mark after a move."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxterm import TmuxTerm  # noqa: E402

LINES = 500
FIND_PROMPT = 'Find (hex 4D 5A or "text"): '
GO_PROMPT = "Go to byte offset (decimal, or 0x hex): "
FKEYS = "F1 Opens. F2 Saves. F3 Prints. ESC Quits."
MARK = 0x34


def marked_cells(s):
    return [(x, y) for y in range(3, 22) for x in range(11, 70) if s.att(x, y) == MARK]


class FindGoTo(unittest.TestCase):
    def expect_at(self, t, offset, message):
        """Waits for message on the message line, then checks the cursor and the mark are on the
        byte at offset."""
        line, byte = divmod(offset, 13)
        want = "Line:%-5d Col:%-5d" % (line + 1, byte * 3 + 1)
        t.wait_for(lambda s: s.text(24).strip() == message and want in s.text(3))
        s = t.stable()
        x, y, visible = t.cursor()
        self.assertEqual((x, visible), (11 + byte * 3, True), s.dump())
        self.assertEqual(marked_cells(s), [(51 + byte, y)], s.dump())
        return s, y

    def test_find_and_go_to_from_the_keys(self):
        with tempfile.TemporaryDirectory() as d:
            data = bytearray(32 + i % 95 for i in range(13 * LINES))
            data[3000:3002] = b"\x4d\x5a"
            data[5000:5005] = "café".encode()
            with open(os.path.join(d, "data.bin"), "wb") as f:
                f.write(data)
            with TmuxTerm(args=["data.bin"], cwd=d) as t:
                t.wait_for(lambda s: "500 lines" in s.text(3))

                # The prompt, and ESC giving back the function-key line with nothing moved.
                t.send("F7")
                s = t.wait_for(lambda s: s.text(24).startswith(FIND_PROMPT))
                self.assertEqual(t.cursor(), (len(FIND_PROMPT), 24, True))
                t.send_text("4d")
                t.wait_for(lambda s: s.text(24).rstrip() == FIND_PROMPT + "4d")
                t.send("Escape")
                self.expect_at(t, 0, FKEYS)

                # Typing, Backspace and Ctrl-U edit the field.
                t.send("F7")
                t.wait_for(lambda s: s.text(24).startswith(FIND_PROMPT))
                t.send_text("ff ff")
                t.send("C-u")
                t.wait_for(lambda s: s.text(24).rstrip() == FIND_PROMPT.rstrip())
                t.send_text("4d 5x")
                t.send("BSpace")
                t.send_text("a")
                t.wait_for(lambda s: s.text(24).rstrip() == FIND_PROMPT + "4d 5a")
                t.send("Enter")
                _, row = self.expect_at(t, 3000, "Found at byte offset 3000 (0xBB8).")
                self.assertEqual(row, 4)  # the line found is the window's top row

                # A character above ASCII is typed as the terminal sends it and searched as UTF-8;
                # the prompt offers the last pattern again, selected, so typing replaces it.
                t.send("F7")
                s = t.wait_for(lambda s: s.text(24).rstrip() == FIND_PROMPT + "4d 5a")
                self.assertEqual(s.att(len(FIND_PROMPT), 24), 0x1E, s.dump())
                t.send_text('"café"')
                t.wait_for(lambda s: s.text(24).rstrip() == FIND_PROMPT + '"café"')
                t.send("Enter")
                self.expect_at(t, 5000, "Found at byte offset 5000 (0x1388).")

                # F5, with Backspace and Ctrl-U, then Enter repeating the last offset.
                t.send("F5")
                t.wait_for(lambda s: s.text(24).startswith(GO_PROMPT))
                t.send_text("77")
                t.send("BSpace")
                t.send("C-u")
                t.send_text("0x100")
                t.wait_for(lambda s: s.text(24).rstrip() == GO_PROMPT + "0x100")
                t.send("Enter")
                self.expect_at(t, 256, FKEYS)
                t.send("C-NPage")
                t.wait_for(lambda s: "Line:500" in s.text(3))
                t.send("F5")
                t.wait_for(lambda s: s.text(24).rstrip() == GO_PROMPT + "0x100")
                t.send("Enter")
                self.expect_at(t, 256, FKEYS)

                # F7 and Enter: the last pattern again, found after coming round the end.
                t.send("F7")
                t.wait_for(lambda s: s.text(24).rstrip() == FIND_PROMPT + '"café"')
                t.send("Enter")
                self.expect_at(t, 5000, "Found at byte offset 5000 (0x1388).")
                t.send("F7")
                t.wait_for(lambda s: s.text(24).startswith(FIND_PROMPT))
                t.send("Enter")
                self.expect_at(t, 5000, "Found at byte offset 5000 (0x1388), after the end wrapped to the start.")

                t.send("Escape")
                self.assertEqual(t.wait_exit(), 0)
                t.assert_given_back(self)


if __name__ == "__main__":
    unittest.main()
