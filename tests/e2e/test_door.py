"""The program as a BBS door: the test plays the board (it writes the drop file and starts the program,
handing on the caller's connection) and the caller's client (it reads what the program sends as a code
page 437 ANSI client would, on a pyte screen, and types the keys such a client sends).

Over a loopback TCP socket with DOOR32.SYS (the program inherits the socket's handle and speaks telnet on
it), over standard I/O with DOOR.SYS (a pseudo-terminal or a pair of pipes), and once through a real
telnet client under luit in tmux."""

import fcntl
import os
import platform
import pty
import re
import shutil
import signal
import socket
import struct
import subprocess
import termios
import time
import unittest

from door_caller import (CARRIER_LOST, CLOSING, DONT, IAC, IP, MENU_LAST_ROW, NOP, SB, SE, TERMINAL_TYPE, WILL, Caller,
                         CTermCaller, DoorTestCase, door32_sys, door_sys)
from harness import DEFAULT_TIMEOUT, Terminal, binary_path


def loopback_call():
    """A caller connected to the board over loopback: the caller's socket and the board's end of it."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    client = socket.create_connection(listener.getsockname())
    board_end, _ = listener.accept()
    listener.close()
    return client, board_end


class DoorTest(DoorTestCase):
    def launch(self, args, pass_fds=(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, scale=None,
               preexec_fn=None):
        process = subprocess.Popen([binary_path()] + args, cwd=self.folder, pass_fds=pass_fds, stdin=stdin,
                                   stdout=stdout, stderr=subprocess.PIPE, env=self.environment(scale),
                                   preexec_fn=preexec_fn)
        self.addCleanup(self.stop, process)
        return process

    # The board's side of a telnet caller.
    def socket_door(self, scale=None, model=None, **drop):
        client, board_end = loopback_call()
        self.addCleanup(client.close)
        handle = board_end.fileno()
        path = self.write("DOOR32.SYS", door32_sys(handle, **drop))
        process = self.launch(["--door", path], pass_fds=(handle,), scale=scale)
        board_end.close()  # the program holds the only other end now
        caller = (model or Caller)(client.fileno(), client.fileno(), telnet=True)
        return process, client, caller

    # A caller on standard I/O: a pseudo-terminal that is the program's own.
    def pty_door(self, scale=None, **drop):
        path = self.write("DOOR.SYS", door_sys(**drop))
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        before = termios.tcgetattr(slave)
        process = self.launch(["--door", path], stdin=slave, stdout=slave, scale=scale)
        caller = Caller(master, master, telnet=False)
        return process, caller, slave, before


class SocketDoorTest(DoorTest):
    def test_telnet_caller_sees_cp437_ansi_and_leaves_by_the_menu(self):
        process, client, caller = self.socket_door()
        self.take_offers(caller)
        self.opening_to_menu(caller)
        caller.send(b"\x1b[B")  # Down
        caller.wait_for(lambda c: c.cell(20, 9).bg == "white")
        item = caller.cell(28, 10)
        self.assertEqual((item.fg, item.bold), ("brown", True), "yellow as bold brown")
        data = self.leave_the_call_by_the_menu(process, caller)
        for sequence in (b"\x1b[?1049h", b"\x1b[>c", b" q", b"\x1b=", b"\x1b[?1h"):
            self.assertNotIn(sequence, data, "no alternate screen, secondary query, cursor style or keypad mode")

    def test_telnet_commands_never_reach_the_keys_and_the_name_comes_from_the_drop_file(self):
        process, client, caller = self.socket_door(name="Isolde Ferngrove")
        self.answer_offers(caller)
        caller.menu()
        self.open_the_application(caller)
        self.assertIn("Last name: Ferngrove", caller.row(4))
        self.assertIn("First name: Isolde", caller.row(4))
        # End (as CSI K), then letters broken up by a NOP, a refused option, a subnegotiation with IAC IAC
        # inside it and a CR NUL.
        caller.send(b"\x1b[K" + bytes([IAC, NOP]) + b"-" + bytes([IAC, WILL, TERMINAL_TYPE]) + b"S" +
                    bytes([IAC, SB, TERMINAL_TYPE, 0, IAC, IAC, 0x41, IAC, SE]) + b"m")
        caller.wait_for(lambda c: "Ferngrove-Sm" in c.row(4))
        caller.wait_for(lambda c: (DONT, TERMINAL_TYPE) in c.commands)
        caller.send(bytes([IAC, IP]))  # the break key
        caller.wait_for("^C")
        self.assertEqual(self.exit_code(process), 255)

    def test_carrier_loss_ends_the_run_at_once_and_quietly(self):
        process, client, caller = self.socket_door()
        self.answer_offers(caller)
        self.hang_up_on_the_menu(process, client, caller)

    def test_a_board_ends_a_door_whose_caller_stopped_reading(self):
        # The caller's client reads nothing, so the first screen never fits into the connection's buffers
        # and the program waits to write; the board's hang-up or termination must still end it.
        for blocking, number in ((True, signal.SIGHUP), (False, signal.SIGHUP), (True, signal.SIGTERM),
                                 (False, signal.SIGTERM)):
            with self.subTest(blocking=blocking, signal=number.name):
                board_end, client = socket.socketpair()
                self.addCleanup(client.close)
                board_end.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 1024)
                client.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1024)
                board_end.setblocking(blocking)
                path = self.write("DOOR32.SYS", door32_sys(board_end.fileno()))
                process = self.launch(["--door", path], pass_fds=(board_end.fileno(),))
                board_end.close()
                self.wait_for_stuck_write(process, client)
                process.send_signal(number)
                self.assertEqual(self.exit_code(process), 128 + number)

    def test_time_up_while_the_caller_does_not_read_is_a_lost_carrier(self):
        # Two minutes at 60 times: the time is up after 2 s, while the program still waits to write.
        for blocking in (True, False):
            with self.subTest(blocking=blocking):
                board_end, client = socket.socketpair()
                self.addCleanup(client.close)
                board_end.setsockopt(socket.SOL_SOCKET, socket.SO_SNDBUF, 1024)
                client.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1024)
                board_end.setblocking(blocking)
                path = self.write("DOOR32.SYS", door32_sys(board_end.fileno(), minutes=2))
                process = self.launch(["--door", path], pass_fds=(board_end.fileno(),), scale=60)
                board_end.close()
                self.wait_for_stuck_write(process, client)
                self.assertEqual(self.exit_code(process), CARRIER_LOST)
                self.assertEqual(process.stderr.read(), b"")

    def wait_for_stuck_write(self, process, client):
        """Until the program has begun the first screen, which cannot all fit into the connection's
        buffers, and sleeps in a poll or a blocking send."""
        if platform.machine() != "x86_64":
            self.skipTest("reads the system call numbers of x86-64 from /proc")
        deadline = time.monotonic() + DEFAULT_TIMEOUT
        while time.monotonic() < deadline:
            try:
                with open("/proc/%d/syscall" % process.pid) as f:
                    call = f.read().split()[:1]
            except OSError:
                call = []
            unread = struct.unpack("i", fcntl.ioctl(client.fileno(), termios.FIONREAD, b"\0\0\0\0"))[0]
            # poll or sendto; ppoll too, which is poll on arm64 and what an emulator of it calls here.
            if unread > 0 and call in (["7"], ["44"], ["271"]):
                return
            time.sleep(0.05)
        self.fail("the program never waited to write")

    def test_ascii_caller_gets_stand_ins_and_no_colours(self):
        process, client, caller = self.socket_door(emulation=0)
        self.answer_offers(caller)
        caller.wait_for("Press any key to continue . . .")
        self.assertEqual(caller.row(14)[16:18], "+=")
        caller.menu()
        data = bytes(caller.data)
        self.assertFalse(any(byte >= 0x80 for byte in data), "only ASCII")
        self.assertNotRegex(data.decode("ascii"), r"\x1b\[([0-9;]*;)?[34][0-7][;m]", "no colour")
        bar = caller.cell(20, 8)
        self.assertEqual((bar.data, bar.reverse), ("A", True), "the bar in reverse")
        caller.send(b"\x03")
        self.assertEqual(self.exit_code(process), 255)

    def test_caller_idle_for_five_minutes_is_warned_and_after_six_let_go(self):
        process, client, caller = self.socket_door(scale=60)  # a minute a second
        self.answer_offers(caller)
        caller.menu()
        before = caller.rows()
        caller.wait_for("No key for 5 minutes", timeout=15)
        self.assertEqual(caller.rows()[:9], before[:9], "the screen around the notice stays")
        caller.send(b"x")  # spent on the notice: the menu stays
        caller.wait_for(lambda c: c.rows() == before)
        self.assertIsNone(process.poll())
        caller.wait_for(CLOSING, timeout=15)
        self.assertEqual(self.exit_code(process), 0)


class CTermDoorTest(DoorTest):
    """The door asks its caller's client what it is and how large its screen is, and uses what it has."""

    def test_a_24_row_syncterm_window_gets_its_status_row_hidden_and_the_whole_screen(self):
        process, client, caller = self.socket_door(model=CTermCaller)
        self.answer_offers(caller)
        self.status_row_hidden(caller)
        opening = caller.rows()
        caller.key("Down")
        caller.wait_for(MENU_LAST_ROW)
        caller.wait_for(lambda c: (c.screen.cursor.x, c.screen.cursor.y) == (19, 7))  # the reader's place: the bar
        self.assertTrue(caller.cursor_hidden())
        self.assertEqual(caller.row(1)[0], "╔", "the menu's top border stays: nothing scrolled")
        self.assertEqual(caller.row(25)[79], "╝", "the bottom right corner is drawn")
        self.assertNotEqual(caller.rows(), opening)
        caller.send(b"a")
        caller.wait_for("<PgDn> next screen")
        first = caller.rows()
        caller.key("PgDn")
        caller.wait_for(lambda c: c.rows() != first and "<PgUp>" in "".join(c.rows()))
        caller.key("PgUp")
        caller.wait_for(lambda c: c.rows() == first)
        caller.send(b"\x1b")
        caller.wait_for(MENU_LAST_ROW)
        self.assertEqual(caller.row(25)[79], "╝")
        caller.send(b"x")
        caller.wait_for(CLOSING)
        time.sleep(0.5)
        self.assertIsNone(process.poll(), "the closing screen stays a while")
        self.key_ends_the_closing_pause(process, caller)
        self.assertIn(CLOSING, caller.row(1))
        self.assertTrue(caller.backspace_sends_bs)

    def test_syncterms_keys_edit_the_field(self):
        process, client, caller = self.socket_door(model=CTermCaller, name="Tobias Wendlow")
        self.answer_offers(caller)
        caller.menu()
        self.open_the_application(caller)
        caller.wait_for(lambda c: "Last name: Wendlow" in c.row(4))
        caller.key("Home")
        caller.key("Right")
        caller.key("Delete")  # the "e" under the cursor
        caller.wait_for(lambda c: "Last name: Wndlow" in c.row(4))
        caller.key("Ins")
        caller.send(b"Z")
        caller.wait_for(lambda c: "Last name: WZndlow" in c.row(4))
        caller.key("Backspace")  # the "Z" before the cursor
        caller.wait_for(lambda c: "Last name: Wndlow" in c.row(4))
        caller.key("End")
        caller.send(b"s")
        caller.wait_for(lambda c: "Last name: Wndlows" in c.row(4))
        self.page_through_the_application(caller)
        caller.send(b"\x03")
        self.assertEqual(self.exit_code(process), 255)

    def test_a_one_line_scroll_uses_the_clients_scrolling_margins(self):
        self.write("QUORVIX.CNF", "".join("Conference %d\r\n" % n for n in range(1, 100)))
        process, client, caller = self.socket_door(model=CTermCaller)
        self.answer_offers(caller)
        caller.menu()
        caller.send(b"d")
        caller.wait_for(lambda c: c.row(24).startswith("║Conference 23"))
        time.sleep(0.3)
        before = len(caller.data)
        caller.key("Down")
        caller.wait_for(lambda c: c.row(24).startswith("║Conference 24"))
        time.sleep(0.3)
        scroll = bytes(caller.data[before:])
        self.assertTrue(caller.row(2).startswith("║Conference 2 "), caller.row(2))
        self.assertEqual(caller.row(25)[79], "╝")
        self.assertIn(b"\x1b[S", scroll)
        self.assertLess(len(scroll), 80, scroll)
        caller.send(b"\x1b")
        caller.wait_for(MENU_LAST_ROW)
        caller.send(b"h")
        caller.wait_for("<PgDn> next screen")
        caller.key("PgDn")
        caller.wait_for(lambda c: "<PgUp>" in "".join(c.rows()))
        self.assertTrue(re.search(rb"\x1b\[\d+b", bytes(caller.data)), "runs of one glyph repeated (REP)")
        caller.send(b"\x03")
        self.assertEqual(self.exit_code(process), 255)

    def test_a_cterm_callers_esc_and_a_letter_in_one_packet_are_two_keys(self):
        """CTerm keeps Alt for its own commands, so ESC before a letter is the caller's Esc typed quickly
        before the letter (or both in one packet), never Alt with the letter."""
        self.write("QUORVIX.CNF", "".join("Conference %d\r\n" % n for n in range(1, 30)))
        process, client, caller = self.socket_door(model=CTermCaller)
        self.answer_offers(caller)
        caller.menu()
        caller.send(b"a")
        caller.wait_for("<PgDn> next screen")
        caller.send(b"\x1bd")  # out of the topic and into the conference list at once
        caller.wait_for(lambda c: c.row(2).startswith("║Conference 1 "))
        caller.send(b"\x03")
        self.assertEqual(self.exit_code(process), 255)

    def test_a_client_that_answers_nothing_gets_80_by_25_and_no_corner(self):
        process, client, caller = self.socket_door()
        self.answer_offers(caller)
        caller.menu()
        self.assertEqual(caller.row(25)[78], "═", "the frame's bottom row is drawn up to the corner")
        self.assertEqual(caller.row(25)[79], " ", "the bottom right cell never written")
        self.assertEqual(caller.row(1)[0], "╔", "nothing scrolled")
        data = bytes(caller.data)
        for sequence in (b"\x1b[?7l", b"\x1b[0$~", b"\x1b[S", b"\x1b[T", b"\x1b[1;24r"):
            self.assertNotIn(sequence, data)
        caller.send(b"\x03")
        self.assertEqual(self.exit_code(process), 255)

    def test_keys_typed_before_the_answers_are_kept_in_order(self):
        process, client, caller = self.socket_door(model=CTermCaller)
        self.answer_offers(caller)
        caller.send(b" j")  # past the opening screen and into the application, ahead of every answer
        caller.wait_for("Are you ready to continue with the application")
        caller.send(b"\x03")
        self.assertEqual(self.exit_code(process), 255)

    def test_a_24_row_client_that_is_not_cterm_gets_the_notice_and_the_closing_words_in_its_rows(self):
        # Three minutes at 60 times: the time is up after 3 s.
        process, client, caller = self.socket_door(
            model=lambda r, w, telnet: CTermCaller(r, w, telnet, answers=False), scale=60, minutes=3)
        self.answer_offers(caller)
        caller.wait_for("Quorvix needs a screen of at least 80 x 25 (yours is 80 x 24).")
        self.assertEqual(caller.screen.lines, 24)
        self.assertNotIn(b"\x1b[0$~", caller.sent, "only CTerm is asked to hide its status row")
        caller.wait_for(CLOSING)
        self.assertEqual(self.exit_code(process), 0)
        self.assertIn(CLOSING, "".join(caller.rows()))

    def test_the_window_size_follows_the_client(self):
        process, client, caller = self.socket_door(model=lambda r, w, telnet: CTermCaller(r, w, telnet,
                                                                                          answers=False))
        self.answer_offers(caller)
        caller.wait_for("yours is 80 x 24")
        with caller._lock:
            caller.screen.resize(25, 80)
        caller.tell_size()
        caller.wait_for("Press any key to continue . . .")
        caller.send(b" ")
        caller.wait_for(MENU_LAST_ROW)
        with caller._lock:
            caller.screen.resize(26, 132)
        caller.tell_size()
        caller.wait_for(lambda c: c.cell(20, 8).data == "A")
        caller.send(b"x")
        caller.wait_for(CLOSING)
        caller.send(b" ")
        self.assertEqual(self.exit_code(process), 0)

    def test_a_device_file_of_999_by_999_is_capped(self):
        self.write("BBSDEV.DRP", "999 24\r\n")
        process, client, caller = self.socket_door(model=CTermCaller)
        self.answer_offers(caller)
        caller.wait_for(lambda c: b"(yours is 255 x 24)" in c.data)
        self.assertEqual(caller.screen.lines, 24, "the device file's size stands: no status row hidden")
        caller.send(b"\x03")
        self.assertEqual(self.exit_code(process), 255)


class StandardIoDoorTest(DoorTest):
    def test_caller_on_a_terminal_gets_raw_keys_and_the_terminal_back(self):
        process, caller, slave, before = self.pty_door()
        caller.wait_for("Press any key to continue . . .")
        self.assertEqual(caller.row(14)[16:18], "╔═")
        caller.send(b"\r")
        caller.wait_for(MENU_LAST_ROW)
        caller.send(b"\x1b[A")  # Up wraps round to X
        caller.wait_for(lambda c: c.cell(20, 18).bg == "white")
        caller.send(b"\n")  # Enter as LF
        caller.wait_for(CLOSING)
        self.assertEqual(self.exit_code(process), 0)
        self.assertEqual(termios.tcgetattr(slave), before, "the terminal's modes were given back")
        os.close(slave)

    def test_time_left_is_kept_with_a_notice_a_minute_before_the_end(self):
        # 120 s at 10 times: the notice after 6 s, the end after 12 s, time enough between the two for a
        # key and its frame on a loaded machine.
        process, caller, slave, before = self.pty_door(scale=10, seconds=120)
        self.addCleanup(os.close, slave)
        self.time_left_notice_then_end(process, caller)

    def test_screen_smaller_than_80_by_25_gets_the_notice_and_only_ctrl_c(self):
        self.write("BBSDEV.DRP", "COLUMNS 80\r\nROWS 24\r\n")
        process, caller, slave, before = self.pty_door()
        self.addCleanup(os.close, slave)
        caller.wait_for("Quorvix needs a screen of at least 80 x 25 (yours is 80 x 24).")
        caller.send(b" x")
        time.sleep(0.3)
        self.assertIsNone(process.poll(), "keys are thrown away while the notice shows")
        caller.send(b"\x03")
        self.assertEqual(self.exit_code(process), 255)

    def test_carrier_loss_on_standard_io(self):
        for how in ("input closed", "SIGHUP"):
            with self.subTest(how):
                path = self.write("DOOR.SYS", door_sys())
                process, from_caller, caller = self.pipe_door(
                    lambda stdin, stdout: self.launch(["--door", path], stdin=stdin, stdout=stdout))
                caller.menu()
                if how == "SIGHUP":
                    process.send_signal(signal.SIGHUP)
                else:
                    os.close(from_caller)
                self.assertEqual(self.exit_code(process), CARRIER_LOST)
                if how == "SIGHUP":
                    os.close(from_caller)
                self.assertEqual(process.stderr.read(), b"")


class BadDropFileTest(DoorTest):
    def test_unusable_drop_files_end_with_one_line_and_nothing_sent(self):
        cases = [
            ("missing", None, "cannot read "),
            ("no number", door32_sys(7).replace("\r\n50\r\n1\r\n", "\r\nlots\r\n1\r\n"), "line 9"),
            ("a handle that is not open", door32_sys(200), "socket handle 200 (line 2) is not an open socket"),
            ("a serial port", door32_sys(3, comm_type=1), "comm type 1 (a serial port) is not supported"),
        ]
        for name, text, words in cases:
            with self.subTest(name):
                path = os.path.join(self.folder, "DOOR32.SYS")
                if text is None:
                    if os.path.exists(path):
                        os.remove(path)
                else:
                    self.write("DOOR32.SYS", text)
                self.refused(self.launch(["--door", path], stdout=subprocess.PIPE), words)

    def test_door_needs_its_drop_file(self):
        self.refused(self.launch(["--door"], stdout=subprocess.PIPE), "--door needs the path of the drop file")


class RealTelnetClientTest(DoorTest):
    """inetutils' telnet under luit, which turns the CP437 bytes into the UTF-8 of tmux's pane."""

    def setUp(self):
        super().setUp()
        for tool in ("tmux", "telnet", "luit"):
            if shutil.which(tool) is None:
                self.skipTest("%s is not installed" % tool)
        # x11-utils' older luit has no code page 437 and shows ISO 8859-1 instead, without failing.
        probe = subprocess.run(["luit", "-encoding", "CP437", "true"], stdin=subprocess.DEVNULL,
                               capture_output=True)
        if b"couldn't find charset data" in probe.stderr + probe.stdout:
            self.skipTest("this luit has no code page 437 (Debian's luit package has it)")

    def test_the_door_through_telnet_and_luit(self):
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.bind(("127.0.0.1", 0))
        listener.listen(1)
        self.addCleanup(listener.close)
        port = listener.getsockname()[1]
        term = Terminal(args=["-encoding", "CP437", "telnet", "127.0.0.1", str(port)],
                        binary=shutil.which("luit"))
        self.addCleanup(term.close)
        listener.settimeout(DEFAULT_TIMEOUT)
        board_end, _ = listener.accept()
        handle = board_end.fileno()
        path = self.write("DOOR32.SYS", door32_sys(handle, name="Wren Ashdown"))
        process = self.launch(["--door", path], pass_fds=(handle,))
        board_end.close()
        term.wait_for("Press any key to continue . . .")
        self.assertEqual(term.text_at(17, 14, 2), "╔═")
        term.send_keys("Enter")
        term.wait_for(MENU_LAST_ROW)
        term.type("j")
        term.wait_for("Are you ready to continue with the application")
        term.type("y")
        term.wait_for(lambda t: "Last name: Ashdown" in t.row(4))
        term.send_keys("End", "BSpace", "BSpace")  # Backspace as the client sends it, DEL or BS
        term.wait_for(lambda t: "Last name: Ashdo " in t.row(4))
        term.send_keys("Escape")
        term.wait_for(MENU_LAST_ROW)
        term.type("x")
        term.wait_for(CLOSING)
        self.assertEqual(self.exit_code(process), 0)
        term.wait_for("Connection closed by foreign host.")


if __name__ == "__main__":
    unittest.main()
