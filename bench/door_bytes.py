#!/usr/bin/env python3
"""Bytes per key of the door beside the local terminal, for the same keys on the same screens.

The local terminal is measured as wire_bytes.py measures it (a pseudo-terminal of 80 x 25,
TERM=xterm-256color, UTF-8). The door is called over a loopback socket by the test suite's model of
SyncTERM's terminal (tests/e2e/test_door.py: CTermCaller, 80 x 24 with its status row, which the door
hides), and a key's bytes are everything the door sends until it has been quiet for a moment. Each
session's screen is reached first (not measured); the ratio is door over local, and the goal is a one-line
listing scroll within 1.25 times the local bytes.

    python3 bench/door_bytes.py [path/to/quorvix]      (default: build/quorvix)
"""

import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tests", "e2e"))

import wire_bytes  # noqa: E402
from test_door import BINARY, DO, ECHO, IAC, SGA, WILL, CTermCaller, door32_sys, loopback_call  # noqa: E402

QUIET = 0.15
LOCAL_KEYS = {"Down": b"\x1b[B", "PgDn": b"\x1b[6~"}

# Each session: the keys that lead to its screen, then the measured keys.
SESSIONS = [
    ("menu Down", [b" "], ["Down"] * 10),
    ("listing D Down", [b" ", b"d"], ["Down"] * 20),
    ("topic H PgDn", [b" ", b"h"], ["PgDn"] * 6),
    ("nodelist F PgDn", [b" ", b"f"], ["PgDn"] * 10),
]


def write_files(folder):
    wire_bytes.write_listing(folder, 1000)
    wire_bytes.write_nodelist(folder, 100)


def quiet(caller, timeout=10.0):
    deadline = time.monotonic() + timeout
    count = len(caller.data)
    last_change = time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.01)
        if len(caller.data) != count:
            count, last_change = len(caller.data), time.monotonic()
        elif time.monotonic() - last_change >= QUIET:
            return count
    raise SystemExit("the door never went quiet")


def door_session(binary, lead_in, keys):
    with tempfile.TemporaryDirectory(prefix="quorvix-door-bytes-") as folder:
        write_files(folder)
        client, board_end = loopback_call()
        path = os.path.join(folder, "DOOR32.SYS")
        with open(path, "w", newline="") as f:
            f.write(door32_sys(board_end.fileno()))
        process = subprocess.Popen([binary, "--door", path], cwd=folder, pass_fds=(board_end.fileno(),),
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        board_end.close()
        try:
            caller = CTermCaller(client.fileno(), client.fileno(), telnet=True)
            caller.send(bytes([IAC, 253, ECHO, IAC, 253, SGA, IAC, 253, BINARY, IAC, WILL, SGA, IAC, WILL, BINARY]))
            quiet(caller)
            for data in lead_in:
                caller.send(data)
                quiet(caller)
            counts = []
            for name in keys:
                before = quiet(caller)
                caller.key(name)
                counts.append(quiet(caller) - before)
            return counts
        finally:
            process.kill()
            process.wait()
            client.close()


def local_session(binary, lead_in, keys):
    with tempfile.TemporaryDirectory(prefix="quorvix-local-bytes-") as folder:
        write_files(folder)
        session = wire_bytes.Session(binary, folder)
        try:
            session.start()
            for data in lead_in:
                session.key(data)
            return [session.key(LOCAL_KEYS[name])[0] for name in keys]
        finally:
            session.close()


def main():
    binary = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/quorvix")
    print("%-18s %5s %12s %12s %7s" % ("session", "keys", "door/key", "local/key", "ratio"))
    ratios = {}
    for name, lead_in, keys in SESSIONS:
        door = door_session(binary, lead_in, keys)
        local = local_session(binary, lead_in, keys)
        ratio = sum(door) / max(sum(local), 1)
        ratios[name] = ratio
        print("%-18s %5d %12.0f %12.0f %7.2f" % (name, len(keys), sum(door) / len(door), sum(local) / len(local),
                                                   ratio))
    met = ratios["listing D Down"] <= 1.25
    print()
    print("%-60s %-8s %s" % ("a one-line listing scroll within 1.25x the local bytes", "%.2fx" % ratios["listing D Down"],
                             "met" if met else "MISSED"))
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
