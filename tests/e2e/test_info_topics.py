"""Menu items A, B, C, G, H and I in a real terminal: every page of each information topic with its title
and status line, paging that stops at both ends, and the way back to the menu with the bar where it was.

Keys that must change nothing leave nothing new on the screen to wait for, so every key is sent with the
harness's press(), which returns once the key has been read and its outcome is on display."""

import unittest

from harness import TerminalTest

LIGHT_GREY = 248  # the VGA AAAAAA as an xterm colour
BLACK = 16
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


class InfoTopicsTest(TerminalTest):
    def open_menu_with_bar_on(self, item):
        """A run on the main menu with the bar on the item."""
        term = self.start(settle=True)
        self.assertEqual(term.text_at(1, 24, 31), "Press any key to continue . . .")
        screen = term.press("Enter")
        for _ in range(item - 1):
            screen = term.press("Down")
        self.assert_menu_with_bar_on(term, screen, item)
        return term

    def assert_menu_with_bar_on(self, term, screen, item):
        self.assertEqual(screen.text_at(20, 18, 25), "X.......Exit this program", screen.dump())
        self.assertFalse(term.cursor_visible())
        barred = [row for row in MENU_ROWS if screen.cells[row - 1][19].bg == LIGHT_GREY]
        self.assertEqual(barred, [item + 7], screen.dump())
        bar = screen.cells[item + 6]
        # The terminal keeps no foreground colour for spaces.
        self.assertTrue(all(cell.bg == LIGHT_GREY and cell.fg in (BLACK, None) for cell in bar[1:79]),
                        "the bar covers columns 2-79 in black on light grey")
        self.assertTrue(all(cell.fg == BLACK for cell in bar[1:79] if cell.char != " "))
        self.assertNotEqual(bar[0].bg, LIGHT_GREY)
        self.assertNotEqual(bar[79].bg, LIGHT_GREY)

    def assert_page(self, screen, page):
        title, title_column, status, status_column = page
        self.assertEqual(screen.text_at(title_column - 1, 1, len(title) + 2), " %s " % title, screen.dump())
        end = status_column - 1 + len(status)
        self.assertEqual(screen.rows[24][status_column - 1:end], status, screen.dump())
        if status == RULES_HINT[0]:
            # The image's own hint may stand between spaces; the rest of the line is border.
            expected = bottom_border(" " + status + " ", status_column - 1)
            self.assertEqual(screen.rows[24][:status_column - 2] + screen.rows[24][end + 1:],
                             expected[:status_column - 2] + expected[end + 1:], screen.dump())
            return
        self.assertEqual(screen.rows[24], bottom_border(status, status_column), screen.dump())
        status_cells = screen.cells[24][status_column - 1:end]
        self.assertTrue(all((cell.fg, cell.bg) == (LIGHT_GREY, BLACK) for cell in status_cells),
                        "the status line is light grey on black")

    def open_topic(self, letter, item, bar_item):
        """A run showing the topic's first page, opened from the menu with the bar on another item."""
        self.assertNotEqual(item, bar_item, "the bar must stand on another item than the topic's")
        term = self.open_menu_with_bar_on(bar_item)
        return term, term.press(letter)

    def leave_topic(self, term, bar_item):
        self.assert_menu_with_bar_on(term, term.press("Escape"), bar_item)

    def test_every_page_is_shown_and_paging_stops_at_both_ends(self):
        for letter, item, bar_item, topic_pages in TOPICS:
            with self.subTest(topic=letter.upper()):
                term, screen = self.open_topic(letter, item, bar_item)
                self.assert_page(screen, topic_pages[0])
                # Forward to the last page and back to the first, with one PgUp before and one PgDn and
                # one PgUp beyond the ends, which must leave the page as it is.
                last = len(topic_pages) - 1
                walk = [("PgUp", 0)] + [("PgDn", min(n, last)) for n in range(1, last + 2)]
                walk += [("PgUp", max(n, 0)) for n in range(last - 1, -2, -1)]
                for key, page in walk:
                    self.assert_page(term.press(key), topic_pages[page])
                self.leave_topic(term, bar_item)
                term.close()

    def test_other_keys_leave_the_page_and_the_topic_starts_again_on_page_1(self):
        for letter, item, bar_item, topic_pages in TOPICS:
            with self.subTest(topic=letter.upper()):
                term, _ = self.open_topic(letter, item, bar_item)
                page = min(1, len(topic_pages) - 1)  # page 2 where there is one
                if page:
                    term.press("PgDn")
                for key in ("Down", "Up", "Enter", "Home", "F1", "q", "Space"):
                    self.assert_page(term.press(key), topic_pages[page])
                self.leave_topic(term, bar_item)
                self.assert_page(term.press(letter.swapcase()), topic_pages[0])
                self.leave_topic(term, bar_item)
                term.type("x")
                self.assertEqual(term.exit_code(), 0)
                term.close()


if __name__ == "__main__":
    unittest.main()
