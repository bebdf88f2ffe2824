"""The screen without colour (NO_COLOR, --color=never, a terminal without colours): the
terminal's own colours, and reverse video for the status row, the message line and the marked
character; --color=always wins over NO_COLOR."""

import os
import re
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxterm import TmuxTerm, parse_capture  # noqa: E402

FKEY_LINE = "F1 Opens. F2 Saves. F3 Prints. ESC Quits."
# SGR parameters that choose a colour: 30-38, 40-48, 90-97, 100-107 (39 and 49 are the defaults).
_COLOUR_PARAM = re.compile(r"^(3[0-8]|4[0-8]|9[0-7]|10[0-7])$")


def colour_sequences(raw):
    found = []
    for params in re.findall(r"\x1b\[([0-9;:]*)m", raw):
        if any(_COLOUR_PARAM.match(p) for p in re.split(r"[;:]", params)):
            found.append(params)
    return found


class NoColour(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.file = os.path.join(self.dir.name, "hi.txt")
        with open(self.file, "wb") as f:
            f.write(b"Hello, world!")

    def tearDown(self):
        self.dir.cleanup()

    def screen(self, t):
        t.wait_for(lambda s: FKEY_LINE in s.text(24))
        t.stable()
        raw = t._tmux("capture-pane", "-p", "-e", "-N", "-t", "bt")
        return raw, parse_capture(raw, 80, 25)

    def test_no_color_gives_reverse_video_for_the_marked_roles_only(self):
        with TmuxTerm(args=[self.file], env={"NO_COLOR": "1"}) as t:
            raw, s = self.screen(t)
            self.assertEqual(colour_sequences(raw), [])
            self.assertEqual({(c.fg, c.bg, c.bold) for row in s.rows for c in row}, {(None, None, False)})
            reversed_cells = {(x, y) for y in range(25) for x in range(80) if s.cell(x, y).reverse}
            want = {(x, 3) for x in range(11, 70)} | {(x, 24) for x in range(80)} | {(51, 4)}
            self.assertEqual(reversed_cells, want, s.dump())
            self.assertEqual(s.cell(51, 4).ch, "H")  # the character of the byte under the cursor
            self.assertIn("hi.txt", s.text(2))
            # The mark follows the cursor to the next byte.
            for _ in range(3):
                t.send("Right")
            s = t.wait_for(lambda s: "char:2 " in s.text(3))
            s = t.stable()
            self.assertEqual((s.cell(51, 4).reverse, s.cell(52, 4).reverse), (False, True), s.dump())
            t.send("Escape")
            self.assertEqual(t.wait_exit(), 0)
            t.assert_given_back(self)

    def test_the_option_and_the_terminal_decide_too(self):
        cases = [
            ({"NO_COLOR": "1"}, ["--color=always"], "tmux-256color", True),
            ({"NO_COLOR": ""}, [], "tmux-256color", True),
            ({}, ["--color=never"], "tmux-256color", False),
            ({}, ["--color=auto"], "tmux", True),
            ({}, [], "vt100", False),  # no colours in its description
        ]
        for env, args, term, colour in cases:
            with self.subTest(env=env, args=args, term=term), \
                    TmuxTerm(args=args + [self.file], env=env, term=term) as t:
                raw, s = self.screen(t)
                if colour:
                    self.assertEqual((s.att(0, 0), s.att(11, 3), s.att(11, 5), s.att(51, 4)),
                                     (0x4F, 0x70, 0x1E, 0x34), s.dump())
                else:
                    self.assertEqual(colour_sequences(raw), [])
                    self.assertTrue(s.cell(51, 4).reverse and s.cell(0, 24).reverse, s.dump())
                    self.assertFalse(s.cell(0, 0).reverse or s.cell(11, 5).reverse, s.dump())


if __name__ == "__main__":
    unittest.main()
