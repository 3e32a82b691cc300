#!/usr/bin/env python3
"""Start-up: the program from its start to its first frame in a pseudo-terminal, beside a minimal
ncursesw program showing the same frame (bench/startup_peer.cpp), and `--version` beside the peer's.

Both run in an 80 x 25 pseudo-terminal (TERM=xterm-256color, UTF-8) in a folder with the example
files. The program's first frame is known when the front end has written it to the file named by
QUORVIX_DUMP_FRAMES (right after sending it to the terminal); the peer writes its mark file right
after its refresh(). The runs go in pairs, the program and then the peer, and the medians of the
pairs are compared. The pseudo-terminal's output is read all the time, so neither waits on it.

    python3 bench/startup.py [path/to/quorvix [path/to/startup_peer [pairs]]]
        (default: build-bench/quorvix build-bench/bench/startup_peer 21)
"""

import fcntl
import os
import pty
import select
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

COLUMNS, ROWS = 80, 25
FRAME_BYTES = COLUMNS * ROWS * 2 + 4
TIMEOUT = 10.0
REPOSITORY = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXAMPLES = os.path.join(REPOSITORY, "examples")
# The code page's glyphs for 01-1F and 7F; the rest as Python's cp437 codec has them.
LOW_GLYPHS = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"


def glyph(byte):
    if byte in (0x00, 0xFF):
        return " "
    if byte < 0x20:
        return LOW_GLYPHS[byte - 1]
    return "⌂" if byte == 0x7F else bytes([byte]).decode("cp437")


def environment(dump):
    env = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", QUORVIX_DUMP_FRAMES=dump)
    for name in ("NO_COLOR", "COLORTERM", "LC_ALL"):
        env.pop(name, None)
    return env


def first_frame(arguments, folder, env, mark, size):
    """Seconds from the fork to `mark` holding `size` bytes; the process is ended afterwards."""
    if os.path.exists(mark):
        os.remove(mark)
    start = time.perf_counter()
    pid, master = pty.fork()
    if pid == 0:
        os.chdir(folder)
        fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        os.execve(arguments[0], arguments, env)
    try:
        while True:
            try:
                if os.path.getsize(mark) >= size:
                    return time.perf_counter() - start
            except FileNotFoundError:
                pass
            if time.perf_counter() - start > TIMEOUT:
                raise SystemExit("%s showed nothing" % arguments[0])
            ready, _, _ = select.select([master], [], [], 0.0002)
            if ready:
                try:
                    os.read(master, 65536)
                except OSError:
                    pass
    finally:
        os.kill(pid, signal.SIGTERM)
        os.waitpid(pid, 0)
        os.close(master)


def version(arguments):
    start = time.perf_counter()
    subprocess.run(arguments, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    return time.perf_counter() - start


def report(what, ours, peers, goal):
    ours_ms, peers_ms = statistics.median(ours) * 1e3, statistics.median(peers) * 1e3
    ratio = ours_ms / peers_ms
    print("%-44s %8.2f ms  peer %8.2f ms  ratio %6.2f x  (goal at most %g x)  %s" % (
        what, ours_ms, peers_ms, ratio, goal, "met" if ratio <= goal else "MISSED"))
    return ratio <= goal


def main():
    binary = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-bench/quorvix")
    peer = os.path.abspath(sys.argv[2] if len(sys.argv) > 2 else "build-bench/bench/startup_peer")
    pairs = int(sys.argv[3]) if len(sys.argv) > 3 else 21
    with tempfile.TemporaryDirectory(prefix="quorvix-startup-") as folder:
        for name in os.listdir(EXAMPLES):
            if name.upper().startswith(("QUORVIX.", "QUORLIST.")):
                os.symlink(os.path.join(EXAMPLES, name), os.path.join(folder, name))
        dump = os.path.join(folder, "frames.bin")
        env = environment(dump)
        first_frame([binary], folder, env, dump, FRAME_BYTES)
        with open(dump, "rb") as f:
            frame = f.read(FRAME_BYTES)
        screen = os.path.join(folder, "screen.txt")
        with open(screen, "wb") as f:
            for row in range(ROWS):
                f.write("".join(glyph(frame[160 * row + 2 * c]) for c in range(COLUMNS)).encode() + b"\n")
            f.write(bytes(frame[1:4000:2]))
        mark = os.path.join(folder, "shown")
        ours, peers, ours_version, peers_version = [], [], [], []
        for _ in range(pairs):
            ours.append(first_frame([binary], folder, env, dump, FRAME_BYTES))
            os.remove(dump)
            peers.append(first_frame([peer, screen, mark], folder, env, mark, 0))
            ours_version.append(version([binary, "--version"]))
            peers_version.append(version([peer, "--version"]))
    print("%d pairs, medians" % pairs)
    met = report("start-up to the first frame, in a pty", ours, peers, 1.2)
    met = report("--version alone", ours_version, peers_version, 1.2) and met
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
