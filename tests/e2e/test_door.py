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
import sys
import tempfile
import termios
import threading
import time
import unittest

from harness import DEFAULT_TIMEOUT, Terminal, binary_path

try:
    import pyte
except ImportError:
    # Debian's python3-pyte installs it for the system's Python 3; a Python of one's own of the same
    # version (pyenv) reads it from there too.
    if os.path.isdir("/usr/lib/python3/dist-packages"):
        sys.path.append("/usr/lib/python3/dist-packages")
    try:
        import pyte
    except ImportError:
        pyte = None

IAC, DONT, DO, WONT, WILL, SB, SE, NOP, IP = 255, 254, 253, 252, 251, 250, 240, 241, 244
BINARY, ECHO, SGA, TERMINAL_TYPE, NAWS = 0, 1, 3, 24, 31
CARRIER_LOST = 129
MENU_LAST_ROW = "X.......Exit this program"
CLOSING = "Thank you for considering Quorvix!"


def loopback_call():
    """A caller connected to the board over loopback: the caller's socket and the board's end of it."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    client = socket.create_connection(listener.getsockname())
    board_end, _ = listener.accept()
    listener.close()
    return client, board_end


def door32_sys(handle, name="Tobias R. Wendlow", minutes=50, emulation=1, comm_type=2):
    lines = [comm_type, handle, 38400, "Lantern Hollow BBS", 42, name, "tobyw", 50, minutes, emulation, 3]
    return "".join("%s\r\n" % line for line in lines)


def door_sys(name="Edda Marchetti-Lowe", seconds=2700, graphics="GR"):
    lines = ["COM1:", 38400, 8, 3, 19200, "Y", "Y", "Y", "Y", name, "Port Alder, WA", "360 555-0142",
             "360 555-0187", "NOTREAL", 50, 112, "03/14/24", seconds, seconds // 60, graphics, 24]
    return "".join("%s\r\n" % line for line in lines)


class Caller:
    """The caller's client: every byte the program sends, the telnet commands among them told apart,
    and a pyte screen of what a CP437 ANSI client shows."""

    def __init__(self, read_fd, write_fd, telnet, rows=25):
        self.read_fd, self.write_fd, self.telnet = read_fd, write_fd, telnet
        self.screen = self.make_screen(80, rows)
        self.stream = pyte.Stream(self.screen)
        self.data = bytearray()  # what reached the screen, telnet commands taken out
        self.commands = []  # (verb, option) and (command,) as they came
        self.closed = False
        self._pending = bytearray()
        self._lock = threading.Lock()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        while True:
            try:
                chunk = os.read(self.read_fd, 65536)
            except OSError:
                chunk = b""
            with self._lock:
                if not chunk:
                    self.closed = True
                    return
                self._take(chunk)

    def _take(self, chunk):
        self._pending += chunk
        data = bytearray()
        i = 0
        buffer = self._pending
        while i < len(buffer):
            byte = buffer[i]
            if not self.telnet or byte != IAC:
                data.append(byte)
                i += 1
                continue
            if i + 1 >= len(buffer):
                break
            command = buffer[i + 1]
            if command == IAC:
                data.append(IAC)
                i += 2
            elif command in (WILL, WONT, DO, DONT):
                if i + 2 >= len(buffer):
                    break
                self.commands.append((command, buffer[i + 2]))
                self.negotiate(command, buffer[i + 2])
                i += 3
            else:
                self.commands.append((command,))
                i += 2
        self._pending = buffer[i:]
        self.data += data
        self.show(bytes(data))

    def make_screen(self, columns, rows):
        return pyte.Screen(columns, rows)

    def negotiate(self, verb, option):
        """A client that answers nothing."""

    def show(self, data):
        self.stream.feed(data.decode("cp437"))

    def send(self, data):
        os.write(self.write_fd, data)

    def rows(self):
        with self._lock:
            return list(self.screen.display)

    def row(self, row):
        return self.rows()[row - 1]

    def cell(self, column, row):
        with self._lock:
            return self.screen.buffer[row - 1][column - 1]

    def cursor_hidden(self):
        with self._lock:
            return self.screen.cursor.hidden

    def wait_for(self, what, timeout=DEFAULT_TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            rows = self.rows()
            if (what in "\n".join(rows)) if isinstance(what, str) else what(self):
                return rows
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for %r; the caller sees:\n%s" %
                                     (what, "\n".join("%2d|%s|" % (n + 1, r) for n, r in enumerate(rows))))
            time.sleep(0.02)

    def wait_closed(self, timeout=DEFAULT_TIMEOUT):
        deadline = time.monotonic() + timeout
        while not self.closed:
            if time.monotonic() > deadline:
                raise AssertionError("the connection stayed open")
            time.sleep(0.02)

    def menu(self):
        self.wait_for("Press any key to continue . . .")
        self.send(b" ")
        self.wait_for(MENU_LAST_ROW)


class CTermScreen(pyte.Screen if pyte else object):
    """CTerm's screen: writing the last column moves on at once, so that writing the bottom right cell
    scrolls; with its auto margins off the cursor stays on the last column."""

    last = " "

    def draw(self, data):
        for char in data:
            super().draw(char)
            self.last = char
            if self.cursor.x == self.columns:
                if pyte.modes.DECAWM in self.mode:
                    self.carriage_return()
                    self.linefeed()
                else:
                    self.cursor.x = self.columns - 1


# A control sequence, or the start of one cut off by the end of a read.
SEQUENCE = re.compile(rb"\x1b\[([0-9;?=<>]*)([ -/]*)([@-~])|\x1b\[?[0-9;?=<>]*[ -/]*\Z")
CTERM_KEYS = {"PgDn": b"\x1b[U", "PgUp": b"\x1b[V", "Ins": b"\x1b[@", "Home": b"\x1b[H", "End": b"\x1b[K",
              "F1": b"\x1b[11~", "Down": b"\x1b[B", "Up": b"\x1b[A", "Left": b"\x1b[D", "Right": b"\x1b[C"}


class CTermCaller(Caller):
    """SyncTERM's terminal as the door meets it: its keys, its immediate wrap, its answers to NAWS, the
    cursor report, the device attributes and the backarrow mode's report, its status row (DECSSDT:
    hidden it gives one more row, and NAWS tells the new size), scroll up and down and repeat."""

    def __init__(self, read_fd, write_fd, telnet, rows=24, answers=True):
        self.status_row = rows < 25
        self.backspace_sends_bs = True  # DECBKM set, CTerm's default
        self.answers = answers
        self.naws = False
        self.sent = []  # every sequence the door sent that the model acted on itself
        self._tail = b""
        super().__init__(read_fd, write_fd, telnet, rows)

    def make_screen(self, columns, rows):
        return CTermScreen(columns, rows)

    def negotiate(self, verb, option):
        if verb == DO and option == NAWS:
            self.naws = True
            self.send(bytes([IAC, WILL, NAWS]))
            self.tell_size()

    def tell_size(self):
        if self.telnet and self.naws:
            self.send(bytes([IAC, SB, NAWS, 0, self.screen.columns, 0, self.screen.lines, IAC, SE]))

    def answer(self, data):
        if self.answers:
            self.send(data)

    def show(self, data):
        data = self._tail + data
        self._tail = b""
        at = 0
        for match in SEQUENCE.finditer(data):
            if match.group(3) is None:
                self._tail = data[match.start():]
                data = data[:match.start()]
                break
            if self.act(match, data[at:match.start()]):
                at = match.end()
        super().show(data[at:])

    def act(self, match, before):
        """Acts on a sequence pyte lacks, after the bytes before it; false to leave it to pyte."""
        parameters, intermediates, final = match.group(1), match.group(2), match.group(3)
        whole = match.group(0)
        handled = {b"6n", b"c", b"?67$p", b"0$~", b"1$~", b"?67l", b"?67h"}
        key = parameters + intermediates + final
        if key not in handled and final not in (b"S", b"T", b"b"):
            return False
        super().show(before)
        self.sent.append(whole)
        screen = self.screen
        count = int(parameters) if parameters.isdigit() else 1
        if key == b"6n":
            self.answer(b"\x1b[%d;%dR" % (screen.cursor.y + 1, screen.cursor.x + 1))
        elif key == b"c":
            self.answer(b"\x1b[=67;84;101;114;109;1;332c")
        elif key == b"?67$p":
            self.answer(b"\x1b[?67;%d$y" % (1 if self.backspace_sends_bs else 2))
        elif key in (b"?67l", b"?67h"):
            self.backspace_sends_bs = key == b"?67h"
        elif key in (b"0$~", b"1$~"):
            rows = 25 if key == b"0$~" else 24
            if rows > screen.lines:
                screen.resize(rows, screen.columns)
            elif rows < screen.lines:  # the status row takes the bottom row; the rest stays in place
                screen.lines = rows
                screen.set_margins()
                screen.ensure_vbounds()
            self.tell_size()
        elif final == b"b":
            screen.draw(screen.last * count)
        else:
            cursor = screen.cursor
            x, y = cursor.x, cursor.y
            top, bottom = (screen.margins.top, screen.margins.bottom) if screen.margins else (0, screen.lines - 1)
            for _ in range(count):
                if final == b"S":
                    cursor.y = bottom
                    screen.index()
                else:
                    cursor.y = top
                    screen.reverse_index()
            cursor.x, cursor.y = x, y
        return True

    def key(self, name):
        if name == "Backspace":
            self.send(b"\x08" if self.backspace_sends_bs else b"\x7f")
        elif name == "Delete":
            self.send(b"\x7f" if self.backspace_sends_bs else b"\x1b[3~")
        else:
            self.send(CTERM_KEYS[name])


class DoorTest(unittest.TestCase):
    def setUp(self):
        if pyte is None:
            self.skipTest("pyte (Debian package python3-pyte) is not installed")
        self.folder = tempfile.mkdtemp(prefix="quorvix-door-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def write(self, name, text):
        path = os.path.join(self.folder, name)
        with open(path, "w", newline="") as f:
            f.write(text)
        return path

    def environment(self, scale=None):
        variables = dict(os.environ)
        variables.pop("QUORVIX_DOOR_TIME_SCALE", None)
        if scale:
            variables["QUORVIX_DOOR_TIME_SCALE"] = str(scale)
        return variables

    def launch(self, args, pass_fds=(), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, scale=None,
               preexec_fn=None):
        process = subprocess.Popen([binary_path()] + args, cwd=self.folder, pass_fds=pass_fds, stdin=stdin,
                                   stdout=stdout, stderr=subprocess.PIPE, env=self.environment(scale),
                                   preexec_fn=preexec_fn)
        self.addCleanup(self._stop, process)
        return process

    def _stop(self, process):
        if process.poll() is None:
            process.kill()
        process.wait()
        process.stderr.close()

    def exit_code(self, process, timeout=DEFAULT_TIMEOUT):
        try:
            return process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError("the program did not end") from None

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

    def answer_offers(self, caller):
        caller.send(bytes([IAC, DO, ECHO, IAC, DO, SGA, IAC, DO, BINARY, IAC, WILL, SGA, IAC, WILL, BINARY]))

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
        caller.wait_for(lambda c: len(c.commands) >= 5)
        self.assertEqual(caller.commands[:5],
                         [(WILL, ECHO), (WILL, SGA), (WILL, BINARY), (DO, SGA), (DO, BINARY)])
        self.answer_offers(caller)
        caller.wait_for("Press any key to continue . . .")
        self.assertEqual(caller.row(14)[16:18], "╔═", "the box glyphs arrive as CP437 bytes")
        caller.send(b"\r\n")  # Enter as CR LF is one key
        caller.wait_for(MENU_LAST_ROW)
        self.assertTrue(caller.cursor_hidden())
        bar = caller.cell(20, 8)
        self.assertEqual((bar.data, bar.fg, bar.bg), ("A", "black", "white"))
        caller.send(b"\x1b[B")  # Down
        caller.wait_for(lambda c: c.cell(20, 9).bg == "white")
        item = caller.cell(28, 10)
        self.assertEqual((item.fg, item.bold), ("brown", True), "yellow as bold brown")
        caller.send(b"x")
        caller.wait_for(CLOSING)
        self.assertEqual(self.exit_code(process), 0)
        caller.wait_closed()
        self.assertEqual(caller.commands[5:], [(DO, NAWS)], "the answers to our offers needed no answer")
        data = bytes(caller.data)
        for sequence in (b"\x1b[?1049h", b"\x1b[>c", b" q", b"\x1b=", b"\x1b[?1h"):
            self.assertNotIn(sequence, data, "no alternate screen, secondary query, cursor style or keypad mode")
        self.assertNotIn(b"\xe2\x95", data, "no UTF-8")
        self.assertEqual(data.count(b"\n"), data.count(b"\r\n"), "every line end is CR LF")

    def test_telnet_commands_never_reach_the_keys_and_the_name_comes_from_the_drop_file(self):
        process, client, caller = self.socket_door(name="Isolde Ferngrove")
        self.answer_offers(caller)
        caller.menu()
        caller.send(b"j")
        caller.wait_for("Are you ready to continue with the application")
        caller.send(b"y")
        caller.wait_for("Last name:")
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
        caller.menu()
        client.shutdown(socket.SHUT_RDWR)
        self.assertEqual(self.exit_code(process), CARRIER_LOST)
        self.assertEqual(process.stderr.read(), b"")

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
        caller.wait_for("Press any key to continue . . .")
        self.assertEqual(caller.screen.lines, 25, "the status row hidden")
        self.assertIn(b"\x1b[0$~", caller.sent)
        self.assertFalse(caller.backspace_sends_bs, "DECBKM reset: Backspace sends DEL")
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
        caller.send(b" ")  # a key ends the pause
        self.assertEqual(self.exit_code(process), 0)
        caller.wait_closed()
        self.assertIn(CLOSING, caller.row(1))
        data = bytes(caller.data)
        tail = data[data.rindex(CLOSING.encode()):]
        for undo in (b"\x1b[?7h", b"\x1b[?67h", b"\x1b[1$~"):
            self.assertIn(undo, tail, "the client set back as the door found it")
        self.assertTrue(caller.backspace_sends_bs)

    def test_syncterms_keys_edit_the_field(self):
        process, client, caller = self.socket_door(model=CTermCaller, name="Tobias Wendlow")
        self.answer_offers(caller)
        caller.menu()
        caller.send(b"j")
        caller.wait_for("Are you ready to continue with the application")
        caller.send(b"y")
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
        for _ in range(3):
            page = caller.rows()
            caller.key("PgDn")
            caller.wait_for(lambda c: c.rows() != page)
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
        caller.menu()
        menu = caller.rows()
        caller.wait_for("One minute of your time is left.", timeout=10)
        caller.send(b"\x1b[D")  # Left changes nothing on the menu, and takes the notice away
        caller.wait_for(lambda c: c.rows() == menu)
        caller.wait_for(CLOSING, timeout=10)
        self.assertEqual(self.exit_code(process), 0)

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

    def pipe_door(self):
        path = self.write("DOOR.SYS", door_sys())
        to_program, from_caller = os.pipe()
        from_program, to_caller = os.pipe()
        process = self.launch(["--door", path], stdin=to_program, stdout=to_caller)
        os.close(to_program)
        os.close(to_caller)
        self.addCleanup(os.close, from_program)
        return process, from_caller, Caller(from_program, from_caller, telnet=False)

    def test_carrier_loss_on_standard_io(self):
        for how in ("input closed", "SIGHUP"):
            with self.subTest(how):
                process, from_caller, caller = self.pipe_door()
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
                process = self.launch(["--door", path], stdout=subprocess.PIPE)
                self.assertEqual(self.exit_code(process), 1)
                self.assertEqual(process.stdout.read(), b"")
                process.stdout.close()
                errors = process.stderr.read().decode()
                self.assertRegex(errors, r"^quorvix: [^\n]*\n$")
                self.assertIn(words, errors)

    def test_door_needs_its_drop_file(self):
        process = self.launch(["--door"], stdout=subprocess.PIPE)
        self.assertEqual(self.exit_code(process), 1)
        self.assertEqual(process.stdout.read(), b"")
        process.stdout.close()
        self.assertIn(b"--door needs the path of the drop file", process.stderr.read())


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
