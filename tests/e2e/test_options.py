"""The command line of the real binary: -h, -V, --, bad options and bad values, with their exit
status and first line of output; the file argument after "--" and a bad option in a terminal."""

import os
import re
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxterm import TmuxTerm, binary_path  # noqa: E402

FKEY_LINE = "F1 Opens. F2 Saves. F3 Prints. ESC Quits."
TRY = "Try 'bytaram --help' for more information."
NO_TERMINAL = "bytaram: standard output is not a terminal; use --dump to write the dump to standard output"


def project_version():
    root = os.environ.get("BYTARAM_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
    with open(os.path.join(root, "CMakeLists.txt")) as f:
        return re.search(r"project\(\s*bytaram\s+VERSION\s+([0-9.]+)", f.read()).group(1)


def run(args, cwd, env=None):
    """Runs bytaram without a terminal; returns (status, stdout lines, stderr lines)."""
    r = subprocess.run([binary_path()] + args, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True,
                       timeout=10, env=dict(os.environ, **(env or {})))
    return r.returncode, r.stdout.decode().splitlines(), r.stderr.decode().splitlines()


class CommandLine(unittest.TestCase):
    # args, exit status, the stream that must hold the output, its first line (and second, if given).
    CASES = [
        (["-h"], 0, "out", "Usage: bytaram [OPTION]... [FILE]"),
        (["--help"], 0, "out", "Usage: bytaram [OPTION]... [FILE]"),
        (["--he"], 0, "out", "Usage: bytaram [OPTION]... [FILE]"),
        (["file", "-h"], 0, "out", "Usage: bytaram [OPTION]... [FILE]"),
        (["-V"], 0, "out", "bytaram " + project_version()),
        (["--version"], 0, "out", "bytaram " + project_version()),
        (["--bogus"], 2, "err", "bytaram: unrecognized option '--bogus'", TRY),
        (["--bogus=1"], 2, "err", "bytaram: unrecognized option '--bogus=1'", TRY),
        (["-x"], 2, "err", "bytaram: invalid option -- 'x'", TRY),
        (["-hx"], 0, "out", "Usage: bytaram [OPTION]... [FILE]"),
        (["-xh"], 2, "err", "bytaram: invalid option -- 'x'", TRY),
        (["file", "-x"], 2, "err", "bytaram: invalid option -- 'x'", TRY),
        (["--color=bogus"], 2, "err", "bytaram: invalid argument 'bogus' for '--color'",
         "Valid arguments are: 'always', 'never', 'auto'"),
        (["--color="], 2, "err", "bytaram: invalid argument '' for '--color'",
         "Valid arguments are: 'always', 'never', 'auto'"),
        (["--color"], 1, "err", NO_TERMINAL),
        (["--help=x"], 2, "err", "bytaram: option '--help' doesn't allow an argument", TRY),
        # These reach the viewer, which needs a terminal: the arguments were taken.
        (["--"], 1, "err", NO_TERMINAL),
        (["--", "-x"], 1, "err", NO_TERMINAL),
        (["--", "--bogus"], 1, "err", NO_TERMINAL),
        (["-"], 1, "err", NO_TERMINAL),
        (["--color=never", "file"], 1, "err", NO_TERMINAL),
        (["--color", "always"], 1, "err", NO_TERMINAL),
    ]

    def test_exit_status_and_first_lines(self):
        with tempfile.TemporaryDirectory() as d:
            for case in self.CASES:
                args, status, stream, first = case[:4]
                for posix in (False, True):
                    env = {"POSIXLY_CORRECT": "1"} if posix else {}
                    with self.subTest(args=args, posixly_correct=posix):
                        code, out, err = run(args, d, env)
                        shown, other = (out, err) if stream == "out" else (err, out)
                        self.assertEqual(code, status, (out, err))
                        self.assertEqual(other, [])
                        self.assertGreater(len(shown), 0)
                        if first == NO_TERMINAL:
                            self.assertTrue(shown[0].startswith(first), shown)
                        else:
                            self.assertEqual(shown[0], first)
                        if len(case) > 4:
                            self.assertEqual(shown[1], case[4])
                        if status == 2:
                            self.assertEqual(shown[-1], TRY)
            self.assertEqual(os.listdir(d), [], "a bad command line left a file behind")

    def test_help_lists_the_options_and_the_keys(self):
        code, out, _ = run(["--help"], None)
        text = "\n".join(out)
        for word in ("-h, --help", "-V, --version", "--color[=WHEN]", "NO_COLOR", "F1", "ESC", "man bytaram"):
            self.assertIn(word, text)
        self.assertLessEqual(max(len(line) for line in out), 80)


class InTerminal(unittest.TestCase):
    def test_a_file_whose_name_begins_with_a_dash_after_the_end_of_options(self):
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, "-x"), "wb") as f:
                f.write(b"dash")
            with TmuxTerm(args=["--", "-x"], cwd=d) as t:
                s = t.wait_for(lambda s: FKEY_LINE in s.text(24))
                self.assertIn("-x", s.text(2)[11:70])
                self.assertEqual(s.text(4)[11:22], "64,61,73,68", s.dump())
                t.send("Escape")
                self.assertEqual(t.wait_exit(), 0)

    def test_end_of_options_alone_is_no_file_argument(self):
        with TmuxTerm(args=["--"]) as t:
            s = t.wait_for(lambda s: FKEY_LINE in s.text(24))
            self.assertIn("  Welcome to the Bytaram  ", s.text(2))
            t.send("Escape")
            self.assertEqual(t.wait_exit(), 0)

    def test_a_bad_option_leaves_the_terminal_untouched(self):
        with TmuxTerm(args=["--bogus"]) as t:
            self.assertEqual(t.wait_exit(), 2)
            s = t.assert_given_back(self)
            self.assertEqual(s.text(0).rstrip(), "bytaram: unrecognized option '--bogus'")
            self.assertEqual(s.text(1).rstrip(), TRY)


if __name__ == "__main__":
    unittest.main()
