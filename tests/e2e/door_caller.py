"""The caller's side of the door's terminal tests, whichever board starts the program (test_door,
test_boards, test_windows_door): the drop files, a code page 437 ANSI client on a pyte screen (SyncTERM's
CTerm among them), and a test case with the steps a caller takes and what it must see on the way."""

import os
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from harness import DEFAULT_TIMEOUT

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

class DoorTestCase(unittest.TestCase):
    """A scratch folder the program runs in, and the caller's steps. The subclass starts the program."""

    folder_prefix = "quorvix-door-"

    def setUp(self):
        if pyte is None:
            self.skipTest("pyte (Debian package python3-pyte) is not installed")
        self.folder = tempfile.mkdtemp(prefix=self.folder_prefix)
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

    def stop(self, process):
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

    def pipe_door(self, start):
        """A caller on standard I/O through a pair of pipes; start(stdin, stdout) starts the program."""
        to_program, from_caller = os.pipe()
        from_program, to_caller = os.pipe()
        process = start(to_program, to_caller)
        os.close(to_program)
        os.close(to_caller)
        self.addCleanup(os.close, from_program)
        return process, from_caller, Caller(from_program, from_caller, telnet=False)

    def answer_offers(self, caller):
        caller.send(bytes([IAC, DO, ECHO, IAC, DO, SGA, IAC, DO, BINARY, IAC, WILL, SGA, IAC, WILL, BINARY]))

    def take_offers(self, caller, timeout=DEFAULT_TIMEOUT):
        """The door's telnet offers, checked, then answered."""
        caller.wait_for(lambda c: len(c.commands) >= 5, timeout=timeout)
        self.assertEqual(caller.commands[:5],
                         [(WILL, ECHO), (WILL, SGA), (WILL, BINARY), (DO, SGA), (DO, BINARY)])
        self.answer_offers(caller)

    def opening_to_menu(self, caller):
        """The opening screen in code page 437, then Enter (as CR LF) to the menu, its bar on the first item."""
        caller.wait_for("Press any key to continue . . .")
        self.assertEqual(caller.row(14)[16:18], "╔═", "the box glyphs arrive as CP437 bytes")
        caller.send(b"\r\n")  # Enter as CR LF is one key
        caller.wait_for(MENU_LAST_ROW)
        self.assertTrue(caller.cursor_hidden())
        bar = caller.cell(20, 8)
        self.assertEqual((bar.data, bar.fg, bar.bg), ("A", "black", "white"))

    def leave_by_the_menu(self, process, caller):
        """X on the menu: the closing words, and the run ends with 0."""
        caller.send(b"x")
        caller.wait_for(CLOSING)
        self.assertEqual(self.exit_code(process), 0)

    def leave_the_call_by_the_menu(self, process, caller):
        """X on the menu ends the run and the telnet call; no telnet command after the offers but the one
        asking for the window's size, no UTF-8, every line end CR LF. Gives all the caller was sent."""
        self.leave_by_the_menu(process, caller)
        caller.wait_closed()
        self.assertEqual(caller.commands[5:], [(DO, NAWS)], "the answers to our offers needed no answer")
        data = bytes(caller.data)
        self.assertNotIn(b"\xe2\x95", data, "no UTF-8")
        self.assertEqual(data.count(b"\n"), data.count(b"\r\n"), "every line end is CR LF")
        return data

    def status_row_hidden(self, caller):
        """A 24-row SyncTERM window at the opening screen: its status row hidden for the 25th row, and its
        Backspace sending DEL."""
        caller.wait_for("Press any key to continue . . .")
        self.assertEqual(caller.screen.lines, 25, "the status row hidden")
        self.assertIn(b"\x1b[0$~", caller.sent)
        self.assertFalse(caller.backspace_sends_bs, "DECBKM reset: Backspace sends DEL")

    def key_ends_the_closing_pause(self, process, caller):
        """On the closing screen a key ends the run, whose last bytes set SyncTERM back as it was."""
        caller.send(b" ")
        self.assertEqual(self.exit_code(process), 0)
        caller.wait_closed()
        data = bytes(caller.data)
        tail = data[data.rindex(CLOSING.encode()):]
        for undo in (b"\x1b[?7h", b"\x1b[?67h", b"\x1b[1$~"):
            self.assertIn(undo, tail, "the client set back as the door found it")

    def open_the_application(self, caller):
        caller.send(b"j")
        caller.wait_for("Are you ready to continue with the application")
        caller.send(b"y")
        caller.wait_for("Last name:")

    def page_through_the_application(self, caller):
        for _ in range(3):
            page = caller.rows()
            caller.key("PgDn")
            caller.wait_for(lambda c: c.rows() != page)

    def time_left_notice_then_end(self, process, caller):
        """The notice a minute before the end goes with the next key, and at the end the run ends."""
        caller.menu()
        menu = caller.rows()
        caller.wait_for("One minute of your time is left.", timeout=10)
        caller.send(b"\x1b[D")  # Left changes nothing on the menu, and takes the notice away
        caller.wait_for(lambda c: c.rows() == menu)
        caller.wait_for(CLOSING, timeout=10)
        self.assertEqual(self.exit_code(process), 0)

    def hang_up_on_the_menu(self, process, client, caller):
        """The caller hangs up: the run ends at once as a lost carrier, and says nothing."""
        caller.menu()
        client.shutdown(socket.SHUT_RDWR)
        self.assertEqual(self.exit_code(process), CARRIER_LOST)
        self.assertEqual(process.stderr.read(), b"")

    def refused(self, process, words, timeout=DEFAULT_TIMEOUT):
        """The run refused at once: exit code 1, nothing sent, one line on stderr that says words."""
        self.assertEqual(self.exit_code(process, timeout), 1)
        self.assertEqual(process.stdout.read(), b"")
        errors = process.stderr.read().decode()
        self.assertRegex(errors, r"^quorvix: [^\n]*\n$")
        self.assertIn(words, errors)
