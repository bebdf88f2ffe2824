"""The critical-error prompt in a real terminal (tmux): a device that fails while the file is read,
and the A answer, which ends the program cleanly from inside the failed operation."""

import os
import shutil
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxterm import FKEY_LINE, TmuxTerm, binary_path  # noqa: E402
# Reading the process's own memory from address 0, which is never mapped, fails with EIO.
FAILING_DEVICE = "/proc/self/mem"
PROMPT = "read fault   T)ry again.   A)bort program."


def centred(text):
    pad = (80 - len(text)) // 2
    return " " * pad + text + " " * (80 - pad - len(text))


class AbortAnswer(unittest.TestCase):
    def test_a_gives_the_terminal_back_clean_exits_0_and_keeps_the_users_p_buf(self):
        with tempfile.TemporaryDirectory() as d:
            spool = os.path.join(d, "p.buf")
            with open(spool, "wb") as f:
                f.write(b"left by an earlier printout")
            with TmuxTerm(args=[FAILING_DEVICE], cwd=d) as t:
                s = t.wait_for(lambda s: PROMPT in s.text(24))
                self.assertEqual(s.text(24), centred(PROMPT))
                self.assertEqual(set(s.atts(24)), {0x70})
                t.send_text("a")
                self.assertEqual(t.wait_exit(timeout=5), 0)
                s = t.assert_given_back(self)
                self.assertEqual([line for line in s.lines() if line.strip()], ["$" + " " * 79])
                # Cooked mode and echo again: the shell reads a line and runs it.
                t.send_text("echo back-$((6*7))")
                t.send("Enter")
                t.wait_for(lambda s: any(line.startswith("back-42") for line in s.lines()))
            # A p.buf the program did not make is the user's: it stays.
            with open(spool, "rb") as f:
                self.assertEqual(f.read(), b"left by an earlier printout")

    def test_a_with_a_document_loaded_while_a_printer_is_not_ready(self):
        # A printer that is a FIFO nobody reads: opening it for the printout finds no device.
        with tempfile.TemporaryDirectory() as d:
            fifo = os.path.join(d, "lp")
            os.mkfifo(fifo)
            data = os.path.join(d, "data.bin")
            with open(data, "wb") as f:
                f.write(bytes(range(1, 256)) * 40)
            prompt = "drive not ready   T)ry again.   A)bort program."
            with TmuxTerm(args=[data], cwd=d, env={"BYTARAM_LPT1": fifo}) as t:
                t.wait_for(lambda s: FKEY_LINE in s.text(24))
                t.send("F3")
                s = t.wait_for(lambda s: prompt in s.text(24))
                self.assertEqual(s.text(24), centred(prompt))
                t.send_text("A")
                self.assertEqual(t.wait_exit(timeout=5), 0)
                s = t.assert_given_back(self)
                self.assertEqual([line for line in s.lines() if line.strip()], ["$" + " " * 79])
            self.assertFalse(os.path.exists(os.path.join(d, "p.buf")))

    def test_t_goes_on_with_the_empty_document(self):
        with TmuxTerm(args=[FAILING_DEVICE]) as t:
            t.wait_for(lambda s: PROMPT in s.text(24))
            t.send_text("T")
            s = t.wait_for(lambda s: FKEY_LINE in s.text(24))
            self.assertIn("1 lines", s.text(3))
            self.assertIn("0 bytes", s.text(3))
            self.assertFalse(t.exited())
            t.send("Escape")
            self.assertEqual(t.wait_exit(timeout=5), 0)


class LateShutdown(unittest.TestCase):
    """A p.buf on a file system that has become read-only is the user's (the program made none):
    the shutdown after ESC leaves it alone, without a prompt, and gives the terminal back."""

    def test_a_p_buf_of_the_users_on_a_read_only_file_system_is_left_alone(self):
        if os.geteuid() != 0 or shutil.which("unshare") is None:
            self.skipTest("needs root and unshare(1) to mount a read-only file system of its own")
        # Also with the data on standard input.
        for start in ('"$0"', 'echo data | "$0" -'):
            script = ('d=$(mktemp -d) && mount -t tmpfs none "$d" && echo x > "$d/p.buf" && '
                      'mount -o remount,ro "$d" && cd "$d" && ' + start + '; cat "$d/p.buf"')
            with self.subTest(start), \
                    TmuxTerm(binary="unshare",
                             args=["-m", "--propagation", "private", "sh", "-c", script, binary_path()]) as t:
                t.wait_for(lambda s: FKEY_LINE in s.text(24))
                t.send("Escape")
                s = t.wait_for(lambda s: any(line.startswith("x ") for line in s.lines()))
                self.assertFalse(t.alternate_screen())
                self.assertNotIn("T)ry again", "\n".join(s.lines()))
                self.assertEqual(t.wait_exit(timeout=5), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
