"""The terminal is always given back and never holds the program: every signal that ends the
program leaves echo and canonical mode on, a terminal that stops reading cannot keep SIGTERM
from ending it, and a terminal that cannot show the screen is refused before anything is
written to it. Each case has a bound of a few seconds that a frozen program would miss."""

import fcntl
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxterm import TmuxTerm, binary_path  # noqa: E402

FKEY_LINE = "F1 Opens. F2 Saves. F3 Prints. ESC Quits."

# Signals whose default action ends the process; the program gives the terminal back first.
ENDING = ("SIGTERM", "SIGHUP", "SIGINT", "SIGQUIT", "SIGUSR1", "SIGUSR2", "SIGALRM", "SIGXCPU",
          "SIGVTALRM", "SIGPROF", "SIGSEGV", "SIGBUS", "SIGFPE", "SIGILL", "SIGABRT")


def started(s):
    return s.text(24).strip() == FKEY_LINE


def spawn_on_pty(args, env, cwd, stdout_pty=True, stdin_pty=True):
    """The binary with a fresh pty as its terminal; returns (process, master fd)."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    proc = subprocess.Popen([binary_path()] + list(args), cwd=cwd, env=env,
                            stdin=slave if stdin_pty else subprocess.DEVNULL,
                            stdout=slave if stdout_pty else subprocess.PIPE,
                            stderr=subprocess.PIPE, start_new_session=True)
    os.close(slave)
    return proc, master


def read_available(fd, wait=0.0):
    out = b""
    while select.select([fd], [], [], wait)[0]:
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        if not chunk:
            break
        out += chunk
        wait = 0.05
    return out


class Refused(unittest.TestCase):
    """A terminal that cannot show the screen: a message on standard error, exit status 1, and
    not one byte or mode change on the terminal."""

    def test_terminals_that_cannot_show_the_screen(self):
        base = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8"}
        cases = [
            ("dumb", dict(base, TERM="dumb"), True, True,
             "bytaram: the terminal 'dumb' cannot address the cursor; set TERM to your terminal's type\n"),
            ("unset", dict(base), True, True, "bytaram: TERM is not set; set it to your terminal's type\n"),
            ("empty", dict(base, TERM=""), True, True, "bytaram: TERM is not set; set it to your terminal's type\n"),
            ("unknown", dict(base, TERM="no-such-terminal"), True, True,
             "bytaram: unknown terminal type 'no-such-terminal'; set TERM to your terminal's type\n"),
            ("control characters in TERM", dict(base, TERM="x\x1b[2Jy"), True, True,
             "bytaram: unknown terminal type 'x?[2Jy'; set TERM to your terminal's type\n"),
            ("output to a pipe", dict(base, TERM="xterm-256color"), False, True,
             "bytaram: standard output is not a terminal; use --dump to write the dump to standard output\n"),
            ("input from /dev/null", dict(base, TERM="xterm-256color"), True, False,
             "bytaram: standard input is not a terminal\n"),
        ]
        tmp = tempfile.mkdtemp(prefix="bt-refuse-")
        try:
            with open(os.path.join(tmp, "f.bin"), "wb") as f:
                f.write(b"hello")
            for what, env, out_pty, in_pty, text in cases:
                with self.subTest(what):
                    proc, master = spawn_on_pty(["f.bin"], env, tmp, out_pty, in_pty)
                    before = termios.tcgetattr(master)
                    try:
                        _, err = proc.communicate(timeout=5)
                    finally:
                        if proc.poll() is None:
                            proc.kill()
                    self.assertEqual(proc.returncode, 1)
                    self.assertEqual(err.decode(), text)
                    self.assertEqual(read_available(master, 0.2), b"", "bytes written to the terminal")
                    self.assertEqual(termios.tcgetattr(master), before, "terminal modes changed")
                    self.assertEqual(os.listdir(tmp), ["f.bin"])
                    os.close(master)
        finally:
            shutil.rmtree(tmp, ignore_errors=True)


class Blocked_output(unittest.TestCase):
    def test_sigterm_ends_the_program_while_the_terminal_takes_no_output(self):
        tmp = tempfile.mkdtemp(prefix="bt-block-")
        try:
            with open(os.path.join(tmp, "doc.bin"), "wb") as f:
                f.write(bytes((i * 7 + 1) % 256 if i % 13 or (i * 7 + 1) % 256 != 26 else 27 for i in range(77987)))
            env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "xterm-256color", "LANG": "C.UTF-8"}
            proc, master = spawn_on_pty(["doc.bin"], env, tmp)
            try:
                first = read_available(master, 5.0)
                self.assertIn(FKEY_LINE.encode(), first)
                # From now on nobody reads the terminal. PgDn and PgUp redraw the whole window,
                # far more than the terminal holds.
                os.set_blocking(master, False)
                deadline = time.monotonic() + 3
                sent = 0
                while time.monotonic() < deadline and sent < 3000:
                    try:
                        sent += os.write(master, b"\x1b[6~\x1b[5~") // 8
                    except BlockingIOError:
                        time.sleep(0.01)
                time.sleep(0.5)
                waiting = struct.unpack("i", fcntl.ioctl(master, termios.FIONREAD, b"\0\0\0\0"))[0]
                self.assertGreaterEqual(waiting, 2048, "the terminal's output never filled up")
                self.assertIsNone(proc.poll())
                t0 = time.monotonic()
                proc.send_signal(signal.SIGTERM)
                try:
                    proc.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    self.fail("still running 5 s after SIGTERM with its output blocked")
                self.assertLess(time.monotonic() - t0, 3.0)
                self.assertEqual(proc.returncode, -signal.SIGTERM)
                lflag = termios.tcgetattr(master)[3]
                self.assertTrue(lflag & termios.ECHO, "echo left off")
                self.assertTrue(lflag & termios.ICANON, "canonical mode left off")
            finally:
                if proc.poll() is None:
                    proc.kill()
                    proc.wait()
                proc.stderr.close()
                os.close(master)
        finally:
            shutil.rmtree(tmp, ignore_errors=True)


class With_doc(unittest.TestCase):
    """A directory of its own for each test, holding doc.bin: every byte value, four times."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="bt-term-")
        with open(os.path.join(self.dir, "doc.bin"), "wb") as f:
            f.write(bytes(range(256)) * 4)

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)


class Signals(With_doc):
    def stty_shows_a_cooked_terminal(self, t):
        t.send_text("stty -a")
        t.send("Enter")
        s = t.wait_for(lambda s: any("icanon" in line for line in s.lines()), timeout=5)
        words = " ".join(s.lines()).split()
        self.assertIn("echo", words)
        self.assertIn("icanon", words)
        self.assertNotIn("-echo", words)
        self.assertNotIn("-icanon", words)

    def test_each_ending_signal_gives_the_terminal_back(self):
        for name in ENDING:
            sig = getattr(signal, name)
            with self.subTest(name):
                with TmuxTerm(args=["doc.bin"], cwd=self.dir) as t:
                    t.wait_for(started)
                    t.stable()
                    os.kill(t.program_pid(), sig)
                    self.assertEqual(t.wait_exit(timeout=5), 128 + sig)
                    t.assert_given_back(self)
                    self.stty_shows_a_cooked_terminal(t)

    def test_ignored_signals_and_control_keys_do_not_end_the_program(self):
        with TmuxTerm(args=["doc.bin"], cwd=self.dir) as t:
            t.wait_for(started)
            before = t.stable()
            for sig in (signal.SIGPIPE, signal.SIGXFSZ):
                os.kill(t.program_pid(), sig)
            t.send("C-\\")
            t.send("C-c")
            time.sleep(0.5)
            self.assertFalse(t.exited())
            self.assertEqual(t.stable(), before)
            t.send("Escape")
            self.assertEqual(t.wait_exit(), 0)
            t.assert_given_back(self)


class Screen(With_doc):
    def test_ctrl_l_repaints_what_another_program_wrote_over(self):
        with TmuxTerm(args=["doc.bin"], cwd=self.dir) as t:
            t.wait_for(started)
            t.send("Down")
            before = t.stable()
            cursor = t.cursor()
            tty = t._tmux("display", "-p", "-t", "bt", "#{pane_tty}").strip()
            with open(tty, "wb", buffering=0) as f:
                f.write(b"\x1b[H\x1b[0mmessage from another program\x1b[12;30H\x1b[2K")
            t.wait_for(lambda s: "message from another program" in s.text(0))
            t.send("C-l")
            back = t.wait_for(lambda s: s == before, timeout=5)
            self.assertEqual(back, before, back.dump())
            self.assertEqual(t.cursor(), cursor)

    def test_terminal_without_colours_shows_the_screen_in_reverse_video(self):
        with TmuxTerm(args=["doc.bin"], cwd=self.dir, term="vt100") as t:
            s = t.wait_for(started)
            s = t.stable()
            plain = (None, None, False, False)
            self.assertEqual(s.cell(0, 0)[1:], plain)            # the background window
            self.assertEqual(s.cell(12, 5)[1:], plain)           # the dump
            self.assertTrue(s.cell(0, 24).reverse)               # the message line
            self.assertTrue(s.cell(20, 3).reverse)               # the status row
            self.assertTrue(s.cell(51, 4).reverse)               # the marked character
            self.assertEqual({c.fg for row in s.rows for c in row} | {c.bg for row in s.rows for c in row}, {None})
            t.send("Escape")
            self.assertEqual(t.wait_exit(), 0)


class Suspend(With_doc):
    """Ctrl-Z and SIGTSTP from an interactive shell with job control: the shell's prompt comes
    back on a terminal given back, and fg brings the screen back as it was."""

    def test_suspend_by_ctrl_z_and_by_sigtstp_then_fg(self):
        for how in ("Ctrl-Z", "SIGTSTP"):
            with self.subTest(how):
                with TmuxTerm(binary="/bin/sh", args=["-i"], cwd=self.dir) as t:
                    t.wait_for(lambda s: s.text(0).startswith("$"))
                    t.send_text("%s doc.bin" % binary_path())
                    t.send("Enter")
                    t.wait_for(started)
                    t.send("Down")
                    t.send("Right")
                    before = t.stable()
                    cursor = t.cursor()
                    if how == "Ctrl-Z":
                        t.send("C-z")
                    else:
                        os.kill(t.program_pid(binary_path()), signal.SIGTSTP)
                    s = t.wait_for(lambda s: any("Stopped" in line for line in s.lines()), timeout=5)
                    self.assertFalse(t.alternate_screen())
                    self.assertTrue(t.cursor()[2], "cursor left hidden")
                    with open("/proc/%d/stat" % t.program_pid(binary_path())) as f:
                        self.assertEqual(f.read().rsplit(")", 1)[1].split()[0], "T", "not stopped")
                    t.send_text("stty -a")
                    t.send("Enter")
                    s = t.wait_for(lambda s: any("icanon" in line for line in s.lines()), timeout=5)
                    words = " ".join(s.lines()).split()
                    self.assertNotIn("-echo", words)
                    self.assertNotIn("-icanon", words)
                    t.send_text("fg")
                    t.send("Enter")
                    back = t.wait_for(lambda s: s == before, timeout=5)
                    self.assertEqual(back, before, back.dump())
                    self.assertEqual(t.cursor(), cursor)
                    t.send("Escape")
                    t.wait_for(lambda s: any(line.startswith("$") for line in s.lines()))
                    self.assertFalse(t.alternate_screen())


if __name__ == "__main__":
    unittest.main(verbosity=2)
