"""The program's shell in a real terminal: opening screen, main menu, the ways out and the terminal
given back."""

import os
import shutil
import signal
import tempfile
import unittest

from harness import Terminal, TerminalTest, binary_path

LIGHT_GREY = 248  # the VGA AAAAAA as an xterm colour
BLACK = 16
YELLOW = 227  # FFFF55
MENU_ROWS = range(8, 19)  # items A-J and X


class ShellTest(TerminalTest):
    def open_menu(self, **options):
        term = self.start(**options)
        rows = term.wait_for("Press any key to continue . . .")
        self.assertEqual(rows[23][:31], "Press any key to continue . . .")
        term.type("q")
        term.wait_for("Exit this program")
        return term

    def open_settled_menu(self):
        """The menu in a run whose keys are sent with press()."""
        term = self.start(settle=True)
        self.assertEqual(self.bar_row(term.press("q").cells), 8)
        return term

    def bar_row(self, cells):
        """The menu row whose item letter is drawn black on light grey, or None."""
        rows = [row for row in MENU_ROWS if cells[row - 1][19].bg == LIGHT_GREY]
        return rows[0] if len(rows) == 1 else None

    def wait_for_bar(self, term, row):
        term.wait_for(lambda t: self.bar_row(t.cells()) == row)

    def assert_bar_after(self, term, key, row):
        screen = term.press(key)
        self.assertEqual(self.bar_row(screen.cells), row, "after %s:\n%s" % (key, screen.dump()))

    def assert_terminal_given_back(self, term):
        before, after = term.tty_settings()
        self.assertEqual(before, after, "the terminal settings were not restored")
        self.assertRegex(after, r"(^|\s)icanon(\s|$)")
        self.assertRegex(after, r"(^|\s)echo(\s|$)")

    def test_opening_screen_leads_to_the_menu_with_the_bar_on_item_a(self):
        term = self.open_menu()
        self.wait_for_bar(term, 8)
        row = term.cells()[7]
        self.assertTrue(all(cell.bg == LIGHT_GREY for cell in row[1:79]), "the bar covers columns 2-79")
        self.assertNotEqual(row[0].bg, LIGHT_GREY)
        self.assertNotEqual(row[79].bg, LIGHT_GREY)
        self.assertEqual((row[19].char, row[19].fg), ("A", BLACK))
        item_b = term.cell(28, 9)
        self.assertEqual((item_b.char, item_b.fg, item_b.bg), ("N", YELLOW, BLACK))
        self.assertFalse(term.cursor_visible())

    def test_arrow_keys_move_the_bar_and_wrap_and_other_keys_leave_it(self):
        term = self.open_settled_menu()
        steps = [("Up", 18), ("Down", 8), ("Down", 9), ("Up", 8), ("Up", 18), ("Up", 17), ("Down", 18),
                 ("Down", 8), ("Left", 8), ("Right", 8), ("PgUp", 8), ("PgDn", 8), ("Home", 8), ("End", 8),
                 ("F1", 8), ("F10", 8), ("Escape", 8), ("q", 8), ("5", 8), ("Space", 8), ("Down", 9)]
        for key, row in steps:
            self.assert_bar_after(term, key, row)

    def test_a_letter_runs_its_item_and_the_bar_stays_where_it_was(self):
        term = self.open_settled_menu()
        for _ in range(4):
            term.press("Down")
        screen = term.press("c")
        self.assertNotIn("Exit this program", "\n".join(screen.rows))
        self.assert_bar_after(term, "Escape", 12)

    def test_x_lowercase_x_and_enter_on_the_last_item_end_the_program(self):
        for keys in (["X"], ["x"], ["Up", "Enter"]):
            with self.subTest(keys=keys):
                term = self.open_menu()
                term.send_keys(*keys)
                self.assertEqual(term.exit_code(), 0)
                rows = term.wait_for("Thank you for considering Quorvix!")
                self.assertEqual(rows[0].rstrip(), "Thank you for considering Quorvix!")
                self.assertEqual(term.cursor(), (1, 2))
                self.assertTrue(term.cursor_visible())
                self.assert_terminal_given_back(term)
                term.close()

    def test_nosnow_switch_is_accepted(self):
        for switch in ("nosnow", "NOSNOW", "/nosnow"):
            with self.subTest(switch=switch):
                term = self.open_menu(args=[switch])
                term.type("x")
                self.assertEqual(term.exit_code(), 0)
                term.close()

    def test_ctrl_c_is_the_break_key(self):
        for on_menu in (False, True):
            with self.subTest(on_menu=on_menu):
                term = self.open_menu() if on_menu else self.start()
                if not on_menu:
                    term.wait_for("Press any key to continue . . .")
                term.send_keys("C-c")
                self.assertEqual(term.exit_code(), 255)
                term.wait_for("^C")
                self.assertNotIn("Thank you", "\n".join(term.screen()))
                self.assert_terminal_given_back(term)
                term.close()

    def test_ctrl_c_breaks_even_where_the_interrupt_key_is_another(self):
        folder = tempfile.mkdtemp(prefix="quorvix-launcher-")
        self.addCleanup(shutil.rmtree, folder, True)
        launcher = os.path.join(folder, "launch.sh")
        with open(launcher, "w") as f:
            f.write("#!/bin/sh\nstty intr ^X\nexec '%s' \"$@\"\n" % binary_path())
        os.chmod(launcher, 0o755)
        term = Terminal(cwd=self.folder, binary=launcher)
        self.addCleanup(term.close)
        term.wait_for("Press any key to continue . . .")
        term.send_keys("C-c")
        self.assertEqual(term.exit_code(), 255)
        term.wait_for("^C")
        self.assertRegex(term.tty_settings()[1], r"intr = \^X;", "the user's interrupt key is given back")

    def test_flow_control_keys_do_not_freeze_the_screen(self):
        term = self.open_settled_menu()
        for key, row in (("C-s", 8), ("Down", 9), ("C-q", 9)):
            self.assert_bar_after(term, key, row)

    def test_termination_signals_give_the_terminal_back(self):
        for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
            with self.subTest(signal=number.name):
                term = self.open_menu()
                os.kill(term.pid(), number)
                self.assertEqual(term.exit_code(), 128 + number)
                self.assert_terminal_given_back(term)
                term.close()

    def test_a_fatal_signal_still_gives_the_terminal_back(self):
        for number in (signal.SIGSEGV, signal.SIGABRT, signal.SIGTRAP, signal.SIGSYS, signal.SIGXCPU):
            with self.subTest(signal=number.name):
                term = self.open_menu()
                os.kill(term.pid(), number)
                self.assertNotEqual(term.exit_code(), 0)
                self.assert_terminal_given_back(term)
                term.wait_for(lambda t: "Exit this program" not in "\n".join(t.screen()))
                term.close()

    def test_a_file_size_limit_does_not_end_the_run(self):
        # A write past the limit fails with EFBIG, which the I/O error box reports, instead.
        term = self.open_menu()
        os.kill(term.pid(), signal.SIGXFSZ)
        term.type("x")
        self.assertEqual(term.exit_code(), 0)

    def test_a_fatal_signal_sends_no_padding_marks(self):
        term = self.open_menu(term="vt100")  # its sgr0 ends with a delay of 2 ms, "$<2>"
        os.kill(term.pid(), signal.SIGSEGV)
        self.assertNotEqual(term.exit_code(), 0)
        self.assertNotRegex("\n".join(term.screen()), r"\$|<2>")  # the mark may wrap at the last column

    def test_without_a_terminal_it_says_so_in_one_line_and_exits_with_1(self):
        result = self.run_plain()
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, "")
        lines = result.stderr.splitlines()
        self.assertEqual(len(lines), 1, result.stderr)
        self.assertIn("terminal", lines[0])

    def test_an_unknown_terminal_type_is_refused_before_anything_is_drawn(self):
        for term_type in ("no-such-terminal", "dumb", ""):
            with self.subTest(term=term_type):
                term = self.start(term=term_type)
                self.assertEqual(term.exit_code(), 1)
                rows = term.wait_for("quorvix:")
                shown = [row.rstrip() for row in rows if row.strip()]
                self.assertEqual(len(shown), 1, "\n".join(shown))
                self.assert_terminal_given_back(term)
                term.close()


if __name__ == "__main__":
    unittest.main()
