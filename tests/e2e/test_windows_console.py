"""The Windows console front end, run under Wine in a tmux pane: Wine's console shows the program's screen
buffer as it is written and turns the pane's keys into the console's key events.

The probe (QUORVIX_PROBE, a small program on the front end alone: tests/console/windows_console_probe.cpp)
names every key it reads on row 5, which tells the front end's part of each key from the program's. The
Windows build runs these tests with QUORVIX_EMULATOR set to Wine; elsewhere they are skipped.

What Wine's console does not do, and these tests therefore leave to the unit tests of the translation:
it sends no resize of the pane to the program and no mouse events, marks no key as a grey one beside the
keypad (so Alt with a cursor key reads as Alt with the keypad there), does not know the pane's Home and
End in tmux's form (ESC [ 1 ~, ESC [ 4 ~: the tests send ESC [ H and ESC [ F), and shows the console's
sixteen colours as the terminal's, not through the console's colour table.
"""

import os
import unittest

from harness import TerminalTest, launcher

ROW = 5  # where the probe names the last key
BLACK = (0, None)  # Wine's console shows a black background as the terminal's own


def probe():
    path = os.environ.get("QUORVIX_PROBE")
    if not path or "wine" not in os.environ.get("QUORVIX_EMULATOR", ""):
        raise unittest.SkipTest("QUORVIX_PROBE is not set to a Windows build run through Wine")
    return launcher(path)


def ansi(pc):
    """The terminal's colour number of a PC colour: the PC numbers them blue-green-red from bit 0."""
    return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2) | (pc & 8)


class ProbeTest(TerminalTest):
    def start_probe(self, **options):
        term = self.start(binary=probe(), **options)
        term.wait_for("ready")
        return term

    def named(self, term):
        return term.row(ROW).rstrip()


class ScreenTest(ProbeTest):
    def test_the_cells_are_shown_as_written_glyph_and_colour(self):
        term = self.start_probe()
        self.assertEqual(term.text_at(1, 1, 38), "╔══ Windows console probe ══╗ ░▒▓█ été")
        title = term.cell(5, 1)
        self.assertEqual((title.fg, title.bg), (15, ansi(1)))
        for colour in range(16):
            cell = term.cell(2 + 4 * colour, 3)
            self.assertEqual(cell.char, "%X" % colour)
            self.assertEqual(cell.bg, ansi(colour), "background %d" % colour)
        corner = term.cell(80, 25)
        self.assertEqual((corner.char, corner.fg, corner.bg), ("Z", ansi(14), ansi(4)))
        self.assertEqual(term.text_at(1, 25, 19), "bottom right corner")
        self.assertEqual(term.cursor(), (12, 10))
        self.assertTrue(term.cursor_visible())

    def test_no_color_gives_the_monochrome_look(self):
        term = self.start_probe(env={"NO_COLOR": "1"})
        title = term.cell(5, 1)
        self.assertEqual(title.fg, 15)
        self.assertIn(title.bg, BLACK)
        reversed_ = term.cell(2 + 4 * 15, 3)  # black on light grey, the blink bit a bright background
        self.assertEqual((reversed_.char, reversed_.bg), ("F", 15))
        grey = term.cell(2 + 4 * 7, 3)  # white on light grey: white on black
        self.assertEqual((grey.char, grey.fg), ("7", 15))
        self.assertIn(grey.bg, BLACK)
        blue = term.cell(2 + 4 * 1, 3)  # white on blue: white on black
        self.assertEqual(blue.char, "1")
        self.assertIn(blue.bg, BLACK)

    def test_the_cursor_is_hidden_and_shown_again(self):
        term = self.start_probe(settle=True)
        term.press("h")
        self.assertFalse(term.cursor_visible())
        term.press("i")
        self.assertTrue(term.cursor_visible())
        self.assertEqual(term.cursor(), (12, 10))

    def test_a_window_too_small_shows_the_notice_and_keys_are_thrown_away(self):
        term = self.start(binary=probe(), size=(60, 20))
        term.wait_for("Quorvix needs a console window of at least 80 x 25 (now 60 x")
        term.send_keys("Escape")  # thrown away: Esc would end the probe with 0
        term.send_keys("C-c")
        self.assertEqual(term.exit_code(), 255)

    def test_a_larger_window_has_the_screen_centred(self):
        term = self.start_probe(size=(100, 30))
        self.assertEqual(term.text_at(11, 3, 8), "╔══ Wind")
        self.assertIn(term.cell(10, 3).bg, BLACK)
        self.assertEqual(term.cell(90, 27).char, "Z")
        self.assertEqual(term.cursor(), (22, 12))


class KeyTest(ProbeTest):
    def test_keys_arrive_as_the_pc_gives_them(self):
        term = self.start_probe(settle=True)
        cases = [
            ("a", "key 97"),
            ("Z", "key 90"),
            ("é", "key 130"),
            ("Enter", "key 13"),
            ("BSpace", "key 8"),
            ("Tab", "key 9"),
            ("BTab", "extended 15"),
            ("C-a", "key 1"),
            ("Up", "extended 72"),
            ("Down", "extended 80"),
            ("Left", "extended 75"),
            ("Right", "extended 77"),
            ("C-Right", "extended 116"),
            ("PgUp", "extended 73"),
            ("PgDn", "extended 81"),
            ("C-PgDn", "extended 118"),
            ("IC", "extended 82"),
            ("DC", "extended 83"),
            ("F1", "extended 59"),
            ("F3", "extended 61"),
            ("S-F3", "extended 86"),
            ("C-F1", "extended 94"),
            ("F10", "extended 68"),
            ("F12", "extended 134"),
            ("M-x", "extended 45"),
            ("M-1", "extended 120"),
        ]
        for key, named in cases:
            term.press(key)
            self.assertEqual(self.named(term), named, key)
        for sequence, named in [(b"\x1b[H", "extended 71"), (b"\x1b[F", "extended 79")]:
            term.press_bytes(sequence)
            self.assertEqual(self.named(term), named, sequence)

    def test_text_typed_at_once_is_a_paste(self):
        term = self.start_probe()
        term.type("Smith & Söhne")
        term.wait_for("paste [Smith & Söhne]")

    def test_keys_typed_during_a_sleep_wait_for_it_to_end(self):
        term = self.start_probe()
        term.type("s")
        term.wait_for("sleeping")
        term.type("q")
        term.wait_for("key 113")


class EndTest(ProbeTest):
    def test_esc_ends_with_0_and_leaves_the_last_words(self):
        term = self.start_probe()
        term.send_keys("Escape")
        self.assertEqual(term.exit_code(), 0)
        term.wait_for("The probe has ended.")

    def test_ctrl_c_is_the_break_key(self):
        term = self.start_probe()
        term.send_keys("C-c")
        self.assertEqual(term.exit_code(), 255)
        term.wait_for("^C")

    def test_ctrl_c_during_a_sleep_ends_it(self):
        term = self.start_probe()
        term.type("s")
        term.wait_for("sleeping")
        term.send_keys("C-c")
        self.assertEqual(term.exit_code(), 255)


if __name__ == "__main__":
    unittest.main()
