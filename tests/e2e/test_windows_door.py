"""The Windows program as a BBS door, run here under Wine: a small Windows board (tests/door/test_board.cpp)
accepts the caller on a loopback port, makes the socket inheritable, writes its handle into line 2 of
DOOR32.SYS and starts the program with the handles inherited, as Mystic and Synchronet for Windows do. The
test is the caller's client on this side of the socket (a code page 437 ANSI client on a pyte screen, as
in test_door), and the board passes the program's exit code on.

Needs the Windows build: QUORVIX_BINARY is quorvix.exe, QUORVIX_TEST_BOARD the board, QUORVIX_EMULATOR
the Wine command that runs both (ctest of the windows preset sets all three)."""

import os
import re
import shlex
import shutil
import socket
import subprocess
import tempfile
import unittest

from harness import DEFAULT_TIMEOUT, Terminal, emulator
from test_door import CARRIER_LOST, CLOSING, CTERM_KEYS, DO, IAC, IP, MENU_LAST_ROW, NAWS, WILL, Caller, \
    CTermCaller, door32_sys, door_sys, pyte

BINARY, ECHO, SGA = 0, 1, 3
# Wine's first start in a fresh prefix takes some seconds more than the program's own start.
START_TIMEOUT = 60


def windows_path(path):
    """A path of this machine as the Windows program sees it, on Wine's drive Z:."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def board_port(term):
    """The port the board printed in the pane, once its whole line is there (the cursor below it): a pane
    drawn while the number is still coming shows only its first digits."""
    cursor_row = term.cursor()[1]
    for number, line in enumerate(term.screen(), 1):
        found = re.match(r"listening on (\d+)\s*$", line)
        if found and cursor_row > number:
            return int(found.group(1))
    return None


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

    def board_command(self, board_options=(), **drop):
        """The board's arguments: its options, a DOOR32.SYS of its node, and the door's command line."""
        path = os.path.join(self.folder, "DOOR32.SYS")
        with open(path, "w", newline="") as f:
            f.write(door32_sys(0, **drop))  # line 2 is the board's to fill in
        door = [windows_path(self.program), "--door", windows_path(path)]
        return list(board_options) + [windows_path(path)] + door

    def connect(self, port, receive_buffer=None):
        client = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.addCleanup(client.close)
        if receive_buffer:
            client.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, receive_buffer)
        client.connect(("127.0.0.1", port))
        return client

    def call_board(self, scale=None, board_options=(), receive_buffer=None, **drop):
        """The board started with a DOOR32.SYS of its node, and the caller's socket connected to it."""
        board = self.start([self.board] + self.board_command(board_options, **drop), scale=scale,
                           stdout=subprocess.PIPE)
        line = board.stdout.readline().decode()
        self.assertRegex(line, r"^listening on \d+\s*$", "the board did not start")
        return board, self.connect(int(line.split()[-1]), receive_buffer)

    def answering_caller(self, client, model=Caller):
        """The caller's client, once it has answered the door's offers."""
        caller = model(client.fileno(), client.fileno(), telnet=True)
        caller.wait_for(lambda c: len(c.commands) >= 5, timeout=START_TIMEOUT)
        caller.send(bytes([IAC, DO, ECHO, IAC, DO, SGA, IAC, DO, BINARY, IAC, WILL, SGA, IAC, WILL, BINARY]))
        return caller

    def board_door(self, scale=None, **drop):
        """A caller of the board whose client reads what the program sends and answers its offers."""
        board, client = self.call_board(scale, **drop)
        return board, client, self.answering_caller(client)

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

    def test_a_24_row_syncterm_window_gets_the_whole_screen_and_its_keys_make_the_application_file(self):
        # SyncTERM's answers (NAWS, the cursor reports, the device attributes) come back through the
        # inherited socket while the door waits for them, and its window grows a row once the door
        # hides the status row.
        board, client = self.call_board()
        caller = self.answering_caller(client, model=CTermCaller)
        caller.wait_for("Press any key to continue . . .")
        self.assertEqual(caller.screen.lines, 25, "the status row hidden")
        self.assertIn(b"\x1b[0$~", caller.sent)
        self.assertFalse(caller.backspace_sends_bs, "DECBKM reset: Backspace sends DEL")
        caller.key("Down")
        caller.wait_for(MENU_LAST_ROW)
        self.assertEqual((caller.row(1)[0], caller.row(25)[79]), ("╔", "╝"),
                         "nothing scrolled, the bottom right corner drawn")
        caller.send(b"j")
        caller.wait_for("Are you ready to continue with the application")
        caller.send(b"y")
        caller.wait_for(lambda c: "Last name: Wendlow" in c.row(4))
        for key, typed, field in (("End", b"", "Wendlow"), ("Left", b"", "Wendlow"), ("Left", b"", "Wendlow"),
                                  ("Delete", b"", "Wendlw"), ("Home", b"", "Wendlw"), ("Ins", b"Z", "ZWendlw"),
                                  ("Backspace", b"", "Wendlw")):
            caller.key(key)
            caller.send(typed)
            caller.wait_for(lambda c: "Last name: %s " % field in c.row(4))
        for _ in range(3):
            page = caller.rows()
            caller.key("PgDn")
            caller.wait_for(lambda c: c.rows() != page)
        caller.send(b"y")
        caller.wait_for("WENDLW.APL")
        with open(os.path.join(self.folder, "WENDLW.APL"), "rb") as f:
            self.assertIn(b"\r\nWendlw\r\n", f.read())
        caller.send(b"\r")
        caller.wait_for(MENU_LAST_ROW)
        caller.send(b"x")
        caller.wait_for(CLOSING)
        caller.send(b" ")  # a key ends the closing pause
        self.assertEqual(self.exit_code(board), 0)
        caller.wait_closed()
        data = bytes(caller.data)
        tail = data[data.rindex(CLOSING.encode()):]
        for undo in (b"\x1b[?7h", b"\x1b[?67h", b"\x1b[1$~"):
            self.assertIn(undo, tail, "the client set back as the door found it")

    def test_interrupt_process_is_the_break_key(self):
        board, client, caller = self.board_door()
        caller.menu()
        caller.send(bytes([IAC, IP]))
        caller.wait_for("^C")
        self.assertEqual(self.exit_code(board), 255)

    def test_ctrl_c_in_the_doors_console_window_is_the_break_key(self):
        # The board and the door share a console, Wine's in a tmux pane, as a door shares the board's
        # console window on Windows; the board ignores the break keys there.
        launcher = os.path.join(self.folder, "board.sh")
        with open(launcher, "w") as f:
            words = emulator() + [self.board]
            f.write("#!/bin/sh\nexec %s \"$@\"\n" % " ".join(shlex.quote(word) for word in words))
        os.chmod(launcher, 0o755)
        with Terminal(args=self.board_command(), cwd=self.folder, binary=launcher) as term:
            term.wait_for(lambda t: board_port(t) is not None, timeout=START_TIMEOUT)
            caller = self.answering_caller(self.connect(board_port(term)))
            caller.menu()
            term.send_keys("C-c")
            caller.wait_for("^C")
            self.assertEqual(term.exit_code(), 255)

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

    def test_time_up_while_the_caller_does_not_read_is_a_lost_carrier(self):
        # Three minutes at 60 times: the time is up 3 s after the start. The caller reads nothing and
        # pages a topic back and forth, far more than the small buffers take, so that the program still
        # waits to write when the time is up, and two seconds later gives the caller up.
        board, client = self.call_board(scale=60, minutes=3, board_options=("--send-buffer", "1024"),
                                        receive_buffer=1024)
        client.sendall(b" a" + (CTERM_KEYS["PgDn"] + CTERM_KEYS["PgUp"]) * 40)
        self.assertEqual(self.exit_code(board, START_TIMEOUT), CARRIER_LOST)
        self.assertEqual(board.stderr.read(), b"")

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
        process = self.start([windows_path(self.program), "--door", windows_path(path)],
                             stdout=subprocess.PIPE)
        self.assertEqual(self.exit_code(process, START_TIMEOUT), 1)
        self.assertEqual(process.stdout.read(), b"")
        errors = process.stderr.read().decode()
        self.assertRegex(errors, r"^quorvix: [^\n]*\n$")
        self.assertIn("socket handle 40000 (line 2) is not an open socket of this process", errors)


if __name__ == "__main__":
    unittest.main()
