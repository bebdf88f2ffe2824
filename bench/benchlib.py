"""What the benchmark scripts share: the 77,987-byte test file and a viewer started on a
pseudo-terminal of 80 x 25 of its own."""
import fcntl
import os
import struct
import termios
import time

FILE_SIZE = 77987


def make_file(path):
    """FILE_SIZE bytes of every value in an order that does not repeat within a screen, so that no
    viewer gains from runs of equal characters."""
    data = bytearray()
    x = 12345
    while len(data) < FILE_SIZE:
        x = (x * 1103515245 + 12345) & 0x7FFFFFFF
        b = (x >> 16) & 0xFF
        # A byte 26 that would begin a line ends bytaram's conversion: keep the file whole.
        if b == 26 and len(data) % 13 == 0:
            b = 27
        data.append(b)
    with open(path, "wb") as f:
        f.write(data)


def pty_env(home=None):
    """The environment of a viewer under test: xterm-256color in a UTF-8 locale, the size from the
    terminal itself."""
    env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", LC_ALL="C.UTF-8")
    env.pop("COLUMNS", None)
    env.pop("LINES", None)
    if home:
        env["HOME"] = home
    return env


def spawn_on_pty(argv, cwd, env):
    """Starts argv in cwd with a new pty of 80 x 25 as its terminal on fds 0 to 2; returns (pid,
    the pty's master side, the start time). posix_spawn (vfork) rather than fork: the figures
    should not carry the cost of copying the Python process."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    old = os.getcwd()
    os.chdir(cwd)
    try:
        t0 = time.monotonic()
        pid = os.posix_spawn(argv[0], argv, env, setsid=True,
                             file_actions=[(os.POSIX_SPAWN_DUP2, slave, 0),
                                           (os.POSIX_SPAWN_DUP2, slave, 1),
                                           (os.POSIX_SPAWN_DUP2, slave, 2)])
    finally:
        os.chdir(old)
    os.close(slave)
    return pid, master, t0
