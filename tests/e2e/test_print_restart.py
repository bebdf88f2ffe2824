"""F3 when the server is killed in the middle of a printout and comes back: T gives the queue a
new job with the whole printout, which prints once."""

import os
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from print_server import *  # noqa: E402,F401,F403
from tmuxterm import FKEY_LINE, TmuxTerm, message  # noqa: E402,F401


class ServerBack(WholeFileServerTest):
    def test_try_again_after_the_server_came_back_prints_it_whole_once(self):
        t = self.start_whole(10 * 1024 * 1024)
        self.print_all(t)
        time.sleep(0.2)
        # Stopped first, so that the stream is surely cut in the middle.
        os.kill(self.server.pid(), signal.SIGSTOP)
        time.sleep(1.0)
        restart_server(self.server)
        s = t.wait_for(lambda s: "T)ry again" in message(s) or message(s).startswith("Printing"), timeout=20)
        if "T)ry again" not in message(s):
            self.skipTest("the printout was streamed whole before the server went: " + message(s))
        self.assertIn("Check device", message(s))
        self.lp("cupsenable", "capture")
        open(self.server.capture, "wb").close()
        t.send("T")
        t.wait_for(lambda s: message(s) == DONE, timeout=60)
        with open(os.path.join(self.work.name, "big.bin"), "rb") as f:
            data = f.read()
        self.assertEqual(self.captured(), printout(hex_lines(data), b"big.bin"))


if __name__ == "__main__":
    unittest.main(verbosity=2)
