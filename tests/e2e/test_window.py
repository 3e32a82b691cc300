"""The window around the 80 x 25 screen: a small one is asked to grow and given its size back at the end,
a larger one shows the screen centred on black."""

import os
import re
import unittest

from harness import TerminalTest, compile_terminfo, screen_origin

GROW = b"\x1b[8;25;80t"  # xterm's window operation: 25 rows of 80 columns


def size_back(width, height):
    return b"\x1b[8;%d;%dt" % (height, width)


def modes_alike(test, term):
    """The terminal's modes were given back as they were; its size is the window's own."""
    before, after = (re.sub(r"rows \d+; columns \d+;", "", text) for text in term.tty_settings())
    test.assertEqual(before, after)


# xterm says who it is in the environment; only terminals that do so and take the request are asked.
XTERM = {"XTERM_VERSION": "XTerm(379)"}


class SmallWindowTest(TerminalTest):
    def start_small(self, env=XTERM, **options):
        return self.start(size=(80, 24), env=env, output=os.path.join(self.folder, "output"), **options)

    def test_a_window_that_grows_when_asked_shows_the_screen_and_gets_its_size_back(self):
        term = self.start_small()
        term.wait_for_output(GROW)
        term.resize(80, 25)  # what a terminal that takes the request does
        self.open_menu(term)
        self.assertEqual(term.cell(1, 1).char, "╔")
        term.type("x")
        self.assertEqual(term.exit_code(), 0)
        written = term.wait_for_output(size_back(80, 24), after=GROW)
        self.assertEqual(written.count(GROW), 1)
        term.wait_for("Thank you for considering Quorvix!")
        modes_alike(self, term)

    def test_a_window_that_does_not_grow_keeps_the_notice_and_is_asked_once_a_run(self):
        term = self.start_small()
        term.wait_for("Quorvix needs a terminal of at least 80 x 25 (now 80 x 24)")
        term.wait_for_output(GROW)
        term.resize(70, 20)
        term.wait_for("(now 70 x 20)")
        self.assertEqual(term.output_bytes().count(GROW), 1, "still the same small window")
        term.resize(80, 25)
        term.wait_for("Press any key to continue . . .")
        term.resize(79, 25)
        term.wait_for("(now 79 x 25)")
        term.send_keys("C-c")
        self.assertEqual(term.exit_code(), 255)
        term.wait_for("^C")
        # Asked again, a terminal still answering the first request may not survive it.
        self.assertEqual(term.output_bytes().count(GROW), 1, "asked once a run")
        term.wait_for_output(size_back(80, 24), after=GROW)
        modes_alike(self, term)

    def test_a_terminal_that_does_not_take_the_request_is_never_asked(self):
        # pterm passes for xterm (TERM=xterm and nothing of its own) and can abort on the request; konsole
        # resizes its grid but not its window, also where it inherited xterm's variable.
        cases = (("pterm", "xterm", {}), ("konsole", "xterm-256color", {"KONSOLE_VERSION": "221203", **XTERM}))
        for name, term_type, env in cases:
            with self.subTest(name):
                term = self.start(size=(80, 24), env=env, term=term_type, output=os.path.join(self.folder, name))
                term.wait_for("Quorvix needs a terminal of at least 80 x 25 (now 80 x 24)")
                term.resize(80, 25)
                term.wait_for("Press any key to continue . . .")
                term.send_keys("C-c")
                self.assertEqual(term.exit_code(), 255)
                self.assertNotIn(b"\x1b[8;", term.output_bytes())
                term.close()

    def test_a_window_large_enough_is_never_asked(self):
        term = self.start(output=os.path.join(self.folder, "output"))
        self.open_menu(term)
        term.type("x")
        self.assertEqual(term.exit_code(), 0)
        self.assertIsNone(re.search(rb"\x1b\[8;\d+;\d+t", term.output_bytes()))


# Without bce the margin is written as blanks in black rather than erased, and tmux reports the black of
# every one of them (it reports no background for the cells that erasing cleared).
NO_BCE_TERMINFO = "quorvix-nobce|xterm-256color without background colour erase, bce@, use=xterm-256color,\n"


class LargeWindowTest(TerminalTest):
    def assert_black_margins(self, screen, width, height, erased_report_no_background):
        left, top = screen_origin(width, height)
        grounds = (16, None) if erased_report_no_background else (16,)
        for row in range(1, height + 1):
            for column in range(1, width + 1):
                if left < column <= left + 80 and top < row <= top + 25:
                    continue
                cell = screen.cell(column, row)
                self.assertEqual(cell.char, " ", "margin cell %d, %d" % (column, row))
                self.assertIn(cell.bg, grounds, "margin cell %d, %d" % (column, row))
        self.assertEqual(screen.cell(left, top + 1).bg, 16, "the margin beside the screen is written in black")

    def test_the_screen_stands_centred_on_black_and_keeps_its_own_coordinates(self):
        terminfo = compile_terminfo(self, NO_BCE_TERMINFO)
        for term_type in ("xterm-256color", "quorvix-nobce"):
            with self.subTest(term=term_type):
                self.assert_centred(term_type, {"TERMINFO": terminfo}, term_type == "xterm-256color")

    def assert_centred(self, term_type, env, erased_report_no_background):
        term = self.start(size=(100, 32), settle=True, term=term_type, env=env)
        left, top = screen_origin(100, 32)
        self.assertEqual((left, top), (10, 3))
        screen = term.settle()  # compared with the recorded screen at the centre
        self.assertEqual(screen.cell(left + 17, top + 14).char, "╔")
        self.assert_black_margins(screen, 100, 32, erased_report_no_background)
        screen = term.press("q")
        self.assertEqual(screen.cell(left + 20, top + 8).bg, 248, "the bar on item A")
        screen = term.press("Down")
        self.assertEqual(screen.cell(left + 20, top + 9).bg, 248, "the bar on item B")
        self.assert_black_margins(screen, 100, 32, erased_report_no_background)
        term.press("j")
        term.press("y")
        term.press("a")  # press() finds the cursor after the a in the first field, at the centre too
        self.assertEqual(term.cursor(), (left + 14, top + 4))
        term.resize(80, 25)
        term.wait_for(lambda t: t.text_at(13, 4, 1) == "a" and t.cursor() == (14, 4))
        term.press("Escape")
        term.type("x")
        self.assertEqual(term.exit_code(), 0)
        term.close()


if __name__ == "__main__":
    unittest.main()
