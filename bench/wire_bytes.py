#!/usr/bin/env python3
"""Bytes on the wire: how much the terminal front end writes per key, beside two references.

Runs the program in a pseudo-terminal of 80 x 25 (TERM=xterm-256color, UTF-8) through scripted
sessions and counts the bytes it writes for every key. The front end appends every screen it shows
to the file named by QUORVIX_DUMP_FRAMES; from those frames two references are computed for the same
keys with a simple model of an ANSI writer (cursor moves "ESC[r;cH", colour changes "ESC[38;5;n;48;5;nm",
glyphs in UTF-8):
  full     repainting the whole screen for every key;
  changed  rewriting only the cells that changed (a cursor move per run of changed cells).
A scroll by one line may go below "changed", since the terminal's own scrolling moves the rows.
A third, the perfect model, is what a writer that knows xterm's capabilities needs at best:
  perfect  only the changed cells, the cheapest cursor move (absolute, relative, CR/LF, column or row
           address, or rewriting a short gap), the shortest SGR from the pen the last cell left (kept
           between keys), REP for runs, ECH and EL for blanks, and a scrolling region for a band of rows
           that moved by one.
Each session's ratio to it is printed beside the ratio to "changed".

    python3 bench/wire_bytes.py [path/to/quorvix]      (default: build/quorvix)
"""

import fcntl
import os
import pty
import select
import struct
import sys
import tempfile
import termios
import time

COLUMNS, ROWS = 80, 25
FRAME_BYTES = COLUMNS * ROWS * 2 + 4
TIMEOUT = 10.0

DOWN, PGDN, PGUP = b"\x1b[B", b"\x1b[6~", b"\x1b[5~"

# The code page's glyphs for 01-1F and 7F; the rest as Python's cp437 codec has them.
LOW_GLYPHS = "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼"
GLYPH_BYTES = [1] + [len(c.encode()) for c in LOW_GLYPHS] + [
    len(bytes([b]).decode("cp437").encode()) if b != 0x7F else 3 for b in range(0x20, 0x100)]
GLYPH_BYTES[0xFF] = 1  # shown as a space

# The nearest xterm colours of the VGA palette, as the front end chooses them.
XTERM = [16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231]


def move_cost(row, column):
    return len("\x1b[%d;%dH" % (row, column))


def colour_cost(previous, attribute):
    if previous == attribute:
        return 0
    parts = []
    if previous is None or (previous & 0x0F) != (attribute & 0x0F):
        parts.append("38;5;%d" % XTERM[attribute & 0x0F])
    if previous is None or (previous >> 4 & 7) != (attribute >> 4 & 7):
        parts.append("48;5;%d" % XTERM[attribute >> 4 & 7])
    if previous is None or (previous & 0x80) != (attribute & 0x80):
        parts.append("5" if attribute & 0x80 else "25")
    return len("\x1b[" + ";".join(parts) + "m")


def cursor_cost(frame):
    x, y, start = frame[4000], frame[4001], frame[4002]
    return 0 if start & 0x20 else move_cost(y, x)


def full_repaint(frame):
    total, attribute = len("\x1b[H"), None
    for cell in range(0, 4000, 2):
        total += colour_cost(attribute, frame[cell + 1]) + GLYPH_BYTES[frame[cell]]
        attribute = frame[cell + 1]
    return total + cursor_cost(frame)


def changed_cells(before, after):
    total, attribute = 0, None
    for row in range(ROWS):
        in_run = False
        for column in range(COLUMNS):
            cell = 160 * row + 2 * column
            if before[cell:cell + 2] == after[cell:cell + 2]:
                in_run = False
                continue
            if not in_run:
                total += move_cost(row + 1, column + 1)
                in_run = True
            total += colour_cost(attribute, after[cell + 1]) + GLYPH_BYTES[after[cell]]
            attribute = after[cell + 1]
    if before[4000:] != after[4000:] or total:
        total += cursor_cost(after)
    return total


def blank(cell):
    return cell[0] in (0x00, 0x20, 0xFF)


def cell_at(frame, row, column):
    """A cell as the terminal shows it: the three blank characters are one."""
    offset = 160 * row + 2 * column
    return (0x20 if blank(frame[offset:offset + 1]) else frame[offset], frame[offset + 1])


def sgr_length(codes):
    return len("\x1b[" + ";".join(codes) + "m")


def pen_codes(attribute):
    codes = ["5"] if attribute & 0x80 else []
    return codes + ["38;5;%d" % XTERM[attribute & 0x0F], "48;5;%d" % XTERM[attribute >> 4 & 7]]


def shortest_sgr(previous, attribute):
    """The shorter of a reset with the whole pen and a sequence with only what changed."""
    if previous == attribute:
        return 0
    best = sgr_length(["0"] + pen_codes(attribute))
    if previous is not None:
        codes = []
        if (previous ^ attribute) & 0x80:
            codes.append("5" if attribute & 0x80 else "25")
        if (previous ^ attribute) & 0x0F:
            codes.append("38;5;%d" % XTERM[attribute & 0x0F])
        if (previous ^ attribute) & 0x70:
            codes.append("48;5;%d" % XTERM[attribute >> 4 & 7])
        best = min(best, sgr_length(codes))
    return best


def csi(count, final):
    return len("\x1b[%d%s" % (count, final))


class PerfectModel:
    """xterm-256color at its best: the state (cells shown, pen, cursor) carries over from key to key."""

    def __init__(self, frame):
        self.shown = [[cell_at(frame, r, c) for c in range(COLUMNS)] for r in range(ROWS)]
        self.pen = None
        self.cursor = None

    def gap(self, target, row, start, end):
        """The bytes of rewriting the unchanged cells start..end-1 with the pen as it is, or None."""
        total = 0
        for column in range(start, end):
            cell = target[row][column]
            if self.shown[row][column] != cell or cell[1] != self.pen:
                return None
            total += GLYPH_BYTES[cell[0]]
        return total

    def horizontal(self, target, row, start, end):
        count = abs(end - start)
        if count == 0:
            return 0
        options = [csi(end + 1, "G")]
        if end > start:
            options += [3 if count == 1 else csi(count, "C")]
            rewrite = self.gap(target, row, start, end)
            if rewrite is not None:
                options.append(rewrite)
        else:
            options += [count, csi(count, "D")]  # BS, or CUB
        return min(options)

    @staticmethod
    def vertical(start, end):
        count = abs(end - start)
        if count == 0:
            return 0
        if end > start:
            return min(count, csi(count, "B"), csi(end + 1, "d"))  # LF, CUD or VPA
        return min(3 * count, csi(count, "A"), csi(end + 1, "d"))

    def move(self, target, row, column):
        if self.cursor == (row, column):
            return 0
        options = [move_cost(row + 1, column + 1)]
        if (row, column) == (0, 0):
            options.append(3)
        if self.cursor is not None:
            from_row, from_column = self.cursor
            vertical = self.vertical(from_row, row)
            options.append(vertical + self.horizontal(target, row, from_column, column))
            options.append(1 + vertical + self.horizontal(target, row, 0, column))  # CR first
        self.cursor = (row, column)
        return min(options)

    def run(self, target, row, column):
        """The bytes of the run of equal cells from column that ends with a changed cell; the next column."""
        cell = target[row][column]
        end = column + 1
        while end < COLUMNS and target[row][end] == cell:
            end += 1
        last = end
        while last > column + 1 and self.shown[row][last - 1] == target[row][last - 1]:
            last -= 1
        count = last - column
        total = shortest_sgr(self.pen, cell[1])
        self.pen = cell[1]
        glyph = GLYPH_BYTES[cell[0]]
        options = [count * glyph]
        if count >= 2:
            options.append(glyph + csi(count - 1, "b"))  # REP
        erased = False
        if cell[0] == 0x20:
            erase = csi(count, "X") + self.horizontal(target, row, column, last)
            if end == COLUMNS:
                erase, last = 3, COLUMNS  # EL
            if erase < min(options):
                options, erased = [erase], True
        for c in range(column, last):
            self.shown[row][c] = target[row][c]
        if not erased:
            self.cursor = (row, last) if last < COLUMNS else None
        return total + min(options), last

    def changes(self, target, rows=range(ROWS)):
        total = 0
        for row in rows:
            column = 0
            while column < COLUMNS:
                if self.shown[row][column] == target[row][column]:
                    column += 1
                    continue
                total += self.move(target, row, column)
                cost, column = self.run(target, row, column)
                total += cost
        return total

    def scroll(self, target, top, bottom, up):
        """The bytes of scrolling rows top..bottom by one and writing the row that comes in, before the
        region is given back."""
        incoming = bottom if up else top
        whole = (top, bottom) == (0, ROWS - 1)
        region = 0 if whole else len("\x1b[%d;%dr" % (top + 1, bottom + 1)) + len("\x1b[1;%dr" % ROWS)
        total = region + (1 if up else 2)  # LF or RI
        if whole and self.cursor is not None:
            total += self.vertical(self.cursor[0], incoming)
            self.cursor = (incoming, self.cursor[1])
        else:
            total += move_cost(incoming + 1, 1)
            self.cursor = (incoming, 0)
        if up:
            self.shown[top:bottom + 1] = self.shown[top + 1:bottom + 1] + [[None] * COLUMNS]
        else:
            self.shown[top:bottom + 1] = [[None] * COLUMNS] + self.shown[top:bottom]
        if whole:
            return total
        total += self.changes(target, [incoming])
        self.cursor = None
        return total

    def bands(self, target):
        """For each direction the longest band of rows that moved by one, as the writer finds it."""
        found = []
        for shift in (1, -1):
            best, start, better = None, None, False
            for row in range(ROWS + 1):
                source = row + shift
                inside = row < ROWS and 0 <= source < ROWS
                shifted = sum(a == b for a, b in zip(target[row], self.shown[source])) if inside else 0
                unshifted = sum(a == b for a, b in zip(target[row], self.shown[row])) if inside else 0
                if inside and shifted * 2 >= COLUMNS and shifted >= unshifted:
                    start = row if start is None else start
                    better = better or shifted > unshifted
                    continue
                if start is not None and better and (best is None or row - start > best[1] - best[0]):
                    best = (start, row, True) if shift > 0 else (start - 1, row - 1, False)
                start, better = None, False
            if best is not None and best[1] > best[0]:
                found.append(best)
        return found

    def frame(self, frame):
        """The bytes for the next frame, and the state moved on to it."""
        target = [[cell_at(frame, r, c) for c in range(COLUMNS)] for r in range(ROWS)]
        x, y, start = frame[4000], frame[4001], frame[4002]
        visible = not start & 0x20
        attempts = []
        for band in [None] + self.bands(target):
            trial = PerfectModel.__new__(PerfectModel)
            trial.shown = [list(r) for r in self.shown]
            trial.pen, trial.cursor = self.pen, self.cursor
            total = trial.scroll(target, *band) if band else 0
            total += trial.changes(target)
            if visible:
                total += trial.move(target, y - 1, x - 1)
            attempts.append((total, trial))
        total, best = min(attempts, key=lambda a: a[0])
        self.shown, self.pen, self.cursor = best.shown, best.pen, best.cursor
        return total


class Session:
    """The program in a pseudo-terminal, keys in and bytes out."""

    def __init__(self, binary, folder):
        self.frames_path = os.path.join(folder, "frames.bin")
        environment = dict(os.environ, TERM="xterm-256color", LANG="C.UTF-8", QUORVIX_DUMP_FRAMES=self.frames_path)
        environment.pop("NO_COLOR", None)
        environment.pop("COLORTERM", None)
        environment.pop("LC_ALL", None)
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            os.chdir(folder)
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
            os.execve(binary, [binary], environment)
        self.output = 0

    def frames(self):
        try:
            with open(self.frames_path, "rb") as f:
                data = f.read()
        except FileNotFoundError:
            return []
        return [data[i:i + FRAME_BYTES] for i in range(0, len(data) - FRAME_BYTES + 1, FRAME_BYTES)]

    def drain(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if not ready:
            return False
        try:
            self.output += len(os.read(self.master, 65536))
        except OSError:
            return False
        return True

    def key(self, data):
        """Sends one key and waits for the screen it leads to; returns (bytes written, frame shown)."""
        count = len(self.frames())
        before = self.output
        os.write(self.master, data)
        deadline = time.monotonic() + TIMEOUT
        while len(self.frames()) <= count:
            if time.monotonic() > deadline:
                raise SystemExit("no screen after key %r" % data)
            self.drain(0.005)
        while self.drain(0):
            pass
        return self.output - before, self.frames()[-1]

    def start(self):
        deadline = time.monotonic() + TIMEOUT
        while not self.frames():
            if time.monotonic() > deadline:
                raise SystemExit("the program showed nothing")
            self.drain(0.01)
        while self.drain(0):
            pass

    def close(self):
        try:
            os.kill(self.pid, 15)
            os.waitpid(self.pid, 0)
        except OSError:
            pass
        os.close(self.master)


def write_listing(folder, lines):
    with open(os.path.join(folder, "QUORVIX.CNF"), "wb") as f:
        for n in range(1, lines + 1):
            f.write(b"%04d QUORVIX.%03d  Conference number %d\r\n" % (n, n % 1000, n))


def write_nodelist(folder, systems):
    with open(os.path.join(folder, "QUORLIST.001"), "wb") as f:
        f.write(b";A Quorvix nodelist for the benchmark\r\n")
        f.write(b"Zone,9,Quorvix_Zone,Fairhaven,Ada_Sample,1-555-555-0100,9600,CM,XA\r\n")
        f.write(b"Host,100,Quorvix_Net,Fairhaven,Ben_Sample,1-555-555-0101,9600,CM\r\n")
        for n in range(1, systems + 1):
            f.write(b",%d,Sample_BBS_%d,Town_%d,Sysop_%d,1-555-555-%04d,9600,CM,XA\r\n" % (n, n, n, n, n % 10000))


# Each session: the keys that lead to its screen (not measured), then the measured keys.
SESSIONS = [
    ("menu Down x10", [b"q"], [DOWN] * 10),
    ("topic H PgDn x6, PgUp x6", [b"q", b"h"], [PGDN] * 6 + [PGUP] * 6),
    ("listing Down x50", [b"q", b"d"], [DOWN] * 50),
    ("listing PgDn x20", [b"q", b"d"], [PGDN] * 20),
    ("nodelist PgDn x10", [b"q", b"f"], [PGDN] * 10),
]


def measure(binary, lead_in, keys):
    with tempfile.TemporaryDirectory(prefix="quorvix-wire-") as folder:
        write_listing(folder, 1000)
        write_nodelist(folder, 100)
        session = Session(binary, folder)
        try:
            session.start()
            frame = None
            for data in lead_in:
                _, frame = session.key(data)
            rows = []
            perfect = PerfectModel(frame)
            perfect.cursor = (frame[4001] - 1, frame[4000] - 1)
            for data in keys:
                written, after = session.key(data)
                rows.append((written, full_repaint(after), changed_cells(frame, after), perfect.frame(after)))
                frame = after
            return rows
        finally:
            session.close()


def main():
    binary = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/quorvix")
    print("%-26s %5s %10s %6s %9s %12s %7s %12s %8s" % ("session", "keys", "bytes/key", "max", "full/key",
                                                        "changed/key", "ratio", "perfect/key", "ratio"))
    results = {}
    for name, lead_in, keys in SESSIONS:
        rows = measure(binary, lead_in, keys)
        written = sum(r[0] for r in rows)
        full = sum(r[1] for r in rows)
        changed = sum(r[2] for r in rows)
        perfect = sum(r[3] for r in rows)
        results[name] = (rows, written, changed, perfect)
        print("%-26s %5d %10.0f %6d %9.0f %12.0f %7.2f %12.0f %8.2f" % (
            name, len(rows), written / len(rows), max(r[0] for r in rows), full / len(rows), changed / len(rows),
            written / max(changed, 1), perfect / len(rows), written / max(perfect, 1)))
    all_rows = [r for rows, _, _, _ in results.values() for r in rows]
    total_written = sum(r[0] for r in all_rows)
    total_perfect = sum(r[3] for r in all_rows)
    print("%-26s %5d %10.0f %6s %9s %12s %7s %12.0f %8.2f" % (
        "all sessions", len(all_rows), total_written / len(all_rows), "", "", "", "",
        total_perfect / len(all_rows), total_written / max(total_perfect, 1)))
    menu_max = max(r[0] for r in results["menu Down x10"][0])
    scroll_rows = results["listing Down x50"][0]
    scroll_max = max(r[0] for r in scroll_rows[:20])
    goals = [
        ("a menu bar move under 150 bytes", menu_max < 150, "%d" % menu_max),
        ("a listing scroll by one line under 120 bytes", scroll_max < 120, "%d" % scroll_max),
    ]
    for name, (rows, written, changed, perfect) in results.items():
        goals.append(("%s within 1.05x of the perfect model" % name, written <= 1.05 * perfect,
                      "%.2fx" % (written / max(perfect, 1))))
    print()
    for text, met, figure in goals:
        print("%-60s %-8s %s" % (text, figure, "met" if met else "MISSED"))
    return 0 if all(met for _, met, _ in goals) else 1


if __name__ == "__main__":
    sys.exit(main())
