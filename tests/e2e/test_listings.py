"""Menu items D and E in a real terminal: a listing paged with the arrow and page keys, and the I/O
error dialog for a missing listing, with Retry and with Abort."""

import os
import unittest

from harness import TerminalTest, shows_main_menu

CONFERENCES = "".join("Conference %d\r\n" % n for n in range(1, 100))
MEMBERS = "The Copper Kettle BBS  503-555-0142\r\nLantern Hollow  503-555-0199\r\n"



def top_line_is(text):
    return lambda t: t.text_at(2, 2, 78).rstrip() == text


class ListingTest(TerminalTest):
    def test_listing_pages_with_the_arrow_and_page_keys(self):
        term = self.start(files={"QUORVIX.CNF": CONFERENCES}, settle=True)
        term.press("Enter")
        screen = term.press("d")
        self.assertEqual(screen.text_at(19, 1, 45), "Conference Listing (available in QUORVIX.CNF)")
        self.assertEqual(screen.text_at(2, 2, 78).rstrip(), "Conference 1")
        self.assertEqual(screen.text_at(2, 24, 78).rstrip(), "Conference 23")
        self.assertEqual(screen.text_at(1, 1, 1), "\u2554")
        self.assertFalse(term.cursor_visible())
        # 99 lines and the empty one after the last CR LF: PgDn stops once the top line is 93. Up at the
        # top, PgDn at the end and keys without a meaning here must leave the page as it is.
        steps = [("Up", 1), ("PgDn", 24), ("PgDn", 47), ("Down", 48), ("PgUp", 25), ("Up", 24), ("PgUp", 1),
                 ("Up", 1), ("Home", 1), ("Enter", 1), ("q", 1), ("PgDn", 24), ("PgDn", 47), ("PgDn", 70),
                 ("PgDn", 93), ("PgDn", 93), ("Down", 94), ("Left", 94), ("F1", 94)]
        for key, top in steps:
            screen = term.press(key)
            self.assertEqual(screen.text_at(2, 2, 78).rstrip(), "Conference %d" % top, "after %s" % key)
        self.assertEqual(screen.text_at(2, 7, 78).rstrip(), "Conference 99")
        self.assertEqual(screen.text_at(2, 8, 78).strip(), "")
        term.press("Escape")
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
