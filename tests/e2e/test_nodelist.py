"""Menu item F in a real terminal: the systems of a nodelist, three to a page, paged with the arrow and
page keys and left with Esc; and the search dialog when there is no nodelist at all."""

import os
import unittest

from harness import TerminalTest, shows_main_menu

FIXTURE = os.path.join(os.environ.get("QUORVIX_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", "..")),
                       "tests", "fixtures", "nodelists", "QUORLIST.101")


LABEL = "System name     : "



def top_system(screen):
    """The name of the system at the top of the page, or the top line as it is."""
    line = screen.text_at(2, 2, 78).rstrip()
    return line[len(LABEL):] if line.startswith(LABEL) else line


def top_system_is(name):
    return lambda t: top_system(t) == name


def read_fixture():
    with open(FIXTURE, "rb") as f:
        return f.read()


class NodelistTest(TerminalTest):
    def test_systems_page_by_three_and_esc_returns_to_the_menu(self):
        # An older list beside it must not be the one shown.
        term = self.start(files={"QUORLIST.101": read_fixture(), "QUORLIST.099": b",1,Old_One,A,B,C,300\r\n"},
                          settle=True)
        term.press("Enter")
        screen = term.press("f")
        self.assertIn("Quorvix FIDO Systems Listing", screen.row(1))
        self.assertEqual(top_system(screen), "Quorvix Zone Hub")
        self.assertEqual(screen.text_at(2, 5, 78).rstrip(), "System type     : Zone coordinator  Address: 57:57/0")
        self.assertEqual(screen.text_at(2, 7, 78).rstrip(),
                         "Modem speed: 9600   Error correction: No  Compression: Yes")
        self.assertEqual(screen.text_at(2, 8, 78).rstrip(), "Modem type: CCITT V.32bis   Crash mail: Yes")
        self.assertEqual(screen.text_at(2, 10, 78).rstrip(), "System name     : Cedar Net")
        self.assertEqual(screen.text_at(2, 18, 78).rstrip(), "System name     : Alder Relay")
        self.assertNotEqual(screen.cell(2, 2).fg, screen.cell(2, 3).fg)  # the name line stands out
        # PgDn and Down past the last system, Up and PgUp above the first, and keys without a meaning here
        # must leave the page as it is.
        steps = [("PgDn", "The Copper Kettle BBS"), ("PgDn", "Riverbend Station"), ("PgDn", "Riverbend Station"),
                 ("Down", "Riverbend Station"), ("Enter", "Riverbend Station"), ("q", "Riverbend Station"),
                 ("PgUp", "The Copper Kettle BBS"), ("Up", "Alder Relay"), ("Down", "The Copper Kettle BBS"),
                 ("PgUp", "Quorvix Zone Hub"), ("Up", "Quorvix Zone Hub"), ("PgUp", "Quorvix Zone Hub"),
                 ("Home", "Quorvix Zone Hub")]
        for key, top in steps:
            screen = term.press(key)
            self.assertEqual(top_system(screen), top, "after %s" % key)
            if top == "Riverbend Station":
                self.assertEqual(screen.text_at(2, 10, 78).strip(), "", "the last system stands alone")
        self.assertEqual(screen.text_at(2, 10, 78).rstrip(), "System name     : Cedar Net")
        term.press("Escape")
        term.wait_for(shows_main_menu)
        term.type("x")
        self.assertEqual(term.exit_code(), 0)

    def test_missing_nodelist_shows_the_search_dialog_and_retry_finds_it(self):
        term = self.start()
        self.open_menu(term)
        term.type("f")
        term.wait_for("Searching for latest QUORLIST.??? file")
        self.assertIn("Searching for latest QUORLIST.??? file", term.row(12))
        with open(os.path.join(self.folder, "QUORLIST.101"), "wb") as f:
            f.write(read_fixture())
        term.type("r")
        term.wait_for(top_system_is("Quorvix Zone Hub"))
        term.send_keys("Escape")
        term.wait_for(shows_main_menu)
        term.type("x")
        self.assertEqual(term.exit_code(), 0)

    def test_abort_in_the_search_dialog_ends_the_program(self):
        term = self.start()
        self.open_menu(term)
        term.type("f")
        term.wait_for("Searching for latest QUORLIST.??? file")
        term.type("a")
        self.assertEqual(term.exit_code(), 0)
        term.wait_for("Program aborted.")


if __name__ == "__main__":
    unittest.main()
