"""The mouse as tmux passes it on: SGR reports of clicks and the wheel, and the reporting that
goes on with the screen and off wherever the terminal is given back."""

import os
import shutil
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxterm import TmuxTerm, binary_path  # noqa: E402

LINES = 100
FKEYS = "F1 Opens. F2 Saves. F3 Prints. ESC Quits."


def started(s):
    return "%d lines" % LINES in s.text(3) and FKEYS in s.text(24)


def status(line, col):
    return "Line:%-5d Col:%-5d char:%-5d" % (line, col, (col - 1) // 3 + 1)


class Mouse(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="bt-mouse-")
        self.data = bytes(32 + i % 95 for i in range(13 * LINES))
        for name in ("data.bin", "other.bin"):
            with open(os.path.join(self.dir, name), "wb") as f:
                f.write(self.data if name == "data.bin" else b"other file\n")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def test_click_on_a_byte_and_the_wheel(self):
        with TmuxTerm(args=["data.bin"], cwd=self.dir) as t:
            t.wait_for(started)
            self.assertTrue(t.mouse_reporting())
            # (what, the reports, then the line and column shown and the cursor's cell)
            steps = [
                ("the second digit of byte 4 of line 3", [(0, 11 + 13, 6, True), (0, 11 + 13, 6, False)],
                 3, 13, (11 + 12, 6)),
                ("the character of byte 12 of line 5", [(0, 51 + 11, 8, True), (0, 51 + 11, 8, False)],
                 5, 34, (11 + 33, 8)),
                ("two steps of the wheel down", [(65, 40, 10, True)] * 2, 11, 34, (11 + 33, 14)),
                ("one step up", [(64, 40, 10, True)], 8, 34, (11 + 33, 11)),
                ("a Shift click moves nothing", [(4, 11, 4, True), (4, 11, 4, False)], 8, 34, (11 + 33, 11)),
                ("a click on the status row moves nothing", [(0, 20, 3, True), (0, 20, 3, False)],
                 8, 34, (11 + 33, 11)),
                ("a click on the last row, column 224 onwards is outside", [(0, 224, 21, True)],
                 8, 34, (11 + 33, 11)),
                ("a click on the last row", [(0, 11, 21, True), (0, 11, 21, False)], 18, 1, (11, 21)),
            ]
            for what, events, line, col, cell in steps:
                t.send_mouse(*events)
                s = t.wait_for(lambda s: status(line, col) in s.text(3))
                s = t.stable()
                self.assertIn(status(line, col), s.text(3), what)
                self.assertEqual(t.cursor()[:2], cell, what)
            t.send("Escape")
            self.assertEqual(t.wait_exit(), 0)
            t.assert_given_back(self)
            self.assertFalse(t.mouse_reporting(), "reporting left on after the exit")

    def test_click_on_f2_saves(self):
        with TmuxTerm(args=["data.bin"], cwd=self.dir) as t:
            t.wait_for(started)
            t.click(19 + 10 + 4, 24)  # the "S" of "F2 Saves."
            t.wait_for(lambda s: "data.bin has been saved as data.HEX" in s.text(24))
            self.assertTrue(os.path.exists(os.path.join(self.dir, "data.HEX")))
            t.send("Escape")
            self.assertEqual(t.wait_exit(), 0)

    def test_alt_digit_and_alt_end(self):
        with TmuxTerm(args=["data.bin"], cwd=self.dir) as t:
            t.wait_for(started)
            t.send_hex("1b 32")  # Alt-2, as a terminal that sends Alt as ESC sends it
            t.wait_for(lambda s: "has been saved as data.HEX" in s.text(24))
            t.send("M-End")
            t.wait_for(lambda s: status(LINES, 1) in s.text(3))
            t.send("M-Home")
            t.wait_for(lambda s: status(1, 1) in s.text(3))
            t.send("Escape")
            self.assertEqual(t.wait_exit(), 0)

    def test_double_click_in_the_file_dialog_opens_the_file(self):
        with TmuxTerm(args=["data.bin"], cwd=self.dir) as t:
            t.wait_for(started)
            t.send("F1")
            s = t.wait_for(lambda s: "Open File" in s.text(3) and "other.bin" in s.text(9))
            # The rows: ../ data.bin other.bin. One click selects; both in one write are a
            # double click.
            t.click(20, 9)
            t.wait_for(lambda s: s.att(15, 9) == 0x4F and s.att(15, 8) != 0x4F)
            t.send_mouse((0, 20, 8, True), (0, 20, 8, False), (0, 20, 8, True), (0, 20, 8, False))
            t.wait_for(lambda s: "data.bin" in s.text(2) and "Open File" not in s.text(3)
                       and FKEYS in s.text(24))
            t.send("F1")
            t.wait_for(lambda s: "Open File" in s.text(3))
            t.send_mouse((0, 20, 9, True), (0, 20, 9, False), (0, 20, 9, True), (0, 20, 9, False))
            t.wait_for(lambda s: "other.bin" in s.text(2) and "1 lines" in s.text(3))
            t.send("Escape")
            self.assertEqual(t.wait_exit(), 0)

    def test_no_mouse_leaves_the_mouse_to_the_terminal(self):
        for args, env in ((["--no-mouse", "data.bin"], None), (["data.bin"], {"BYTARAM_MOUSE": "off"})):
            with self.subTest(args=args, env=env):
                with TmuxTerm(args=args, cwd=self.dir, env=env) as t:
                    t.wait_for(started)
                    t.stable()
                    self.assertFalse(t.mouse_reporting())
                    t.send("Escape")
                    self.assertEqual(t.wait_exit(), 0)

    def test_reporting_goes_off_with_ctrl_z_and_on_again_with_fg(self):
        with TmuxTerm(binary="/bin/sh", args=["-i"], cwd=self.dir) as t:
            t.wait_for(lambda s: s.text(0).startswith("$"))
            t.send_text("%s data.bin" % binary_path())
            t.send("Enter")
            t.wait_for(started)
            self.assertTrue(t.mouse_reporting())
            t.send("C-z")
            t.wait_for(lambda s: any("Stopped" in line for line in s.lines()), timeout=5)
            self.assertFalse(t.mouse_reporting())
            t.send_text("fg")
            t.send("Enter")
            t.wait_for(started, timeout=5)
            self.assertTrue(t.mouse_reporting())
            t.click(11 + 3, 5)
            t.wait_for(lambda s: status(2, 4) in s.text(3))
            t.send("Escape")
            t.wait_for(lambda s: any(line.startswith("$") for line in s.lines()))
            self.assertFalse(t.mouse_reporting())


if __name__ == "__main__":
    unittest.main(verbosity=2)
