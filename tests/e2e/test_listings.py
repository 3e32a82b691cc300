"""Menu items D and E in a real terminal: a listing paged with the arrow and page keys, and the I/O
error dialog for a missing listing, with Retry and with Abort."""

import os
import unittest

from harness import TerminalTest

CONFERENCES = "".join("Conference %d\r\n" % n for n in range(1, 100))
MEMBERS = "The Copper Kettle BBS  503-555-0142\r\nLantern Hollow  503-555-0199\r\n"


def shows_main_menu(t):
    """The menu is back, with the cursor hidden."""
    return "X.......Exit this program" in t.row(18) and not t.cursor_visible()


def top_line_is(text):
    return lambda t: t.text_at(2, 2, 78).rstrip() == text


class ListingTest(TerminalTest):
    def open_menu(self, term):
        term.wait_for("Press any key to continue . . .")
        term.send_keys("Enter")
        term.wait_for(shows_main_menu)

    def test_listing_pages_with_the_arrow_and_page_keys(self):
        term = self.start(files={"QUORVIX.CNF": CONFERENCES})
        self.open_menu(term)
        term.type("d")
        term.wait_for("Conference Listing (available in QUORVIX.CNF)")
        term.wait_for(top_line_is("Conference 1"))
        self.assertEqual(term.text_at(2, 24, 78).rstrip(), "Conference 23")
        self.assertEqual(term.text_at(1, 1, 1), "\u2554")
        self.assertFalse(term.cursor_visible())
        for key, top in (("PgDn", "Conference 24"), ("PgDn", "Conference 47"), ("Down", "Conference 48"),
                         ("PgUp", "Conference 25"), ("Up", "Conference 24"), ("PgUp", "Conference 1"),
                         ("Up", "Conference 1")):
            term.send_keys(key)
            term.wait_for(top_line_is(top))
        term.send_keys("Escape")
        term.wait_for(shows_main_menu)
        term.type("x")
        self.assertEqual(term.exit_code(), 0)

    def test_member_listing_has_its_own_frame(self):
        term = self.start(files={"quorvix.bbs": MEMBERS})
        self.open_menu(term)
        term.type("e")
        term.wait_for("BBS Listing (available in QUORVIX.BBS)")
        term.wait_for(top_line_is("The Copper Kettle BBS  503-555-0142"))
        term.send_keys("Escape")
        term.wait_for(shows_main_menu)
        term.type("x")
        self.assertEqual(term.exit_code(), 0)

    def test_missing_listing_is_retried_once_it_exists(self):
        term = self.start()
        self.open_menu(term)
        term.type("d")
        term.wait_for("Opening QUORVIX.CNF")
        term.wait_for("File not found")
        with open(os.path.join(self.folder, "QUORVIX.CNF"), "wb") as f:
            f.write(CONFERENCES.encode("ascii"))
        term.type("r")
        term.wait_for(top_line_is("Conference 1"))
        self.assertNotIn("File not found", "\n".join(term.screen()))
        term.send_keys("Escape")
        term.wait_for(shows_main_menu)
        term.type("x")
        self.assertEqual(term.exit_code(), 0)

    def test_abort_ends_the_program(self):
        term = self.start()
        self.open_menu(term)
        term.type("d")
        term.wait_for("File not found")
        term.type("A")
        self.assertEqual(term.exit_code(), 0)
        term.wait_for("Program aborted.")


if __name__ == "__main__":
    unittest.main()
