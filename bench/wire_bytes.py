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
  bound    a strict lower bound (see LowerBound): no byte stream that turns the screen shown into the
           next one on xterm is shorter. Every key is checked against it; a key written in fewer bytes
           means the bound is wrong, and the run fails.
The sessions run on the example files (examples/), on a real nodelist (../shared/nodelists/, linked
into the session's folder, never copied), on generated lists whose rows differ only in digits, and
in the application form. Each session's ratio to the bound is its figure; the goals are printed with
"met" or "MISSED", and the exit code is 1 when one is missed.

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


# The glyphs of xterm's line-drawing set: a writer may send each as one byte once it switched sets.
LINE_DRAWING = set(b for b in range(0x80, 0x100) if bytes([b]).decode("cp437") in "◆▒°±┘┐┌└┼─├┤┴┬│≤≥π≠£·")
# The fewest bytes a glyph can take: one in the line-drawing set, else its UTF-8 form.
GLYPH_FLOOR = [1 if b in LINE_DRAWING else GLYPH_BYTES[b] for b in range(0x100)]
BLANK_CELL = ("blank", None)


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
    """The shortest SGR code for an xterm colour: the cube's black and white are also palette 0 and 15."""
    if index == 16:
        return "%d" % base
    if index == 231:
        return "%d" % (base + 67)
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


def repeat_cost(count, final):
    """The shortest CSI with a count: the count 1 goes without saying."""
    return 3 if count == 1 else len("\x1b[%d%s" % (count, final))


class LowerBound:
    """The fewest bytes any writer can turn one screen into the next with on xterm, key by key.

    Why no byte stream goes under it. Between writes the cursor moves, the pen changes, rows scroll or
    cells are erased; every cell that looks different afterwards (see `seen`) was printed, erased, or
    carried there by a scroll. Each term counts bytes that no other term counts:
      - glyphs: a piece of equal cells costs the glyph's fewest bytes a cell, or REP ("ESC [ n b")
        repeating a glyph already printed; a piece of blanks one space a cell, or ECH ("ESC [ n X");
        the blank pieces of a row that is blank from them to its end may be one EL ("ESC [ K");
      - moves: the bytes between the last write and the first write into a run of changed cells:
        none for the run that holds the cursor where it stood and a run in column 1 that a run ending
        in column 80 of the row above wraps into; 1 where a single byte (CR, LF, BS, HT, a glyph
        rewritten) takes the cursor to the run's first cell from where it stood or from after any
        changed cell of another run, or where the cursor stood inside the run; 2 otherwise. A run
        entered at another cell first still needs its first cell entered: no write leaves the cursor
        there, as the cell before it is unchanged. Each byte group between writes is followed by one
        write, so the groups never overlap. An EL may go from any blank between the row's trailing
        blanks and the run it erases first, at no move right after the run before it. Placing the cursor where the screen shows it costs the same unless a run ends there or
        an EL could have left it there;
      - pens: the colours are the xterm indices the front end chooses for the attributes, so every pen
        the printed glyphs need is set by an SGR sequence from another pen, at least the codes of what
        differs (see sgr_floor); setting them in any order spans them, so the cheapest tree that joins
        them is a floor, the first pen free as the one in use;
      - scrolls and erases: a band of rows moved by n lines costs at least n bytes (one LF a line),
        erasing from a row to the end of the screen 3 ("ESC [ J"); afterwards the cursor may be
        anywhere, so one run is entered free;
      - the cursor shown or hidden: "ESC [ ? 25 h" or "l", 6 bytes.
    Relaxing only lowers the count: after a scroll or an erase every band (every erased tail) is tried
    and the cheapest taken, a run in column 1 is entered free, and the pens are those of the cells that
    change once that band is chosen. Not modelled, since the writer has none of them: inserting or
    deleting characters or lines, two scrolls in one key. main checks every key against the bound
    and fails the run if one goes under it.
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
    def write_cost(target, start, end):
        total, column = 0, start
        while column < end:
            piece = column
            while column < end and target[column] == target[piece]:
                column += 1
            count, glyph = column - piece, target[piece][0]
            if glyph == "blank":
                total += min(count, repeat_cost(count, "X"))
            else:
                total += min(count * GLYPH_FLOOR[glyph], repeat_cost(count, "b"))
        return total

    def row_cost(self, target, before, entry):
        """The glyph and move bytes of one row, the dearest entry paid among them, and its changed
        columns; `entry(start, end)` is the least it costs to write the run from its first cell on,
        `entry(first, end, start)` the least to stand anywhere in first..end-1 before the run at start."""
        changed = [not looks_alike(before[c], target[c]) for c in range(COLUMNS)]
        blank_from = COLUMNS
        while blank_from > 0 and target[blank_from - 1][0] == "blank":
            blank_from -= 1
        one_by_one, erased, dearest, erased_dearest, previous_end = 0, None, 0, 0, None
        for start, end in self.runs(changed):
            paid = entry(start, end)
            if erased is None and end > blank_from:
                # One EL covers every later run of the row: from the first blank of this run, or from
                # any blank before it where the run begins with blanks.
                if start >= blank_from:
                    at = 0 if previous_end == blank_from else entry(blank_from, start + 1, start)
                    erased, erased_dearest = one_by_one + at + 3, max(dearest, at)
                else:
                    erased = one_by_one + paid + self.write_cost(target, start, blank_from) + 3
                    erased_dearest = max(dearest, paid)
            one_by_one += paid + self.write_cost(target, start, end)
            dearest = max(dearest, paid)
            previous_end = end
        if erased is not None and erased < one_by_one:
            return erased, erased_dearest, changed
        return one_by_one, dearest, changed

    @staticmethod
    def needed_pens(target_row, changed):
        """The pens of a row's changed glyphs."""
        return frozenset(target_row[c][1] for c in range(COLUMNS)
                         if changed[c] and target_row[c][0] not in ("blank", 0xDB))

    trees = {}

    @staticmethod
    def tree(needed):
        """The SGR bytes that pens need at least: the pens joined by the cheapest sequences from one to
        another (a spanning tree: setting them in any order spans them, and a pen passed through on
        the way is no shortcut, as sgr_floor keeps the triangle inequality), the first of them free as
        the pen already in use."""
        cache = LowerBound.trees
        if len(needed) < 2:
            return 0
        if needed not in cache:
            pens = list(needed)
            joined, total = {pens[0]}, 0
            while len(joined) < len(pens):
                cost, pen = min((min(sgr_floor(a, b), sgr_floor(b, a)), b)
                                for a in joined for b in pens if b not in joined)
                joined.add(pen)
                total += cost
            cache[needed] = total
        return cache[needed]

    def pens(self, target, changed_rows):
        return self.tree(frozenset().union(*(self.needed_pens(t, c) for t, c in zip(target, changed_rows))))

    @staticmethod
    def one_byte_moves(row, column, pending):
        """Where one byte takes the cursor: CR, LF, BS, HT, or a glyph rewritten over an unchanged cell
        (at the last column with a wrap pending, it goes on in the next row)."""
        moves = {(row, 0), (row + 1, column), (row, max(column - 1, 0)), (row, min(column // 8 * 8 + 8, COLUMNS - 1))}
        if pending:
            moves |= {(row, column), (row + 1, 0), (row + 1, 1)}
        else:
            moves.add((row, column + 1))
        return moves

    def in_place(self, target, visible, cursor_to):
        """Neither scroll nor erase: the cursor where it stood, wrapping between rows and the moves that
        take one byte told exactly; any other move takes two at least."""
        changed_rows = [[not looks_alike(self.shown[r][c], target[r][c]) for c in range(COLUMNS)] for r in range(ROWS)]
        runs = [(r, start, end) for r in range(ROWS) for start, end in self.runs(changed_rows[r])]
        # Where the cursor may stand between writes without a byte spent on moving it, by the run whose
        # write left it there (None for where it stood), and where one byte takes it from there.
        standing = [((r, min(c + 1, COLUMNS - 1)), c == COLUMNS - 1, (r, start))
                    for r, start, end in runs for c in range(start, end)]
        ends = {(r, min(end, COLUMNS - 1)) for r, start, end in runs}
        if self.cursor is not None:
            standing.append((self.cursor, False, None))
            ends.add(self.cursor)
        reach = {}
        for place, pending, run in standing:
            for move in self.one_byte_moves(*place, pending):
                reach.setdefault(move, set()).add(run)

        def entry_of(row):
            def entry(first, end, start=None):
                if row > 0 and first == 0 and changed_rows[row - 1][COLUMNS - 1]:
                    return 0
                if start is None:
                    # Writing a run left to right: a run entered elsewhere first needs a second entry
                    # for its first cell, as no write leaves the cursor on a cell after an unchanged one.
                    start, cells = first, [(row, first)]
                    inside = self.cursor in [(row, c) for c in range(first, end)]
                else:
                    cells, inside = [(row, c) for c in range(first, end)], False
                if self.cursor in cells:
                    return 0
                return 1 if inside or any(reach.get(cell, set()) - {(row, start)} for cell in cells) else 2
            return entry

        total, dearest = 0, 0
        for row in range(ROWS):
            cost, paid, _ = self.row_cost(target[row], self.shown[row], entry_of(row))
            total, dearest = total + cost, max(dearest, paid)
            blank_to_end = all(c[0] == "blank" for c in target[row][cursor_to[1]:])
            if any(changed_rows[row]) and cursor_to[0] == row and blank_to_end:
                ends.add(cursor_to)
        if self.cursor is None:
            total -= dearest
        if visible and cursor_to not in ends:
            total += 1 if cursor_to in reach else 2
        return total + self.pens(target, changed_rows)

    def moved(self, target, choices, fixed):
        """After one scroll or erase costing `fixed` bytes: the cheapest of the `choices` (lists of what
        each row held before it, one list a band), one run entered free, with the pens that the cells
        changed in that choice need."""
        costs = {}

        def row(r, before):
            key = (r, id(before))
            if key not in costs:
                cost, paid, changed = self.row_cost(target[r], before,
                                                    lambda first, end, start=None: 0 if first == 0 and r > 0 else 1)
                costs[key] = (cost, paid, self.needed_pens(target[r], changed))
            return costs[key]

        tried = []
        for rows_before in choices:
            results = [row(r, before) for r, before in enumerate(rows_before)]
            total = sum(c for c, _, _ in results) - max(p for _, p, _ in results)
            tried.append((total, [needed for _, _, needed in results]))
        best = None
        for total, needed in sorted(tried, key=lambda t: t[0]):
            if best is not None and total >= best:
                break  # the pens only add
            total += self.tree(frozenset().union(*needed))
            best = total if best is None else min(best, total)
        return None if best is None else fixed + best

    def bands(self, shift):
        """Every screen that scrolling one band of rows by `shift` lines (up when positive) leaves."""
        blank_row = [BLANK_CELL] * COLUMNS
        lines = abs(shift)
        for top in range(ROWS):
            for bottom in range(top + lines, ROWS):
                rows = list(self.shown)
                if shift > 0:
                    rows[top:bottom + 1] = self.shown[top + lines:bottom + 1] + [blank_row] * lines
                else:
                    rows[top:bottom + 1] = [blank_row] * lines + self.shown[top:bottom + 1 - lines]
                yield rows

    def erased(self):
        """Every screen that erasing from the start of a row to the end leaves."""
        blank_row = [BLANK_CELL] * COLUMNS
        for top in range(ROWS):
            yield self.shown[:top] + [blank_row] * (ROWS - top)

    def frame(self, frame, previous):
        """The bound for the key that showed `frame` after `previous`; the state moves on to it."""
        target = [[seen(frame, r, c) for c in range(COLUMNS)] for r in range(ROWS)]
        visible = not frame[4002] & 0x20
        cursor_to = (frame[4001] - 1, frame[4000] - 1)
        candidates = [self.in_place(target, visible, cursor_to), self.moved(target, self.erased(), 3)]
        for shift in (1, 2, 3, -1, -2, -3):
            candidates.append(self.moved(target, self.bands(shift), abs(shift)))
        self.shown = target
        self.cursor = cursor_to if visible else None
        return min(candidates) + (6 if visible != (not previous[4002] & 0x20) else 0)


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
