"""The start-up screen, F10, ignored control keys, resizing and ESC, in a real terminal (tmux)."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxterm import FKEY_LINE, TmuxTerm  # noqa: E402

TITLE = "  Welcome to the Bytaram  "


def project_version():
    root = os.environ.get("BYTARAM_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
    with open(os.path.join(root, "CMakeLists.txt")) as f:
        return re.search(r"project\(\s*bytaram\s+VERSION\s+([0-9.]+)", f.read()).group(1)


def started(s):
    return FKEY_LINE in s.text(24) and TITLE in s.text(2)


def in_frame(x, y):
    return 10 <= x <= 70 and 2 <= y <= 22


class StartupScreen(unittest.TestCase):
    def test_layout_colours_and_glyphs(self):
        # tmux-256color has 256 colours; tmux has 8, where bright foregrounds come through bold.
        for term in ("tmux-256color", "tmux"):
            with self.subTest(term=term), TmuxTerm(term=term) as t:
                t.wait_for(started)
                self.check_layout(t.stable())

    def check_layout(self, s):
        problems = []
        for y in range(25):
            for x in range(80):
                if y == 24:
                    want = 0x70
                elif in_frame(x, y):
                    continue  # the viewer's own contents are checked below and elsewhere
                else:
                    want = 0x4F
                if s.att(x, y) != want:
                    problems.append("(%d,%d) %r" % (x, y, s.att(x, y)))
        self.assertEqual(problems, [], s.dump())
        # The message line: the function keys centred, from column 19.
        self.assertEqual(s.text(24), " " * 19 + FKEY_LINE + " " * 20)
        # The viewer's single-line frame in 1E, the title centred in the top border.
        top, bottom = s.text(2)[10:71], s.text(22)[10:71]
        self.assertEqual(top, "┌" + "─" * 16 + TITLE + "─" * 17 + "┐")
        self.assertEqual(bottom, "└" + "─" * 59 + "┘")
        for y in range(3, 22):
            self.assertEqual((s.cell(10, y).ch, s.cell(70, y).ch), ("│", "│"), "row %d" % y)
        frame = [(x, y) for x in range(10, 71) for y in (2, 22)] + \
                [(x, y) for x in (10, 70) for y in range(2, 23)]
        self.assertEqual({s.att(x, y) for x, y in frame}, {0x1E}, s.dump())

    def test_f10_shows_the_version_then_the_function_keys(self):
        version_line = "Bytaram version " + project_version()
        with TmuxTerm() as t:
            before = t.wait_for(started)
            t.send("F10")
            s = t.wait_for(lambda s: version_line in s.text(24))
            pad = (80 - len(version_line)) // 2
            self.assertEqual(s.text(24).rstrip(), " " * pad + version_line)
            self.assertEqual(set(s.atts(24)), {0x70})
            shown = time.monotonic()
            # A key typed during the wait does nothing now and is taken afterwards: Right moves
            # the cursor to the second column once the function keys are back.
            self.assertIn("Col:1 ", before.text(3))
            t.send("Right")
            time.sleep(3)
            s = t.capture()
            self.assertIn(version_line, s.text(24))
            self.assertIn("Col:1 ", s.text(3))
            s = t.wait_for(lambda s: FKEY_LINE in s.text(24), timeout=45)
            self.assertGreater(time.monotonic() - shown, 15)
            after = t.wait_for(lambda s: "Col:2 " in s.text(3), timeout=5)
            self.assertEqual(after.text(24), before.text(24))
            self.assertFalse(t.exited())


class Keys(unittest.TestCase):
    def test_control_keys_and_escape_sequences_do_not_end_the_program(self):
        with TmuxTerm() as t:
            t.wait_for(started)
            before = t.stable()
            # Ctrl-C and Ctrl-\ are keys here, not signals; Ctrl-Z suspends only under job control.
            for key in ("C-c", "C-z", "C-\\"):
                t.send(key)
                time.sleep(0.2)
            # Sequences that begin with ESC must never count as the ESC key; unknown ones vanish
            # without leaving characters behind.
            t.send_hex("1b 5b 39 39 7e")      # ESC [ 9 9 ~
            t.send_hex("1b 5b 31 3b 33 50")   # ESC [ 1 ; 3 P (Alt-F1)
            t.send_hex("1b 4f 78")            # ESC O x
            time.sleep(0.3)
            self.assertFalse(t.exited(), "a key ended the program")
            self.assertEqual(t.stable(), before, t.capture().dump())
            t.send("Escape")
            self.assertEqual(t.wait_exit(), 0)


class Resize(unittest.TestCase):
    def test_small_terminal_shows_a_notice_until_large_enough(self):
        with TmuxTerm() as t:
            t.wait_for(started)
            full = t.stable()
            t.resize(70, 20)
            s = t.wait_for(lambda s: any("at least 80 x 24" in line for line in s.lines()))
            s = t.stable()
            rows = [y for y, line in enumerate(s.lines()) if line.strip()]
            self.assertEqual(len(rows), 1, s.dump())
            line = s.text(rows[0])
            self.assertTrue(9 <= rows[0] <= 10, s.dump())
            left, right = len(line) - len(line.lstrip()), len(line) - len(line.rstrip())
            self.assertLessEqual(abs(left - right), 1, line)
            self.assertFalse(t.cursor()[2], "cursor shown over the notice")
            t.resize(80, 25)
            back = t.wait_for(started)
            self.assertEqual(t.stable(), full, back.dump())

    def test_keys_do_nothing_under_the_notice_but_escape(self):
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, "data.bin"), "wb") as f:
                f.write(b"0123456789abcdef")
            with TmuxTerm(args=["data.bin"], cwd=d) as t:
                t.wait_for(lambda s: "F1 Opens" in s.text(24))
                t.resize(70, 20)
                t.wait_for(lambda s: any("at least 80 x 24" in line for line in s.lines()))
                # Keys are served in order: by the time ESC ends the program, F2 and F7 were read.
                t.send("Down", "F2", "F7", "F10")
                t.send("Escape")
                self.assertEqual(t.wait_exit(timeout=5), 0)
            self.assertEqual(os.listdir(d), ["data.bin"], "F2 saved behind the notice")

    def test_resize_redraws_at_once_during_the_version_wait(self):
        with TmuxTerm() as t:
            t.wait_for(started)
            t.send("F10")
            during = t.wait_for(lambda s: "Bytaram version" in s.text(24))
            shown = time.monotonic()
            t.resize(70, 20)
            t.wait_for(lambda s: any("at least 80 x 24" in line for line in s.lines()), timeout=5)
            t.resize(80, 25)
            s = t.wait_for(lambda s: "Bytaram version" in s.text(24), timeout=5)
            # Both redraws came well inside the 20-second wait, from screen memory.
            self.assertLess(time.monotonic() - shown, 15)
            self.assertEqual(s, during, s.dump())

    def test_larger_terminal_shows_the_screen_at_the_top_left(self):
        with TmuxTerm(width=100, height=30) as t:
            t.wait_for(started)
            s = t.stable()
            self.assertEqual(s.text(24)[19:19 + len(FKEY_LINE)], FKEY_LINE)
            self.assertEqual(s.att(0, 0), 0x4F)
            self.assertEqual(s.att(79, 24), 0x70)
            self.assertEqual(s.lines()[25:], [" " * 100] * 5)
            self.assertEqual({s.att(x, y) for y in range(30) for x in range(80, 100)}, {None})


class Quit(unittest.TestCase):
    def test_escape_ends_with_status_0_and_gives_the_terminal_back(self):
        with TmuxTerm() as t:
            t.wait_for(started)
            t.send("Escape")
            self.assertEqual(t.wait_exit(timeout=5), 0)
            s = t.assert_given_back(self)
            self.assertEqual([line for line in s.lines() if line.strip()], ["$" + " " * 79])
            # Cooked mode again: the shell's line is echoed, Enter ends it, the shell runs it.
            t.send_text("echo back-$((6*7))")
            t.send("Enter")
            s = t.wait_for(lambda s: any(line.startswith("back-42") for line in s.lines()))
            self.assertTrue(s.text(0).startswith("$ echo back-$((6*7))"), s.dump())


class Glyphs(unittest.TestCase):
    # Bytes 7Ah-FFh and then the control bytes: the character column shows all of the upper half.
    DATA = bytes(range(0x7A, 0x100)) + bytes(range(0, 26))

    def upper_half(self, s):
        """The character-column cells of bytes 80h-FFh, by byte."""
        cells = {}
        for b in range(0x80, 0x100):
            i = b - 0x7A
            cells[b] = s.cell(51 + i % 13, 4 + i // 13).ch
        return cells

    def show(self, lang):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "all.bin")
            with open(path, "wb") as f:
                f.write(self.DATA)
            with TmuxTerm(args=[path], env={"LANG": lang}) as t:
                t.wait_for(lambda s: FKEY_LINE in s.text(24))
                s = t.stable()
        # Whatever the bytes, the frame stays whole: nothing reached the terminal as a control.
        self.assertEqual({s.cell(70, y).ch for y in range(3, 22)}, {"│" if lang != "C" else "|"}, s.dump())
        self.assertTrue(all(len(line) == 80 for line in s.lines()))
        return s

    def test_utf8_terminal_shows_code_page_437(self):
        s = self.show("C.UTF-8")
        want = {b: bytes([b]).decode("cp437") for b in range(0x80, 0x100)}
        self.assertEqual(self.upper_half(s), want)
        self.assertEqual(s.cell(56, 4).ch, "⌂")  # byte 7Fh

    def test_other_locale_shows_plain_ascii(self):
        s = self.show("C")
        got = self.upper_half(s)
        self.assertTrue(all(" " <= ch <= "~" for ch in got.values()), got)
        self.assertEqual((got[0xB3], got[0xC4], got[0xDA], got[0xDB], got[0xFF]), ("|", "-", "+", "#", " "))


class TerminalDescription(unittest.TestCase):
    def test_key_sequences_of_the_terminal_description_are_used(self):
        # A description whose F10 sends what is otherwise Home: the description decides.
        if not shutil.which("tic") or not shutil.which("infocmp"):
            self.skipTest("tic and infocmp are needed")
        with tempfile.TemporaryDirectory() as d:
            src = subprocess.run(["infocmp", "-x", "tmux-256color"], check=True,
                                 stdout=subprocess.PIPE, text=True).stdout
            src = re.sub(r"kf10=[^,]*,", r"kf10=\\E[1~,", src)
            with open(os.path.join(d, "src"), "w") as f:
                f.write(src)
            subprocess.run(["tic", "-x", "-o", d, os.path.join(d, "src")], check=True)
            with TmuxTerm(env={"TERMINFO": d}) as t:
                t.wait_for(started)
                t.send_hex("1b 5b 31 7e")  # ESC [ 1 ~
                t.wait_for(lambda s: "Bytaram version" in s.text(24), timeout=5)


if __name__ == "__main__":
    unittest.main(verbosity=2)
