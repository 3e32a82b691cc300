"""End-to-end test harness: runs the real quorvix binary in tmux at 80 x 25 and reads the screen back.

Each Terminal is a private tmux server (its own socket) with one pane running the binary, 80 x 25 unless
the test asks for another size.
The pane stays after the program ends, so its last words can be read, and the exit code and the
terminal settings before and after the run are recorded by a small wrapper script.

How to write a test (python3 stdlib only; run with ctest, or by hand as
``QUORVIX_BINARY=build/quorvix python3 -m unittest -v test_mine`` from this folder). A binary built for
another machine runs through QUORVIX_EMULATOR, a command and its arguments split at spaces (ctest sets it
to a cross build's emulator, e.g. ``qemu-aarch64-static``):

    import unittest
    from harness import Terminal, TerminalTest

    class MenuTest(TerminalTest):
        def test_exit_from_the_menu(self):
            term = self.start()                      # QUORVIX_BINARY in a fresh temporary folder
            term.wait_for("Press any key to continue . . .")
            term.send_keys("Enter")                  # tmux key names: Up, Down, PgDn, F1, C-c, Escape ...
            term.wait_for(lambda t: t.cell(20, 8).bg == 248)  # the bar: light grey (xterm 248)
            term.type("x")                           # literal text
            self.assertEqual(term.exit_code(), 0)
            term.wait_for("Thank you for considering Quorvix!")

        def test_with_files(self):
            term = self.start(files={"QUORVIX.CNF": b"line 1\\r\\n"}, env={"NO_COLOR": "1"})
            ...
            self.assertEqual(term.exit_code(), 0)
            self.assertEqual(*term.tty_settings())  # the terminal was given back as it was

start() takes args (command-line arguments), files (name -> bytes or str, written into the
folder the program runs in), env (extra variables), term (TERM, default xterm-256color), lang
(LANG, default C.UTF-8), size (the pane's (width, height)), output (a file that gets every byte the
program writes, from its first) and tmux_config (lines added to tmux's configuration). In a pane larger
than 80 x 25 the program centres its screen: screen_origin(width, height) gives the offsets, and
settle()/press() compare the recorded screen there. Screen reading is 1-based like the program's own coordinates:
row(n), text_at(column, row, count), cell(column, row) (character and colours: fg and bg are
xterm colour numbers 0-255, None for the terminal's default), cursor() -> (column, row) and
cursor_visible(). wait_for(text or predicate) polls the pane until the screen shows it and fails the
test with the screen printed otherwise: never sleep for a fixed time. Also: send_bytes(raw) for the
sequences of other terminals, resize(width, height), pid() of the program (to send it signals),
output_bytes() and wait_for_output(bytes) with output=,
exit_code(), tty_settings() -> (stty -a before, after), and run_plain() to run the binary without a
terminal. Terminals are cleaned up after every test, also when it fails.

Keys that must change nothing. wait_for() cannot tell "the key was read and changed nothing" from "the
key has not been read yet": the old screen passes either way. A terminal started with settle=True
records every screen the program shows (it appends each one to the file named by QUORVIX_DUMP_FRAMES,
and it shows the screen whenever it is about to wait for a key), and press(key) sends one key, waits for
the next recorded screen and then for the terminal to show it; it returns what the terminal then shows
as a Screen (rows, row(n), text_at, cell, cells, dump()). So the checks after press() see the key's
outcome:

    term = self.start(settle=True)                   # returns once the opening screen is on display
    term.press("Enter")
    screen = term.press("Left")                      # ignored by the menu ...
    self.assertEqual(screen.cell(20, 8).bg, 248)     # ... so the bar is still on item A

The screen shown counts as the recorded one when its printable ASCII characters are the same, each
attribute of the recorded screen is drawn in a single look (so a bar that moved, with its characters left
as they were, is told apart), and the cursor is where the recorded screen has it. press() takes a tmux
key name or one literal character; press_bytes(data) sends raw bytes the same way. Keys the program never
reads as a key (a sequence the decoder throws away) and keys that end the program draw no next screen:
send those with send_bytes(), type() or send_keys(), and let the next press() or exit_code() check them.
settle() waits for the last recorded screen to be on display without sending anything. press() stops at
the first screen after its key, so a key sent before it without waiting may make it stop too early: in a
settled run, send the keys whose outcome matters with press().
"""

import atexit
import dataclasses
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
import uuid

WIDTH = 80
HEIGHT = 25
# How long a wait for the program may take before the test fails. Through an emulator a start alone can
# take many seconds while the rest of the suite runs beside it (Wine took 14 s to start a unit test at full
# parallel), so there the waits are longer; a test that passes returns as soon as it sees what it waits for.
DEFAULT_TIMEOUT = 60.0 if os.environ.get("QUORVIX_EMULATOR") else 10.0
POLL_INTERVAL = 0.02
SETTLE_POLL_INTERVAL = 0.002
FRAME_BYTES = WIDTH * HEIGHT * 2 + 4  # each cell's character and attribute, then the cursor's column, row and shape
CURSOR_HIDDEN = 0x20  # the bit of the cursor shape's first scan line that hides it

WRAPPER = """#!/bin/sh
# Records the terminal settings around the run and the exit code once it ends.
stty -a > "$STATE_DIR/stty.before" 2>&1
# Ctrl-C and Ctrl-\ reach the whole foreground group; the wrapper must outlive them. A trap (unlike an
# ignored signal) is not inherited, so the program starts with the usual dispositions.
trap : INT QUIT
"$@"
code=$?
stty -a > "$STATE_DIR/stty.after" 2>&1
echo $code > "$STATE_DIR/rc.tmp" && mv "$STATE_DIR/rc.tmp" "$STATE_DIR/rc"
# Keep the pane alive so that its screen stays as the program left it.
exec sleep 86400
"""

TMUX_CONFIG = """set -g remain-on-exit on
set -g status off
set -g default-size 80x25
"""


def tmux_available():
    return shutil.which("tmux") is not None


def emulator():
    """The command words that run the binary under QUORVIX_EMULATOR; empty for a native binary. CMake's
    `cmake -E env VAR=... program` stays as the program's parent, so that the terminal's Ctrl-C (SIGINT to
    the whole foreground group) ends it with 130 even where the program takes Ctrl-C as its break key, as
    Wine's programs do: plain env sets the same variables and becomes the program."""
    words = os.environ.get("QUORVIX_EMULATOR", "").split()
    if len(words) > 3 and os.path.basename(words[0]) == "cmake" and words[1:3] == ["-E", "env"]:
        return ["env"] + words[3:]
    return words


_launchers = {}


def binary_path():
    """The program to start: QUORVIX_BINARY, or under an emulator a script that runs it there, so that
    the tests that start it themselves (from a shell, a launcher, a socket's board) need no change."""
    path = os.environ.get("QUORVIX_BINARY")
    if not path:
        raise unittest.SkipTest("QUORVIX_BINARY is not set")
    return launcher(path)


def launcher(path):
    """A program to start as it stands, or under QUORVIX_EMULATOR a script that runs it there."""
    path = os.path.abspath(path)
    if not emulator():
        return path
    if path not in _launchers:
        folder = tempfile.mkdtemp(prefix="quorvix-emulated-")
        atexit.register(shutil.rmtree, folder, True)
        script = os.path.join(folder, os.path.basename(path))
        with open(script, "w") as f:
            f.write("#!/bin/sh\nexec %s \"$@\"\n" % " ".join(_quote(word) for word in emulator() + [path]))
        os.chmod(script, 0o755)
        _launchers[path] = script
    return _launchers[path]


def runs_binary(process, binary):
    """Whether the process runs the binary: as its executable, or under the emulator, which the launcher
    from binary_path() becomes, with the binary as its argument after the emulator's own."""
    real = next((path for path, launcher in _launchers.items() if launcher == binary), binary)
    try:
        if os.path.realpath("/proc/%s/exe" % process) == os.path.realpath(real):
            return True
        if not emulator():
            return False
        with open("/proc/%s/cmdline" % process, "rb") as f:
            words = os.fsdecode(f.read()).split("\0")
    except OSError:
        return False
    at = len(emulator())
    return len(words) > at and os.path.realpath(words[at]) == os.path.realpath(real)


@dataclasses.dataclass
class Cell:
    char: str = " "
    fg: object = None  # xterm colour number 0-255, ("rgb", r, g, b), or None for the default
    bg: object = None
    bold: bool = False
    dim: bool = False
    italic: bool = False
    underline: bool = False
    blink: bool = False
    reverse: bool = False
    hidden: bool = False
    line_drawing: bool = False  # drawn from the terminal's line-drawing set (char is its Unicode look)


def _apply_sgr(state, parameters):
    """Changes state (a Cell used as the current attributes) by one SGR parameter list."""
    values = [p.split(":")[0] for p in parameters.split(";")] if parameters else ["0"]
    i = 0
    while i < len(values):
        code = int(values[i]) if values[i].isdigit() else 0
        i += 1
        if code == 0:
            fresh = Cell()
            for field in dataclasses.fields(Cell):
                if field.name not in ("char", "line_drawing"):
                    setattr(state, field.name, getattr(fresh, field.name))
        elif code in (1, 2, 3, 4, 5, 7, 8):
            setattr(state, {1: "bold", 2: "dim", 3: "italic", 4: "underline", 5: "blink", 7: "reverse",
                            8: "hidden"}[code], True)
        elif code == 22:
            state.bold = state.dim = False
        elif code in (23, 24, 25, 27, 28):
            setattr(state, {23: "italic", 24: "underline", 25: "blink", 27: "reverse", 28: "hidden"}[code],
                    False)
        elif 30 <= code <= 37:
            state.fg = code - 30
        elif 40 <= code <= 47:
            state.bg = code - 40
        elif 90 <= code <= 97:
            state.fg = code - 90 + 8
        elif 100 <= code <= 107:
            state.bg = code - 100 + 8
        elif code == 39:
            state.fg = None
        elif code == 49:
            state.bg = None
        elif code in (38, 48):
            colour = None
            if i < len(values) and values[i] == "5" and i + 1 < len(values):
                colour = int(values[i + 1])
                i += 2
            elif i < len(values) and values[i] == "2" and i + 3 < len(values):
                colour = ("rgb", int(values[i + 1]), int(values[i + 2]), int(values[i + 3]))
                i += 4
            setattr(state, "fg" if code == 38 else "bg", colour)


_ESCAPE = re.compile(r"\x1b\[([0-9;:]*)m|\x1b[^\[]|\x1b\[[0-9;:?]*[A-Za-z]|[\x0e\x0f]")

# The line-drawing set of VT100 terminals, as tmux marks it in captures (between SO and SI).
LINE_DRAWING = dict(zip("`afghjklmnopqrstuvwxyz{|}~0", "◆▒°±░┘┐┌└┼⎺⎻─⎼⎽├┤┴┬│≤≥π≠£·█"))


# Every field of a Cell but its character, in their order (a screen is read often: Cell(...) is quicker
# than dataclasses.replace).
_ATTRIBUTE_FIELDS = [field.name for field in dataclasses.fields(Cell)][1:]


def parse_cells(captured, width=WIDTH, height=HEIGHT):
    """The rows of cells of a `capture-pane -e` text of a pane of width x height; attributes carry on from
    line to line as tmux writes them."""
    state = Cell()
    rows = []
    for line in captured.split("\n")[:height]:
        cells = []
        position = 0

        def add(text):
            attributes = [getattr(state, name) for name in _ATTRIBUTE_FIELDS]
            for char in text:
                if state.line_drawing:
                    char = LINE_DRAWING.get(char, char)
                cells.append(Cell(char, *attributes))

        for match in _ESCAPE.finditer(line):
            add(line[position:match.start()])
            token = match.group(0)
            if token in ("\x0e", "\x0f"):
                state.line_drawing = token == "\x0e"
            elif token.endswith("m") and match.group(1) is not None:
                _apply_sgr(state, match.group(1))
            position = match.end()
        add(line[position:])
        while len(cells) < width:
            cells.append(Cell())
        rows.append(cells[:width])
    while len(rows) < height:
        rows.append([Cell() for _ in range(width)])
    return rows


class Screen:
    """What the terminal showed at one moment, read like a Terminal's screen (1-based)."""

    def __init__(self, cells):
        self.cells = cells
        self.rows = ["".join(cell.char for cell in row) for row in cells]

    def row(self, row):
        return self.rows[row - 1]

    def text_at(self, column, row, count):
        return self.rows[row - 1][column - 1:column - 1 + count]

    def cell(self, column, row):
        return self.cells[row - 1][column - 1]

    def dump(self):
        return "\n".join("%2d|%s|" % (n + 1, row) for n, row in enumerate(self.rows))


def screen_origin(width, height):
    """Where the program puts the 80 x 25 screen's top left cell in a pane of width x height: (column,
    row) offsets, centred."""
    return max(0, (width - WIDTH) // 2), max(0, (height - HEIGHT) // 2)


def shows_frame(screen, cursor, frame):
    """True when the Screen and the cursor (visible, column, row) show the recorded frame, centred in the
    pane: the same printable ASCII characters (the others depend on the locale), one look for each
    attribute, and the cursor where the frame has it."""
    looks = {}
    left, top = screen_origin(len(screen.cells[0]), len(screen.cells))
    for n in range(WIDTH * HEIGHT):
        character, attribute = frame[2 * n], frame[2 * n + 1]
        cell = screen.cells[top + n // WIDTH][left + n % WIDTH]
        if 0x20 <= character < 0x7F and cell.char != chr(character):
            return False
        # The terminal keeps no foreground for blanks, and erased blanks may lose the background too.
        parts = []
        if cell.char != " " or cell.bg is not None or cell.reverse:
            parts.append(("ground", cell.bg, cell.reverse))
        if cell.char != " ":
            parts.append(("ink", cell.fg, cell.bold, cell.dim, cell.blink, cell.underline))
        for part in parts:
            if looks.setdefault((attribute, part[0]), part) != part:
                return False
    column, row, shape_start = frame[-4], frame[-3], frame[-2]
    if shape_start & CURSOR_HIDDEN:
        return not cursor[0]
    return cursor == (True, left + column, top + row)


class Terminal:
    """One run of the binary in its own tmux server."""

    def __init__(self, args=(), cwd=None, env=None, term="xterm-256color", lang="C.UTF-8", binary=None,
                 settle=False, size=(WIDTH, HEIGHT), output=None, tmux_config=""):
        self.state_dir = tempfile.mkdtemp(prefix="quorvix-e2e-")
        self.width, self.height = size
        self.output = output
        self.frames = os.path.join(self.state_dir, "frames") if settle else None
        self.cwd = cwd or self.state_dir
        self.socket = "quorvix-%d-%s" % (os.getpid(), uuid.uuid4().hex[:8])
        self.binary = binary or binary_path()
        wrapper = os.path.join(self.state_dir, "run.sh")
        with open(wrapper, "w") as f:
            f.write(WRAPPER)
        config = os.path.join(self.state_dir, "tmux.conf")
        with open(config, "w") as f:
            f.write(TMUX_CONFIG + tmux_config)
        variables = {"TERM": term, "LANG": lang, "STATE_DIR": self.state_dir}
        if self.frames:
            variables["QUORVIX_DUMP_FRAMES"] = self.frames
        variables.update(env or {})
        # The variables by which a terminal says what it is come only from the test, never from the
        # terminal the tests happen to run in.
        command = ["env", "-u", "NO_COLOR", "-u", "COLORTERM", "-u", "LC_ALL", "-u", "LC_CTYPE"]
        command += ["-u", "XTERM_VERSION", "-u", "MLTERM", "-u", "KONSOLE_VERSION"]
        command += ["%s=%s" % item for item in variables.items()]
        command += ["sh", wrapper, self.binary] + list(args)
        session = ["-f", config, "new-session", "-d", "-x", str(self.width), "-y", str(self.height), "-s", "e2e",
                   "-c", self.cwd, " ".join(_quote(part) for part in command)]
        # In the same command list, so that the server records the pane's output before it reads any.
        if output:
            session += [";", "pipe-pane", "-o", "-t", "e2e", "cat >> " + _quote(output)]
        self._tmux(*session)

    def _tmux(self, *arguments, check=True):
        result = subprocess.run(["tmux", "-L", self.socket] + list(arguments), stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True, errors="replace")
        if check and result.returncode != 0:
            raise AssertionError("tmux %s failed: %s" % (arguments[0], result.stderr.strip()))
        return result.stdout

    def close(self):
        # A sanitizer build checks for leaks as it exits; the hang-up of a server killed in that moment
        # can leave it spinning for good, so whatever of the pane's processes outlives the server a
        # while is killed.
        left = self._pane_processes()
        self._tmux("kill-server", check=False)
        deadline = time.monotonic() + 2
        while left and time.monotonic() < deadline:
            left = [p for p in left if os.path.exists("/proc/%d" % p)]
            time.sleep(0.05)
        for process in left:
            try:
                os.kill(process, signal.SIGKILL)
            except ProcessLookupError:
                pass
        shutil.rmtree(self.state_dir, ignore_errors=True)

    def _pane_processes(self):
        """The pane's process and all its descendants, while the server runs."""
        found = self._tmux("display-message", "-p", "-t", "e2e", "#{pane_pid}", check=False).strip()
        pending = [found] if found.isdigit() else []
        processes = []
        while pending:
            process = pending.pop()
            processes.append(int(process))
            pending += subprocess.run(["pgrep", "-P", process], stdout=subprocess.PIPE, text=True).stdout.split()
        return processes

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    # Keys.
    def send_keys(self, *keys):
        """tmux key names, each one key: "Up", "PgDn", "Enter", "Escape", "F1", "C-c", "M-x", "a"."""
        self._tmux("send-keys", "-t", "e2e", *keys)

    def type(self, text):
        """The characters of text, literally."""
        self._tmux("send-keys", "-t", "e2e", "-l", text)

    def send_bytes(self, data):
        """Raw bytes as if the terminal sent them (escape sequences of other terminals)."""
        self._tmux("send-keys", "-t", "e2e", "-H", *["%02x" % b for b in data])

    def press(self, key, timeout=DEFAULT_TIMEOUT):
        """Sends one key (a tmux key name or one literal character), waits until the program has shown the
        screen that follows from it and the terminal shows that screen too; returns it as a Screen."""
        count = self.frame_count()
        if len(key) == 1:
            self.type(key)
        else:
            self.send_keys(key)
        return self.settle(after=count, timeout=timeout, what="the screen after %r" % key)

    def press_bytes(self, data, timeout=DEFAULT_TIMEOUT):
        """press() for raw bytes that the program reads as one key."""
        count = self.frame_count()
        self.send_bytes(data)
        return self.settle(after=count, timeout=timeout, what="the screen after %r" % data)

    # The screens the program recorded (settle=True).
    def frame_count(self):
        if not self.frames:
            raise AssertionError("the terminal was not started with settle=True")
        return os.path.getsize(self.frames) // FRAME_BYTES if os.path.exists(self.frames) else 0

    def last_frame(self):
        with open(self.frames, "rb") as f:
            f.seek((self.frame_count() - 1) * FRAME_BYTES)
            return f.read(FRAME_BYTES)

    def settle(self, after=0, timeout=DEFAULT_TIMEOUT, what="the program's last screen"):
        """Waits until the program has recorded more than after screens and the terminal shows the last
        one; returns what it shows as a Screen."""
        deadline = time.monotonic() + timeout
        while True:
            # The file is cheap to look at and a key takes the program milliseconds: poll it closely.
            if self.frame_count() > after:
                screen = Screen(self.cells())
                if shows_frame(screen, self.cursor_state(), self.last_frame()):
                    return screen
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for %s (%d screens recorded); the terminal shows:\n%s" %
                                     (what, self.frame_count(), self.dump()))
            time.sleep(SETTLE_POLL_INTERVAL)

    # Screen.
    def screen(self):
        """The 25 rows of text, each padded to 80 characters."""
        return ["".join(cell.char for cell in row) for row in self.cells()]

    def cells(self):
        return parse_cells(self._tmux("capture-pane", "-p", "-e", "-N", "-t", "e2e"), self.width, self.height)

    def row(self, row):
        return self.screen()[row - 1]

    def text_at(self, column, row, count):
        return self.row(row)[column - 1:column - 1 + count]

    def cell(self, column, row):
        return self.cells()[row - 1][column - 1]

    def cursor(self):
        """The cursor's (column, row), 1-based."""
        x, y = self._tmux("display-message", "-p", "-t", "e2e", "#{cursor_x} #{cursor_y}").split()
        return int(x) + 1, int(y) + 1

    def cursor_visible(self):
        return self._tmux("display-message", "-p", "-t", "e2e", "#{cursor_flag}").strip() == "1"

    def cursor_state(self):
        """(visible, column, row) from one look at the pane."""
        flag, x, y = self._tmux("display-message", "-p", "-t", "e2e", "#{cursor_flag} #{cursor_x} #{cursor_y}").split()
        return flag == "1", int(x) + 1, int(y) + 1

    def resize(self, width, height):
        self._tmux("resize-window", "-t", "e2e", "-x", str(width), "-y", str(height))
        self.width, self.height = width, height

    def dump(self):
        return Screen(self.cells()).dump()

    def wait_for(self, what, timeout=DEFAULT_TIMEOUT):
        """Waits until the screen shows the text (anywhere) or the predicate, given this Terminal, is
        true; returns the screen rows. Fails with the screen shown when it does not happen in time."""
        deadline = time.monotonic() + timeout
        while True:
            rows = self.screen()
            if (what in "\n".join(rows)) if isinstance(what, str) else what(self):
                return rows
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for %r; the screen shows:\n%s" % (what, self.dump()))
            time.sleep(POLL_INTERVAL)

    # The end of the run.
    def exit_code(self, timeout=DEFAULT_TIMEOUT):
        """Waits for the program to end and returns its exit code."""
        path = os.path.join(self.state_dir, "rc")
        deadline = time.monotonic() + timeout
        while not os.path.exists(path):
            if time.monotonic() > deadline:
                raise AssertionError("the program did not end; the screen shows:\n%s" % self.dump())
            time.sleep(POLL_INTERVAL)
        with open(path) as f:
            return int(f.read().strip())

    # What the program wrote (started with output=...).
    def output_bytes(self):
        if not self.output:
            raise AssertionError("the terminal was not started with output=")
        if not os.path.exists(self.output):
            return b""
        with open(self.output, "rb") as f:
            return f.read()

    def wait_for_output(self, wanted, after=b"", timeout=DEFAULT_TIMEOUT):
        """Waits until the program has written wanted (after the last occurrence of after, when given);
        returns everything written so far."""
        deadline = time.monotonic() + timeout
        while True:
            written = self.output_bytes()
            if wanted in (written[written.rfind(after):] if after else written):
                return written
            if time.monotonic() > deadline:
                raise AssertionError("%r never written; the output ends with %r" % (wanted, written[-200:]))
            time.sleep(POLL_INTERVAL)

    def has_ended(self):
        return os.path.exists(os.path.join(self.state_dir, "rc"))

    def tty_settings(self):
        """The `stty -a` of the pane before and after the run (call after exit_code())."""
        with open(os.path.join(self.state_dir, "stty.before")) as before:
            with open(os.path.join(self.state_dir, "stty.after")) as after:
                return before.read(), after.read()

    def pid(self):
        """The process id of the program itself (not of the shells around it)."""
        for process in self._pane_processes():
            if runs_binary(str(process), self.binary):
                return process
        raise AssertionError("the program is not running")


def compile_terminfo(test, source_text):
    """A private terminfo folder with the entry compiled into it, removed after the test: pass it to the
    program as TERMINFO."""
    if shutil.which("tic") is None:
        test.skipTest("tic is not installed")
    terminfo = tempfile.mkdtemp(prefix="quorvix-terminfo-")
    test.addCleanup(shutil.rmtree, terminfo, True)
    source = os.path.join(terminfo, "entry.src")
    with open(source, "w") as f:
        f.write(source_text)
    subprocess.run(["tic", "-x", "-o", terminfo, source], check=True, stderr=subprocess.DEVNULL)
    return terminfo


def _quote(text):
    return "'" + text.replace("'", "'\\''") + "'"


def shows_main_menu(t):
    """A wait_for predicate: the main menu is on the screen (its last item on row 18), cursor hidden."""
    return "X.......Exit this program" in t.row(18) and not t.cursor_visible()


class TerminalTest(unittest.TestCase):
    """Base class: start() gives a Terminal in a fresh folder, closed after the test."""

    def setUp(self):
        if not tmux_available():
            self.skipTest("tmux is not installed")
        self.folder = tempfile.mkdtemp(prefix="quorvix-cwd-")
        self.addCleanup(shutil.rmtree, self.folder, True)

    def start(self, args=(), files=None, env=None, term="xterm-256color", lang="C.UTF-8", settle=False,
              size=(WIDTH, HEIGHT), output=None, tmux_config="", binary=None):
        """With settle=True the terminal records the program's screens for press(), and start() returns
        once the first of them is on display. size is the pane's (width, height); output names a file
        that receives every byte the program writes to the pane; tmux_config is added to the tmux
        configuration; binary is another program to run in place of QUORVIX_BINARY."""
        for name, content in (files or {}).items():
            data = content.encode("cp437") if isinstance(content, str) else content
            with open(os.path.join(self.folder, name), "wb") as f:
                f.write(data)
        terminal = Terminal(args=args, cwd=self.folder, env=env, term=term, lang=lang, settle=settle, size=size,
                            output=output, tmux_config=tmux_config, binary=binary)
        self.addCleanup(terminal.close)
        if settle:
            terminal.settle()
        return terminal

    def open_application(self, terminal):
        """From the opening screen of a terminal started with settle=True into the application's first
        field, through the menu and the question before it."""
        for key in "qjy":
            terminal.press(key)

    def open_menu(self, terminal):
        """Leaves the opening screen with Enter and waits for the main menu."""
        terminal.wait_for("Press any key to continue . . .")
        terminal.send_keys("Enter")
        terminal.wait_for(shows_main_menu)

    def run_plain(self, args=(), stdin=subprocess.DEVNULL, env=None, timeout=DEFAULT_TIMEOUT):
        """Runs the binary without a terminal; returns the CompletedProcess (stdout and stderr as text)."""
        variables = dict(os.environ)
        variables.update(env or {})
        return subprocess.run([binary_path()] + list(args), stdin=stdin, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, env=variables, cwd=self.folder, timeout=timeout, text=True)
