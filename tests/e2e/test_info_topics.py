"""Menu items A, B, C, G, H and I in a real terminal: every page of each information topic with its title
and status line, paging that stops at both ends, and the way back to the menu with the bar where it was.

Keys that must change nothing leave nothing new on the screen to wait for, so every key is followed by a
wait for the next screen the program shows (QUORVIX_DUMP_FRAMES appends each one to a file) and then for
the terminal to show that screen too: the key has then been read and its outcome is on display."""

import os
import unittest

from harness import TerminalTest

LIGHT_GREY = 248  # the VGA AAAAAA as an xterm colour
BLACK = 16
FRAME_BYTES = 4004  # 2,000 cells of character and attribute, then the cursor's column, row and shape
MENU_ROWS = range(8, 19)  # items A-J and X
BORDER = "\u2550"

FIRST = ("<PgDn> next screen, <Esc> to go to main menu", 18)
LAST = ("<PgUp> previous screen, <Esc> to go to main menu", 16)
COUNCIL_MIDDLE = ("<PgUp> previous screen, <PgDn> next screen, <Esc> to go to main menu", 6)
METHODS_MIDDLE = ("<PgDn> next screen, <PgUp> previous screen, <Esc> to go to main menu", 7)
RULES_HINT = ("Press <Esc> to return to the main menu", 22)


def pages(title, column, statuses):
    """The pages of a topic as (title, title column, status text, status column)."""
    return [(title % (number, len(statuses)), column) + status for number, status in enumerate(statuses, 1)]


# Each topic is chosen by its letter while the bar stands on another item, to which it must come back.
TOPICS = [
    # letter, its item, the item under the bar, the pages
    ("a", 1, 4, pages("Quorvix General Information/Screen %d of %d", 21, [FIRST, LAST])),
    ("B", 2, 11, pages("Quorvix Rules/%d of %d", 31, [RULES_HINT])),
    ("c", 3, 2, pages("Quorvix Network Structure/%d of %d", 26, [FIRST, LAST])),
    ("G", 7, 10, pages("Council members and their responsibilities/%d of %d", 19, [FIRST, COUNCIL_MIDDLE, LAST])),
    ("h", 8, 6, pages("Networking methods/%d of %d", 29, [FIRST] + [METHODS_MIDDLE] * 5 + [LAST])),
    ("I", 9, 5, pages("What is a message network?/%d of %d", 25, [FIRST, LAST])),
]


def bottom_border(status, column):
    """Row 25 with the status text written over the bottom border line and nothing else changed."""
    row = "\u255a" + BORDER * 78 + "\u255d"
    return row[:column - 1] + status + row[column - 1 + len(status):]


class Session:
    """One run of the program whose keys are sent one at a time, each followed by the screen it leads to."""

    def __init__(self, test):
        self.test = test
        self.frames = os.path.join(test.folder, "frames.bin")
        self.term = test.start(env={"QUORVIX_DUMP_FRAMES": self.frames})
        self.term.wait_for(lambda t: self.frame_count() >= 1)
        self.synchronise()

    def frame_count(self):
        try:
            return os.path.getsize(self.frames) // FRAME_BYTES
        except OSError:
            return 0

    def last_frame(self):
        with open(self.frames, "rb") as f:
            f.seek((self.frame_count() - 1) * FRAME_BYTES)
            return f.read(FRAME_BYTES)

    def synchronise(self):
        """Waits until the terminal shows the program's last screen (compared on its plain ASCII cells)."""
        frame = self.last_frame()
        expected = [(n // 80, n % 80, chr(frame[2 * n])) for n in range(2000) if 0x20 <= frame[2 * n] < 0x7F]
        self.term.wait_for(lambda t: all(rows[r][c] == ch for rows in [t.screen()] for r, c, ch in expected))

    def press(self, key):
        """Sends one key (a tmux key name) and waits until the program has drawn what follows from it."""
        count = self.frame_count()
        if len(key) == 1:
            self.term.type(key)
        else:
            self.term.send_keys(key)
        self.term.wait_for(lambda t: self.frame_count() > count)
        self.synchronise()


class InfoTopicsTest(TerminalTest):
    def open_menu_with_bar_on(self, item):
        session = Session(self)
        self.assertIn("Press any key to continue . . .", session.term.row(24))
        session.press("Enter")
        for _ in range(item - 1):
            session.press("Down")
        self.assert_menu_with_bar_on(session.term, item)
        return session

    def assert_menu_with_bar_on(self, term, item):
        rows = term.screen()
        self.assertIn("X.......Exit this program", rows[17], term.dump())
        self.assertFalse(term.cursor_visible())
        cells = term.cells()
        barred = [row for row in MENU_ROWS if cells[row - 1][19].bg == LIGHT_GREY]
        self.assertEqual(barred, [item + 7], term.dump())
        bar = cells[item + 6]
        self.assertTrue(all((cell.fg, cell.bg) == (BLACK, LIGHT_GREY) for cell in bar[1:79]),
                        "the bar covers columns 2-79 in black on light grey")
        self.assertNotEqual(bar[0].bg, LIGHT_GREY)
        self.assertNotEqual(bar[79].bg, LIGHT_GREY)

    def assert_page(self, term, page):
        title, title_column, status, status_column = page
        self.assertEqual(term.text_at(title_column - 1, 1, len(title) + 2), " %s " % title, term.dump())
        self.assertEqual(term.row(25), bottom_border(status, status_column), term.dump())
        if status != RULES_HINT[0]:
            status_cells = term.cells()[24][status_column - 1:status_column - 1 + len(status)]
            self.assertTrue(all((cell.fg, cell.bg) == (LIGHT_GREY, BLACK) for cell in status_cells),
                            "the status line is light grey on black")

    def test_every_page_is_shown_paging_stops_at_both_ends_and_esc_returns_to_the_bar(self):
        for letter, item, bar_item, topic_pages in TOPICS:
            with self.subTest(topic=letter.upper()):
                self.assertNotEqual(item, bar_item)
                session = self.open_menu_with_bar_on(bar_item)
                term = session.term
                session.press(letter)
                self.assert_page(term, topic_pages[0])
                last = len(topic_pages) - 1
                # Forward to the last page, then back to the first: PgUp and PgDn are tried once more at
                # each end, where they must leave the page as it is.
                walk = [("PgUp", 0)] + [("PgDn", min(n, last)) for n in range(1, last + 2)]
                walk += [("PgUp", max(n, 0)) for n in range(last - 1, -2, -1)]
                for key, expected in walk:
                    session.press(key)
                    self.assert_page(term, topic_pages[expected])
                # Keys that do not page leave the page as it is; on page 2, if there is one.
                if last > 0:
                    session.press("PgDn")
                for key in ("Down", "Up", "Enter", "Home", "F1", "q", "Space"):
                    session.press(key)
                    self.assert_page(term, topic_pages[min(1, last)])
                session.press("Escape")
                self.assert_menu_with_bar_on(term, bar_item)
                # Chosen again, the topic starts on page 1.
                session.press(letter.swapcase())
                self.assert_page(term, topic_pages[0])
                session.press("Escape")
                self.assert_menu_with_bar_on(term, bar_item)
                term.type("x")
                self.assertEqual(term.exit_code(), 0)
                term.close()


if __name__ == "__main__":
    unittest.main()
