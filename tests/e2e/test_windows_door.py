"""The Windows program as a BBS door, run here under Wine: a small Windows board (tests/door/test_board.cpp)
accepts the caller on a loopback port, makes the socket inheritable, writes its handle into line 2 of
DOOR32.SYS and starts the program with the handles inherited, as Mystic and Synchronet for Windows do. The
test is the caller's client on this side of the socket (door_caller's code page 437 ANSI client on a pyte
screen, as in test_door), and the board passes the program's exit code on.

Needs the Windows build: QUORVIX_BINARY is quorvix.exe, QUORVIX_TEST_BOARD the board, QUORVIX_EMULATOR
the Wine command that runs both (ctest of the windows preset sets all three)."""

import os
import re
import shlex
import socket
import subprocess
import unittest

from door_caller import CARRIER_LOST, CLOSING, CTERM_KEYS, IAC, IP, MENU_LAST_ROW, Caller, CTermCaller, \
    DoorTestCase, door32_sys, door_sys
from harness import Terminal, emulator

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


class WindowsDoorTest(DoorTestCase):
    folder_prefix = "quorvix-windoor-"

    def setUp(self):
        super().setUp()
        self.board = os.environ.get("QUORVIX_TEST_BOARD")
        self.program = os.environ.get("QUORVIX_BINARY")
        if not self.board or not self.program or not emulator():
            self.skipTest("needs the Windows build, its test board and Wine")

    def start(self, words, scale=None, **streams):
        process = subprocess.Popen(emulator() + words, cwd=self.folder, env=self.environment(scale),
                                   stderr=subprocess.PIPE, **streams)
        self.addCleanup(self.stop, process)
        return process

    def door(self, path):
        """The door's command line with the drop file at path."""
        return [windows_path(self.program), "--door", windows_path(path)]

    def board_command(self, board_options=(), **drop):
        """The board's arguments: its options, a DOOR32.SYS of its node, and the door's command line."""
        path = self.write("DOOR32.SYS", door32_sys(0, **drop))  # line 2 is the board's to fill in
        return list(board_options) + [windows_path(path)] + self.door(path)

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
        self.take_offers(caller, timeout=START_TIMEOUT)
        return caller

    def board_door(self, scale=None, **drop):
        """A caller of the board whose client reads what the program sends and answers its offers."""
        board, client = self.call_board(scale, **drop)
        return board, client, self.answering_caller(client)

    def test_the_caller_sees_the_opening_screen_moves_on_the_menu_reads_a_topic_and_leaves(self):
        board, client, caller = self.board_door()
        self.opening_to_menu(caller)
        caller.send(b"\x1b[B")  # Down
        caller.wait_for(lambda c: c.cell(20, 9).bg == "white" and c.cell(20, 8).bg != "white")
        caller.send(b"a")
        caller.wait_for("Quorvix General Information/Screen 1 of 2")
        caller.send(CTERM_KEYS["PgDn"])
        caller.wait_for("Quorvix General Information/Screen 2 of 2")
        caller.send(b"\x1b")
        caller.wait_for(lambda c: MENU_LAST_ROW in c.row(18) and c.cell(20, 9).bg == "white")
        self.leave_the_call_by_the_menu(board, caller)

    def test_a_24_row_syncterm_window_gets_the_whole_screen_and_its_keys_make_the_application_file(self):
        # SyncTERM's answers (NAWS, the cursor reports, the device attributes) come back through the
        # inherited socket while the door waits for them, and its window grows a row once the door
        # hides the status row.
        board, client = self.call_board()
        caller = self.answering_caller(client, model=CTermCaller)
        self.status_row_hidden(caller)
        caller.key("Down")
        caller.wait_for(MENU_LAST_ROW)
        self.assertEqual((caller.row(1)[0], caller.row(25)[79]), ("╔", "╝"),
                         "nothing scrolled, the bottom right corner drawn")
        self.open_the_application(caller)
        caller.wait_for(lambda c: "Last name: Wendlow" in c.row(4))
        for key, typed, field in (("End", b"", "Wendlow"), ("Left", b"", "Wendlow"), ("Left", b"", "Wendlow"),
                                  ("Delete", b"", "Wendlw"), ("Home", b"", "Wendlw"), ("Ins", b"Z", "ZWendlw"),
                                  ("Backspace", b"", "Wendlw")):
            caller.key(key)
            caller.send(typed)
            caller.wait_for(lambda c: "Last name: %s " % field in c.row(4))
        self.page_through_the_application(caller)
        caller.send(b"y")
        caller.wait_for("WENDLW.APL")
        with open(os.path.join(self.folder, "WENDLW.APL"), "rb") as f:
            self.assertIn(b"\r\nWendlw\r\n", f.read())
        caller.send(b"\r")
        caller.wait_for(MENU_LAST_ROW)
        caller.send(b"x")
        caller.wait_for(CLOSING)
        self.key_ends_the_closing_pause(board, caller)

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
        self.hang_up_on_the_menu(board, client, caller)

    def test_time_left_is_kept_with_a_notice_a_minute_before_the_end(self):
        # Two minutes at 10 times: the notice after 6 s, the end after 12 s.
        board, client, caller = self.board_door(scale=10, minutes=2)
        self.time_left_notice_then_end(board, caller)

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
        path = self.write("DOOR.SYS", door_sys())
        process, from_caller, caller = self.pipe_door(
            lambda stdin, stdout: self.start(self.door(path), stdin=stdin, stdout=stdout))
        caller.wait_for("Press any key to continue . . .", timeout=START_TIMEOUT)
        caller.send(b"\r")
        caller.wait_for(MENU_LAST_ROW)
        caller.send(b"\x1b[A")  # Up wraps round to X
        caller.wait_for(lambda c: c.cell(20, 18).bg == "white")
        os.close(from_caller)
        self.assertEqual(self.exit_code(process), CARRIER_LOST, "the caller's end of input is a hang-up")

    def test_a_handle_that_is_no_socket_is_refused_with_one_line_and_nothing_sent(self):
        path = self.write("DOOR32.SYS", door32_sys(40000))
        process = self.start(self.door(path), stdout=subprocess.PIPE)
        self.refused(process, "socket handle 40000 (line 2) is not an open socket of this process", START_TIMEOUT)


if __name__ == "__main__":
    unittest.main()
