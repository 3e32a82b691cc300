#!/usr/bin/env python3
"""Bytes on the wire: how much the terminal front end writes per key, beside references.

Runs the program in a pseudo-terminal of 80 x 25 (TERM=xterm-256color, UTF-8) through scripted
sessions and counts the bytes it writes for every key. The front end appends every screen it shows
to the file named by QUORVIX_DUMP_FRAMES; from those frames the references are computed for the same
keys with models of an ANSI writer (cursor moves "ESC[r;cH", colour changes "ESC[38;5;n;48;5;nm",
glyphs in UTF-8):
  full     repainting the whole screen for every key;
  changed  rewriting only the cells that changed (a cursor move per run of changed cells).
  perfect  what a writer that knows xterm's capabilities needs at best: only the changed cells, the
           cheapest cursor move (absolute, relative, CR/LF, column or row address, or rewriting a short
           gap), the shortest SGR from the pen the last cell left (kept between keys), REP for runs, ECH
           and EL for blanks, and a scrolling region for a band of rows that moved by one. It is a good
           writer, not a bound: a cleverer one may go under it.
  bound    a lower bound (see LowerBound): changed cells only, each write reached from the nearest
           place a write may leave the cursor, one byte a scrolled line; no stream of the moves,
           writes, erases, pens and scrolls that LowerBound lists (every one the program's writer
           sends) turns the screen shown into the next one in fewer bytes. Every key is checked
           against it; a key written in fewer bytes means the bound is wrong, and the run fails.
The sessions run on the example files (examples/), on a real nodelist (../shared/nodelists/, linked
into the session's folder, never copied), on generated lists whose rows differ only in digits, and
in the application form. Each session's ratio to the bound is its figure; the goals are printed with
"met" or "MISSED", and the exit code is 1 when one is missed.

    python3 bench/wire_bytes.py [path/to/quorvix]      (default: build/quorvix)
"""

import fcntl
import heapq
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


# The glyphs of xterm's line-drawing set: a writer may send each as one byte once it switched sets.
LINE_DRAWING = set(b for b in range(0x80, 0x100) if bytes([b]).decode("cp437") in "◆▒°±┘┐┌└┼─├┤┴┬│≤≥π≠£·")
# The fewest bytes a glyph can take: one in the line-drawing set, else its UTF-8 form.
GLYPH_FLOOR = [1 if b in LINE_DRAWING else GLYPH_BYTES[b] for b in range(0x100)]
BLANK_CELL = ("blank", None)
BLANK_ROW = [BLANK_CELL] * COLUMNS


def seen(frame, row, column):
    """A cell as the eye tells it apart: a blank by its background alone, a full block by its foreground
    alone, any other glyph by both. Cells that look alike need no byte."""
    offset = 160 * row + 2 * column
    glyph, attribute = frame[offset], frame[offset + 1]
    if glyph in (0x00, 0x20, 0xFF):
        return ("blank", attribute >> 4 & 7)
    if glyph == 0xDB:
        return (glyph, attribute & 0x8F)
    return (glyph, attribute)


def looks_alike(before, after):
    """A row scrolled in or erased is blank in whatever background the pen had: it matches any blank."""
    return before == after or (before == BLANK_CELL and after[0] == "blank")


def colour_code(index, base):
    """The SGR code of an xterm colour. The cube's black and white look like palette colours 0 and 15
    only on an xterm left at its default palette: those sixteen are the user's theme (and terminfo's
    initc may change them), so no writer that must show these colours may take them."""
    return "%d;5;%d" % (base + 8, index)


def sgr_floor(previous, attribute):
    """The shortest SGR sequence that turns one pen into the other: the codes of what differs, one
    sequence (a reset would bring default colours, which are none of these)."""
    codes = []
    if (previous ^ attribute) & 0x80:
        codes.append("5" if attribute & 0x80 else "25")
    if (previous ^ attribute) & 0x0F:
        codes.append(colour_code(XTERM[attribute & 0x0F], 30))
    if (previous ^ attribute) & 0x70:
        codes.append(colour_code(XTERM[attribute >> 4 & 7], 40))
    return sgr_length(codes)


def pen_floor(a, b):
    """The least SGR bytes between two pens a cell may need, either way round: an attribute, or
    ("background", n) for a blank, which any pen with that background draws."""
    if isinstance(a, int) and isinstance(b, int):
        return min(sgr_floor(a, b), sgr_floor(b, a))
    background_a = a[1] if isinstance(a, tuple) else a >> 4 & 7
    background_b = b[1] if isinstance(b, tuple) else b >> 4 & 7
    return 0 if background_a == background_b else sgr_length([colour_code(XTERM[background_b], 40)])


def repeat_cost(count, final):
    """The shortest CSI with a count: the count 1 goes without saying."""
    return 3 if count == 1 else 3 + len(str(count))


def absolute_cost(place):
    """A CSI to a place on the line or screen ("ESC [ n G", "ESC [ n d"): the place 1 goes without saying."""
    return 3 if place == 0 else 3 + len(str(place + 1))


def shortest_paths(size, edges):
    """Every place's fewest bytes to every other along a line of `size` places, by the moves of
    `edges(place)`: (place reached, bytes)."""
    table = []
    for start in range(size):
        best = [1 << 30] * size
        best[start] = 0
        waiting = [(0, start)]
        while waiting:
            cost, place = heapq.heappop(waiting)
            if cost > best[place]:
                continue
            for reached, step in edges(place):
                if 0 <= reached < size and cost + step < best[reached]:
                    best[reached] = cost + step
                    heapq.heappush(waiting, (cost + step, reached))
        table.append(best)
    return table


def column_moves(column):
    """Along a row: BS, a glyph rewritten over a cell already right, HT and CBT to the tab stops, CR,
    CUF and CUB by any count, HPA to any column."""
    moves = [(column - 1, 1), (column + 1, 1), (min(column // 8 * 8 + 8, COLUMNS - 1), 1),
             ((column - 1) // 8 * 8, 3), (0, 1)]
    moves += [(target, min(repeat_cost(abs(target - column), "C"), absolute_cost(target)))
              for target in range(COLUMNS) if target != column]
    return moves


def row_moves(row):
    """Down a column: LF (or IND) down a row, RI up one, CUD and CUU by any count, VPA to any row."""
    moves = [(row + 1, 1), (row - 1, 2)]
    moves += [(target, min(repeat_cost(abs(target - row), "B"), absolute_cost(target)))
              for target in range(ROWS) if target != row]
    return moves


# The fewest bytes from one column to another in a row, and from one row to another in a column; the
# two kinds of move leave each other's coordinate alone, so a move costs at least the sum of its two.
ALONG_ROW = shortest_paths(COLUMNS, column_moves)
ALONG_COLUMN = shortest_paths(ROWS, row_moves)


def line_start_cost(from_row, to_row):
    """NEL, CNL or CPL ("ESC E", "ESC [ n E", "ESC [ n F"): to the first column of another row."""
    if from_row == to_row:
        return 1 << 30
    return 2 if to_row == from_row + 1 else repeat_cost(abs(to_row - from_row), "E")


def address_cost(row, column):
    """CUP ("ESC [ r ; c H"), either number left out where it is 1."""
    if column == 0:
        return 3 if row == 0 else 3 + len(str(row + 1))
    return 4 + (0 if row == 0 else len(str(row + 1))) + len(str(column + 1))


class Moves:
    """Where the writes of a key may leave the cursor, and the fewest bytes from there to any cell: its
    address (CUP), a move along its column and one along its row (neither kind changes the other's
    coordinate, so a move costs at least the cheapest of each), or NEL, CNL or CPL to the start of its
    row and along it. A write into a run of changed cells is entered from anywhere but the places
    after that run's own cells, which it reaches only once entered; standing where another write left
    the cursor, or where it stood before the key, costs nothing."""

    NEVER = 1 << 30

    def __init__(self, cursor):
        self.places = {}  # (row, column): the runs whose writes may leave the cursor there
        self.owner = {}  # each changed cell's run
        if cursor is not None:
            self.places[cursor] = {"before the key"}

    def add(self, row, start, end, columns):
        run = (row, start)
        for c in range(start, end):
            self.owner[(row, c)] = run
        for c in columns:
            self.places.setdefault((row, min(c, COLUMNS - 1)), set()).add(run)

    def settle(self):
        by_row = {}
        for (r, c), runs in self.places.items():
            by_row.setdefault(r, []).append((c, runs))
        # Along each row from its places: the best, the runs of the place that gives it, and the best
        # from a place that some other run left (for a write into the first one's own run).
        self.along = {}
        for r, items in by_row.items():
            best, best_runs, second = [], [], []
            for t in range(COLUMNS):
                ranked = sorted((ALONG_ROW[c][t], i) for i, (c, _) in enumerate(items))
                cost, i = ranked[0]
                runs = items[i][1]
                other = next((k for k, j in ranked if len(items[j][1] | runs) > 1 or items[j][1] != runs), self.NEVER)
                best.append(cost)
                best_runs.append(runs)
                second.append(other)
            self.along[r] = (best, best_runs, second)
        self.from_rows = []
        for target in range(ROWS):
            line_start = min((line_start_cost(r, target) for r in by_row), default=self.NEVER)
            row_best = [min(address_cost(target, t), line_start + ALONG_ROW[0][t]) for t in range(COLUMNS)]
            for r, (best, _, _) in self.along.items():
                if r != target:
                    down = ALONG_COLUMN[r][target]
                    row_best = [min(a, down + b) for a, b in zip(row_best, best)]
            self.from_rows.append(row_best)

    def cost(self, row, column, own=True):
        """The fewest bytes to the cell: into a write there (own), or to leave the cursor there."""
        run = self.owner.get((row, column)) if own else None
        if self.places.get((row, column), set()) - {run}:
            return 0
        best = self.from_rows[row][column]
        if row in self.along:
            along, runs, second = self.along[row]
            best = min(best, along[column] if runs[column] - {run} else second[column])
        return best


class LowerBound:
    """The fewest bytes any writer can turn one screen into the next with on xterm, key by key: changed
    cells only, each write reached from the nearest place a write may leave the cursor, one byte a
    scrolled line.

    What is counted. The terminal is xterm as its terminfo entry (xterm-256color) and the front end
    use it: UTF-8 glyphs, the line-drawing set, the colours as the xterm indices 16-255 that the front
    end chooses (the palette's first sixteen are the user's theme, so they stand for none of them),
    bce, a late wrap, tab stops every eight columns. Between writes the cursor moves, the pen changes,
    rows scroll or cells are erased; every cell that looks different afterwards (see `seen`) was
    printed, erased, or carried there by a scroll. Each term counts bytes that no other term counts:
      - writes (row_cost): a write goes from the cell it is entered at along its row over cells
        changed or not: a glyph in its fewest bytes (one in the line-drawing set, else its UTF-8 form),
        a piece of equal cells as its glyph and a REP ("ESC [ n b") for the rest, as terminfo's rep
        sends the glyph too, a piece of blanks by ECH ("ESC [ n X"), after which the cursor has not
        moved and the write ends, and an EL ("ESC [ K") where only blanks are left in the row;
      - moves (Moves): entering a write costs nothing where the cursor stood before the key, where
        another write left it, or in column 1 after a write that ended in column 80 of the row above;
        else the fewest bytes of a CUP, of a move along the column (LF, RI, CUD, CUU, VPA) and one
        along the row (CR, BS, HT, CBT, a glyph rewritten over a cell already right, CUF, CUB, HPA),
        or of NEL, CNL or CPL and a move along the row, from the nearest place where any other write
        may leave the cursor. The cursor is placed where the screen has it the same way, when it is
        shown (the dumped frames do not tell where a hidden one is left for a screen reader);
      - pens: every pen the changed cells need (a glyph's attribute, a blank's background alone) is
        set by an SGR sequence from another, at least the codes of what differs (see sgr_floor and
        pen_floor); setting them in any order spans them, so the cheapest tree that joins them is a
        floor, the first pen free as the one in use; as a blank's need may be a cheap link between
        two glyphs' pens, the tree of the glyphs' pens alone is a floor too and the higher is taken;
      - scrolls and erases: a band of rows moved by n lines costs at least n bytes (n LFs) or an SU
        ("ESC [ n S"), inserting or deleting lines being such a band; erasing from a row to the end of
        the screen 3 ("ESC [ J"). Every band (every erased tail) is tried and the cheapest taken; a
        write into the moved rows costs a byte at least, into the others as in place or from anywhere
        in the moved rows, and one write is entered free;
      - the cursor shown or hidden: "ESC [ ? 25 h" or "l", 6 bytes; its shape changed between a block
        and an underline while shown: DECSCUSR ("ESC [ 1 SP q"), 5.
    Left out: two scrolls in one key, inserting or deleting characters (ICH, DCH), erasing from the
    middle of a row to the end of the screen or up to the cursor (ED 0 mid-row, ED 1, EL 1), and saving
    and restoring the cursor (DECSC, DECRC, which bring back the pen as well). The bound is the least of
    the streams made of the controls above; one of these might go under it, but the program's writer
    sends none of them. main checks every key against the bound and fails the run if one goes under it.
    """

    def __init__(self, frame):
        self.shown = [[seen(frame, r, c) for c in range(COLUMNS)] for r in range(ROWS)]
        self.cursor = (frame[4001] - 1, frame[4000] - 1) if not frame[4002] & 0x20 else None

    @staticmethod
    def runs(changed):
        """The runs of changed columns in a row, as (first, last + 1)."""
        found, column = [], 0
        while column < COLUMNS:
            if changed[column]:
                start = column
                while column < COLUMNS and changed[column]:
                    column += 1
                found.append((start, column))
            column += 1
        return found

    @staticmethod
    def row_cost(target, before, entry):
        """The glyph and move bytes of one row, with every write entered and with one entered free, and
        the row's changed columns. A write goes on from the cell it starts in (`entry(column)` bytes to
        get there) over cells in a row, changed or not: a cell in its glyph's fewest bytes, a piece of
        equal cells also as the glyph and a REP for the rest (terminfo's rep sends the glyph itself), a
        piece of blanks by ECH, which leaves the cursor where it was and so ends the write, and an EL
        to the end where only blanks are left; between writes the unchanged cells are passed over."""
        changed = [not looks_alike(before[c], target[c]) for c in range(COLUMNS)]
        if not any(changed):
            return 0, 0, changed
        blank_tail = [True] * (COLUMNS + 1)
        for c in range(COLUMNS - 1, -1, -1):
            blank_tail[c] = blank_tail[c + 1] and target[c][0] == "blank"
        same = [1] * COLUMNS
        for c in range(COLUMNS - 2, -1, -1):
            if target[c + 1] == target[c]:
                same[c] = same[c + 1] + 1
        never = 1 << 30
        # Least bytes so far, the free entry unused (0) or used (1): standing outside a write at a column,
        # or writing with the cursor on it.
        outside = [[never, never] for _ in range(COLUMNS + 1)]
        writing = [[never, never] for _ in range(COLUMNS + 1)]
        done = [never, never]
        outside[0][0] = 0
        for c in range(COLUMNS):
            cost = entry(c)
            glyph = target[c][0]
            floor = 1 if glyph == "blank" else GLYPH_FLOOR[glyph]
            # The ends worth trying for a piece from c: its first few cells, where a changed stretch in
            # it ends, and its end (a longer count only adds a digit).
            ends = set(range(c + 1, c + min(same[c], 4) + 1))
            ends.add(c + same[c])
            ends.update(e for e in range(c + 1, c + same[c]) if changed[e - 1] and not changed[e])
            for free in (0, 1):
                here = outside[c][free]
                if here < never:
                    if not changed[c]:
                        outside[c + 1][free] = min(outside[c + 1][free], here)
                    writing[c][free] = min(writing[c][free], here + cost)
                    if free == 0:
                        writing[c][1] = min(writing[c][1], here)
                here = writing[c][free]
                if here >= never:
                    continue
                if not changed[c]:
                    outside[c + 1][free] = min(outside[c + 1][free], here)
                for e in ends:
                    count = e - c
                    printed = count * floor if count == 1 else min(count * floor, floor + repeat_cost(count - 1, "b"))
                    writing[e][free] = min(writing[e][free], here + printed)
                    if glyph == "blank":
                        outside[e][free] = min(outside[e][free], here + repeat_cost(count, "X"))
                if blank_tail[c]:
                    done[free] = min(done[free], here + 3)
        full, with_free = (min(outside[COLUMNS][f], writing[COLUMNS][f], done[f]) for f in (0, 1))
        with_free = min(full, with_free)
        return full, full - with_free, changed

    @staticmethod
    def needed_pens(target_row, changed):
        """The pens of a row's changed cells: a glyph's attribute, a blank's background."""
        needed = set()
        for c in range(COLUMNS):
            if not changed[c]:
                continue
            glyph, look = target_row[c]
            if glyph == "blank":
                needed.add(("background", look))
            elif glyph != 0xDB:
                needed.add(look)
        return frozenset(needed)

    trees = {}

    @staticmethod
    def tree(needed):
        """The SGR bytes that pens need at least: the pens joined by the cheapest sequences from one to
        another (a spanning tree: setting them in any order spans the pens that meet the needs, and
        each link costs at least pen_floor of the needs it joins; a pen passed through on the way is no
        shortcut, as sgr_floor keeps the triangle inequality), the first of them free as the pen
        already in use."""
        cache = LowerBound.trees
        if len(needed) < 2:
            return 0
        if needed not in cache:
            pens = list(needed)
            joined, total = {pens[0]}, 0
            while len(joined) < len(pens):
                cost, index = min((pen_floor(a, b), i) for a in joined for i, b in enumerate(pens) if b not in joined)
                joined.add(pens[index])
                total += cost
            cache[needed] = total
        return cache[needed]

    @staticmethod
    def pen_bytes(needed):
        """The tree of every need, and the tree of the glyphs' pens alone: a blank's need, met by many
        pens, may stand between two glyphs' pens as a cheap link in the first, so neither is always the
        higher."""
        return max(LowerBound.tree(needed), LowerBound.tree(frozenset(p for p in needed if isinstance(p, int))))

    def pens(self, target, changed_rows):
        return self.pen_bytes(frozenset().union(*(self.needed_pens(t, c) for t, c in zip(target, changed_rows))))

    def places(self, target, changed_rows):
        """Where the writes that change the cells in place may leave the cursor (see `Moves`)."""
        moves = Moves(self.cursor)
        for r in range(ROWS):
            blank_from = COLUMNS
            while blank_from > 0 and target[r][blank_from - 1][0] == "blank":
                blank_from -= 1
            for start, end in self.runs(changed_rows[r]):
                # The cursor stands after each cell written, after a REP that goes on over cells equal to
                # the run's last, and where an ECH or EL of blanks was sent: at the run's first blank, or
                # at any blank before it of the blank tail that an EL erases.
                first = start + 1
                if target[r][start][0] == "blank":
                    first = min(start, blank_from) if start >= blank_from else start
                last = end
                while last < COLUMNS and target[r][last] == target[r][end - 1]:
                    last += 1
                moves.add(r, start, end, range(first, last + 1))
        moves.settle()
        return moves

    def in_place(self, target, changed_rows, moves, visible, cursor_to):
        """Neither scroll nor erase: the cursor where it stood, wrapping between rows, and every move
        at its fewest bytes from wherever a write may have left the cursor."""

        def entry_of(row):
            def entry(column):
                if row > 0 and column == 0 and changed_rows[row - 1][COLUMNS - 1]:
                    return 0
                return moves.cost(row, column)
            return entry

        total, dearest = 0, 0
        for row in range(ROWS):
            cost, free, _ = self.row_cost(target[row], self.shown[row], entry_of(row))
            total, dearest = total + cost, max(dearest, free)
        if self.cursor is None:
            total -= dearest
        if visible:
            total += moves.cost(*cursor_to, own=False)
        return total + self.pens(target, changed_rows)

    def moved(self, target, changed_rows, moves, choices, fixed, costs):
        """After one scroll or erase costing `fixed` bytes: the cheapest of the `choices` ((top, bottom,
        what each row held before it): a band, or the erased rows), one write entered free, with the
        pens that the cells changed in that choice need; `costs` keeps the rows' costs for the frame's
        other choices. A write into the moved rows costs a byte at least (the cursor may be anywhere
        there); one into the others is entered as in place, or from anywhere in the moved rows."""

        def row(r, before, top, bottom):
            inside = top <= r <= bottom
            nearest = top if r < top else bottom
            key = (r, id(before)) if inside else (r, "outside", nearest)
            if key not in costs:
                if inside:
                    entry = lambda column: 0 if column == 0 and r > 0 else 1  # noqa: E731
                else:
                    def entry(column):
                        if r > 0 and column == 0 and (changed_rows[r - 1][COLUMNS - 1] or r - 1 == bottom):
                            return 0
                        return min(moves.cost(r, column), ALONG_COLUMN[nearest][r])
                cost, free, changed = self.row_cost(target[r], before, entry)
                costs[key] = (cost, free, self.needed_pens(target[r], changed))
            return costs[key]

        tried = []
        for top, bottom, rows_before in choices:
            results = [row(r, before, top, bottom) for r, before in enumerate(rows_before)]
            total = sum(c for c, _, _ in results) - max(f for _, f, _ in results)
            tried.append((total, [needed for _, _, needed in results]))
        best = None
        for total, needed in sorted(tried, key=lambda t: t[0]):
            if best is not None and total >= best:
                break  # the pens only add
            total += self.pen_bytes(frozenset().union(*needed))
            best = total if best is None else min(best, total)
        return None if best is None else fixed + best

    def bands(self, shift):
        """Every screen that scrolling one band of rows by `shift` lines (up when positive) leaves."""
        lines = abs(shift)
        for top in range(ROWS):
            for bottom in range(top + lines, ROWS):
                rows = list(self.shown)
                if shift > 0:
                    rows[top:bottom + 1] = self.shown[top + lines:bottom + 1] + [BLANK_ROW] * lines
                else:
                    rows[top:bottom + 1] = [BLANK_ROW] * lines + self.shown[top:bottom + 1 - lines]
                yield top, bottom, rows

    def erased(self):
        """Every screen that erasing from the start of a row to the end leaves."""
        for top in range(ROWS):
            yield top, ROWS - 1, self.shown[:top] + [BLANK_ROW] * (ROWS - top)

    def frame(self, frame, previous):
        """The bound for the key that showed `frame` after `previous`; the state moves on to it."""
        target = [[seen(frame, r, c) for c in range(COLUMNS)] for r in range(ROWS)]
        visible = not frame[4002] & 0x20
        cursor_to = (frame[4001] - 1, frame[4000] - 1)
        changed_rows = [[not looks_alike(self.shown[r][c], target[r][c]) for c in range(COLUMNS)] for r in range(ROWS)]
        moves = self.places(target, changed_rows)
        costs = {}
        candidates = [self.in_place(target, changed_rows, moves, visible, cursor_to),
                      self.moved(target, changed_rows, moves, self.erased(), 3, costs)]
        for shift in range(1, ROWS):
            for lines in (shift, -shift):
                scroll = min(shift, repeat_cost(shift, "S"))
                candidates.append(self.moved(target, changed_rows, moves, self.bands(lines), scroll, costs))
        self.shown = target
        self.cursor = cursor_to if visible else None
        was_visible = not previous[4002] & 0x20
        cursor = 6 if visible != was_visible else 0
        if visible and was_visible and block_cursor(frame) != block_cursor(previous):
            cursor += len("\x1b[1 q")
        return min(c for c in candidates if c is not None) + cursor


def block_cursor(frame):
    """Whether the front end shows the frame's cursor as a block rather than an underline."""
    return frame[4003] - (frame[4002] & 0x1F) >= 4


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


REPOSITORY = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXAMPLES = os.path.join(REPOSITORY, "examples")
REAL_NODELIST = os.path.join(REPOSITORY, "..", "shared", "nodelists", "nodelistdb_nodelist.002")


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


def link_examples(folder):
    for name in os.listdir(EXAMPLES):
        if name.upper().startswith(("QUORVIX.", "QUORLIST.")):
            os.symlink(os.path.join(EXAMPLES, name), os.path.join(folder, name))


def link_real_nodelist(folder):
    link_examples(folder)
    for name in os.listdir(folder):
        if name.upper().startswith("QUORLIST."):
            os.remove(os.path.join(folder, name))
    os.symlink(os.path.abspath(REAL_NODELIST), os.path.join(folder, "QUORLIST.002"))


def write_synthetic(folder):
    write_listing(folder, 1000)
    write_nodelist(folder, 100)


LEFT, HOME, END, INS, DEL, TAB, BACKSPACE = b"\x1b[D", b"\x1b[H", b"\x1b[F", b"\x1b[2~", b"\x1b[3~", b"\t", b"\x7f"
TYPING = ([bytes([c]) for c in b"Lovelace"] + [TAB] + [bytes([c]) for c in b"Ada"] + [HOME, INS, b"X", BACKSPACE, DEL]
          + [END, LEFT, LEFT, BACKSPACE] + [TAB] + [bytes([c]) for c in b"12 Analytical Way"] + [TAB] * 3)

# Each session: its files, the keys that lead to its screen (not measured), then the measured keys.
SESSIONS = [
    ("menu Down x10", link_examples, [b"q"], [DOWN] * 10),
    ("topic H PgDn x6, PgUp x6", link_examples, [b"q", b"h"], [PGDN] * 6 + [PGUP] * 6),
    ("conferences Down x40", link_examples, [b"q", b"d"], [DOWN] * 40),
    ("conferences PgDn x2, PgUp x2", link_examples, [b"q", b"d"], [PGDN] * 2 + [PGUP] * 2),
    ("members Down x40", link_examples, [b"q", b"e"], [DOWN] * 40),
    ("members PgDn x3, PgUp x3", link_examples, [b"q", b"e"], [PGDN] * 3 + [PGUP] * 3),
    ("nodelist PgDn x10", link_examples, [b"q", b"f"], [PGDN] * 10),
    ("real nodelist PgDn x20", link_real_nodelist, [b"q", b"f"], [PGDN] * 20),
    ("real nodelist Down x20", link_real_nodelist, [b"q", b"f"], [DOWN] * 20),
    ("application typing", link_examples, [b"q", b"j", b"y"], TYPING),
    ("synthetic listing Down x50", write_synthetic, [b"q", b"d"], [DOWN] * 50),
    ("synthetic listing PgDn x20", write_synthetic, [b"q", b"d"], [PGDN] * 20),
    ("synthetic nodelist PgDn x10", write_synthetic, [b"q", b"f"], [PGDN] * 10),
]


def measure(binary, prepare, lead_in, keys):
    """(written, full, changed, perfect, bound) for each key."""
    with tempfile.TemporaryDirectory(prefix="quorvix-wire-") as folder:
        prepare(folder)
        session = Session(binary, folder)
        try:
            session.start()
            frame = None
            for data in lead_in:
                _, frame = session.key(data)
            rows = []
            perfect = PerfectModel(frame)
            perfect.cursor = (frame[4001] - 1, frame[4000] - 1)
            bound = LowerBound(frame)
            for data in keys:
                written, after = session.key(data)
                rows.append((written, full_repaint(after), changed_cells(frame, after), perfect.frame(after),
                             bound.frame(after, frame)))
                frame = after
            return rows
        finally:
            session.close()


def main():
    binary = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build/quorvix")
    if not os.path.exists(REAL_NODELIST):
        raise SystemExit("the real nodelist %s is missing" % os.path.normpath(REAL_NODELIST))
    header = ("session", "keys", "bytes/key", "max", "full/key", "changed/key", "ratio", "perfect/key", "ratio",
              "bound/key", "ratio")
    print("%-30s %5s %10s %6s %9s %12s %7s %12s %7s %10s %7s" % header)
    results, broken = {}, []
    for name, prepare, lead_in, keys in SESSIONS:
        rows = measure(binary, prepare, lead_in, keys)
        results[name] = rows
        broken += ["%s, key %d: %d bytes, bound %d" % (name, i + 1, r[0], r[4])
                   for i, r in enumerate(rows) if r[0] < r[4]]
        count = len(rows)
        written, full, changed, perfect, bound = (sum(r[i] for r in rows) for i in range(5))
        print("%-30s %5d %10.0f %6d %9.0f %12.0f %7.2f %12.0f %7.2f %10.0f %7.2f" % (
            name, count, written / count, max(r[0] for r in rows), full / count, changed / count,
            written / max(changed, 1), perfect / count, written / max(perfect, 1), bound / count,
            written / max(bound, 1)))
    all_rows = [r for rows in results.values() for r in rows]
    written, perfect, bound = (sum(r[i] for r in all_rows) for i in (0, 3, 4))
    print("%-30s %5d %10.0f %6s %9s %12s %7s %12.0f %7.2f %10.0f %7.2f" % (
        "all sessions", len(all_rows), written / len(all_rows), "", "", "", "", perfect / len(all_rows),
        written / max(perfect, 1), bound / len(all_rows), written / max(bound, 1)))
    menu_max = max(r[0] for r in results["menu Down x10"])
    scroll_max = max(r[0] for r in results["conferences Down x40"][:20])
    synthetic_scroll_max = max(r[0] for r in results["synthetic listing Down x50"][:20])
    goals = [
        ("a menu bar move", "%d bytes" % menu_max, "under 150 bytes", menu_max < 150),
        ("a conference list scroll by one line", "%d bytes" % scroll_max, "under 120 bytes", scroll_max < 120),
        ("a synthetic listing scroll by one line", "%d bytes" % synthetic_scroll_max, "under 120 bytes",
         synthetic_scroll_max < 120),
    ]
    for name, rows in results.items():
        ratio = sum(r[0] for r in rows) / max(sum(r[4] for r in rows), 1)
        goals.append(("%s against the bound" % name, "%.2f x" % ratio, "at most 1.3 x", ratio <= 1.3))
    for name, rows in results.items():
        ratio = sum(r[0] for r in rows) / max(sum(r[3] for r in rows), 1)
        goals.append(("%s against the perfect model" % name, "%.2f x" % ratio, "at most 1.05 x", ratio <= 1.05))
    print()
    for text, figure, goal, met in goals:
        print("%-58s %10s  goal %-16s %s" % (text, figure, goal, "met" if met else "MISSED"))
    if broken:
        print("\nthe lower bound is wrong: these keys went under it")
        for line in broken:
            print("  " + line)
        return 2
    print("\nno key went under the lower bound (%d keys checked)" % len(all_rows))
    return 0 if all(met for _, _, _, met in goals) else 1


if __name__ == "__main__":
    sys.exit(main())
