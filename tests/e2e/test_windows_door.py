"""The Windows program as a BBS door, run here under Wine: a small Windows board (tests/door/test_board.cpp)
accepts the caller on a loopback port, makes the socket inheritable, writes its handle into line 2 of
DOOR32.SYS and starts the program with the handles inherited, as Mystic and Synchronet for Windows do. The
test is the caller's client on this side of the socket (a code page 437 ANSI client on a pyte screen, as
in test_door), and the board passes the program's exit code on.

Needs the Windows build: QUORVIX_BINARY is quorvix.exe, QUORVIX_TEST_BOARD the board, QUORVIX_EMULATOR
the Wine command that runs both (ctest of the windows preset sets all three)."""

import os
import shutil
import socket
import subprocess
import tempfile
import unittest

from harness import DEFAULT_TIMEOUT, emulator
from test_door import CARRIER_LOST, CLOSING, CTERM_KEYS, DO, IAC, IP, MENU_LAST_ROW, NAWS, WILL, Caller, \
    door32_sys, door_sys, pyte

BINARY, ECHO, SGA = 0, 1, 3
# Wine's first start in a fresh prefix takes some seconds more than the program's own start.
START_TIMEOUT = 60


def windows_path(path):
    """A path of this machine as the Windows program sees it, on Wine's drive Z:."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class WindowsDoorTest(unittest.TestCase):
    def setUp(self):
        if pyte is None:
            self.skipTest("pyte (Debian package python3-pyte) is not installed")
        self.board = os.environ.get("QUORVIX_TEST_BOARD")
        self.program = os.environ.get("QUORVIX_BINARY")
        if not self.board or not self.program or not emulator():
            self.skipTest("needs the Windows build, its test board and Wine")
        self.folder = tempfile.mkdtemp(prefix="quorvix-windoor-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def environment(self, scale):
        variables = dict(os.environ)
        variables.pop("QUORVIX_DOOR_TIME_SCALE", None)
        if scale:
            variables["QUORVIX_DOOR_TIME_SCALE"] = str(scale)
        return variables

    def start(self, words, scale=None, **streams):
        process = subprocess.Popen(emulator() + words, cwd=self.folder, env=self.environment(scale),
                                   stderr=subprocess.PIPE, **streams)
        self.addCleanup(self._stop, process)
        return process

    def _stop(self, process):
        if process.poll() is None:
            process.kill()
        process.wait()
        for stream in (process.stdout, process.stderr):
            if stream:
                stream.close()

    def exit_code(self, process, timeout=DEFAULT_TIMEOUT):
        try:
            return process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("the program did not end") from None

    def board_door(self, scale=None, **drop):
        """The board started with a DOOR32.SYS of its node, and the caller connected to it: a client that
        reads what the program sends and answers its offers."""
        path = os.path.join(self.folder, "DOOR32.SYS")
        with open(path, "w", newline="") as f:
            f.write(door32_sys(0, **drop))  # line 2 is the board's to fill in
        door = [windows_path(self.program), "--door", windows_path(path)]
        board = self.start([self.board, windows_path(path)] + door, scale=scale, stdout=subprocess.PIPE)
        line = board.stdout.readline().decode()
        self.assertRegex(line, r"^listening on \d+\s*$", "the board did not start")
        client = socket.create_connection(("127.0.0.1", int(line.split()[-1])), timeout=START_TIMEOUT)
        client.settimeout(None)
        self.addCleanup(client.close)
        caller = Caller(client.fileno(), client.fileno(), telnet=True)
        caller.wait_for(lambda c: len(c.commands) >= 5, timeout=START_TIMEOUT)
        caller.send(bytes([IAC, DO, ECHO, IAC, DO, SGA, IAC, DO, BINARY, IAC, WILL, SGA, IAC, WILL, BINARY]))
        return board, client, caller

    def test_the_caller_sees_the_opening_screen_moves_on_the_menu_reads_a_topic_and_leaves(self):
        board, client, caller = self.board_door()
        self.assertEqual(caller.commands[:5],
                         [(WILL, ECHO), (WILL, SGA), (WILL, BINARY), (DO, SGA), (DO, BINARY)])
        caller.wait_for("Press any key to continue . . .")
        self.assertEqual(caller.row(14)[16:18], "╔═", "the box glyphs arrive as CP437 bytes")
        caller.send(b"\r\n")  # Enter as CR LF is one key
        caller.wait_for(MENU_LAST_ROW)
        self.assertTrue(caller.cursor_hidden())
        bar = caller.cell(20, 8)
        self.assertEqual((bar.data, bar.fg, bar.bg), ("A", "black", "white"))
        caller.send(b"\x1b[B")  # Down
        caller.wait_for(lambda c: c.cell(20, 9).bg == "white" and c.cell(20, 8).bg != "white")
        caller.send(b"a")
        caller.wait_for("Quorvix General Information/Screen 1 of 2")
        caller.send(CTERM_KEYS["PgDn"])
        caller.wait_for("Quorvix General Information/Screen 2 of 2")
        caller.send(b"\x1b")
        caller.wait_for(lambda c: MENU_LAST_ROW in c.row(18) and c.cell(20, 9).bg == "white")
        caller.send(b"x")
        caller.wait_for(CLOSING)
        self.assertEqual(self.exit_code(board), 0)
        caller.wait_closed()
        self.assertEqual(caller.commands[5:], [(DO, NAWS)], "the answers to our offers needed no answer")
        data = bytes(caller.data)
        self.assertNotIn(b"\xe2\x95", data, "no UTF-8")
        self.assertEqual(data.count(b"\n"), data.count(b"\r\n"), "every line end is CR LF")

    def test_interrupt_process_is_the_break_key(self):
        board, client, caller = self.board_door()
        caller.menu()
        caller.send(bytes([IAC, IP]))
        caller.wait_for("^C")
        self.assertEqual(self.exit_code(board), 255)

    def test_the_caller_hanging_up_ends_the_run_at_once_and_quietly(self):
        board, client, caller = self.board_door()
        caller.menu()
        client.shutdown(socket.SHUT_RDWR)
        self.assertEqual(self.exit_code(board), CARRIER_LOST)
        self.assertEqual(board.stderr.read(), b"")

    def test_time_left_is_kept_with_a_notice_a_minute_before_the_end(self):
        # Two minutes at 10 times: the notice after 6 s, the end after 12 s.
        board, client, caller = self.board_door(scale=10, minutes=2)
        caller.menu()
        menu = caller.rows()
        caller.wait_for("One minute of your time is left.", timeout=10)
        caller.send(b"\x1b[D")  # Left changes nothing on the menu, and takes the notice away
        caller.wait_for(lambda c: c.rows() == menu)
        caller.wait_for(CLOSING, timeout=10)
        self.assertEqual(self.exit_code(board), 0)

    def test_a_caller_on_standard_io_through_pipes(self):
        path = os.path.join(self.folder, "DOOR.SYS")
        with open(path, "w", newline="") as f:
            f.write(door_sys())
        to_program, from_caller = os.pipe()
        from_program, to_caller = os.pipe()
        process = self.start([windows_path(self.program), "--door", windows_path(path)], stdin=to_program,
                             stdout=to_caller)
        os.close(to_program)
        os.close(to_caller)
        self.addCleanup(os.close, from_program)
        caller = Caller(from_program, from_caller, telnet=False)
        caller.wait_for("Press any key to continue . . .", timeout=START_TIMEOUT)
        caller.send(b"\r")
        caller.wait_for(MENU_LAST_ROW)
        caller.send(b"\x1b[A")  # Up wraps round to X
        caller.wait_for(lambda c: c.cell(20, 18).bg == "white")
        os.close(from_caller)
        self.assertEqual(self.exit_code(process), CARRIER_LOST, "the caller's end of input is a hang-up")

    def test_a_handle_that_is_no_socket_is_refused_with_one_line_and_nothing_sent(self):
        path = os.path.join(self.folder, "DOOR32.SYS")
        with open(path, "w", newline="") as f:
            f.write(door32_sys(40000))
        process = self.start([windows_path(self.program), "--door", windows_path(path)], stdout=subprocess.PIPE)
        self.assertEqual(self.exit_code(process, START_TIMEOUT), 1)
        self.assertEqual(process.stdout.read(), b"")
        errors = process.stderr.read().decode()
        self.assertRegex(errors, r"^quorvix: [^\n]*\n$")
        self.assertIn("socket handle 40000 (line 2) is not an open socket of this process", errors)


if __name__ == "__main__":
    unittest.main()
