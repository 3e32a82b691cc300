"""The Windows console front end, run under Wine in a tmux pane: Wine's console shows the program's screen
buffer as it is written and turns the pane's keys into the console's key events.

The program itself (QUORVIX_BINARY, quorvix.exe) is checked against the screens it records
(QUORVIX_DUMP_FRAMES): every cell of the pane is the recorded cell's glyph in its colours, so that what
Windows shows is what the program drew, as the Linux tests check it of a terminal. The probe
(QUORVIX_PROBE, a small program on the front end alone: tests/console/windows_console_probe.cpp) names
every key it reads on row 5, which tells the front end's part of each key from the program's. The Windows
build runs these tests with QUORVIX_EMULATOR set to Wine; elsewhere they are skipped.

What Wine's console does not do, and these tests therefore leave to the unit tests of the translation:
it sends no resize of the pane to the program and no mouse events (the probe puts clicks and the wheel
into its own console input instead, for the front end to read as the console's), marks no key as a grey one beside the
keypad (so Alt with a cursor key reads as Alt with the keypad there), does not know the pane's Home and
End in tmux's form (ESC [ 1 ~, ESC [ 4 ~: the tests send ESC [ H and ESC [ F), and shows the console's
sixteen colours as the terminal's, not through the console's colour table.
"""

import os
import time
import unittest

from harness import (CURSOR_HIDDEN, DEFAULT_TIMEOUT, HEIGHT, WIDTH, Screen, TerminalTest, binary_path, launcher,
                     shows_main_menu)

ROW = 5  # where the probe names the last key
BLACK = (0, None)  # Wine's console shows a black background as the terminal's own


def under_wine():
    return "wine" in os.environ.get("QUORVIX_EMULATOR", "")


def program():
    if not os.environ.get("QUORVIX_BINARY", "").endswith(".exe") or not under_wine():
        raise unittest.SkipTest("QUORVIX_BINARY is not a Windows build run through Wine")
    return binary_path()


def probe():
    path = os.environ.get("QUORVIX_PROBE")
    if not path or not under_wine():
        raise unittest.SkipTest("QUORVIX_PROBE is not set to a Windows build run through Wine")
    return launcher(path)


def ansi(pc):
    """The terminal's colour number of a PC colour: the PC numbers them blue-green-red from bit 0."""
    return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2) | (pc & 8)


def glyph(code):
    """The pane's character for a code page 437 character; None for the control codes' symbols, which
    Python's code page leaves as control characters."""
    if code in (0x00, 0x20, 0xFF):
        return " "
    if code < 0x20 or code == 0x7F:
        return None
    return bytes([code]).decode("cp437")


def colours(attribute):
    """The terminal's (foreground, background) of a PC attribute; blink is a bright background."""
    return ansi(attribute & 0x0F), ansi((attribute >> 4) & 0x07) + (8 if attribute & 0x80 else 0)


def mismatch(screen, cursor, frame):
    """Where the pane differs from the recorded screen: every cell's glyph, its colours where the cell
    has ink (a blank's foreground shows nothing), and the cursor; None where it shows it exactly. Wine
    draws black backgrounds and light grey ink sometimes in those colours and sometimes as the terminal's
    own, so the two count alike."""
    for row in range(HEIGHT):
        for column in range(WIDTH):
            code, attribute = frame[2 * (row * WIDTH + column)], frame[2 * (row * WIDTH + column) + 1]
            cell = screen.cells[row][column]
            foreground, background = colours(attribute)
            wanted = glyph(code)
            if wanted is not None and cell.char != wanted:
                return "cell %d,%d is %r, not %r" % (column + 1, row + 1, cell.char, wanted)
            if (0 if cell.bg is None else cell.bg) != background:
                return "cell %d,%d has background %r, not %d" % (column + 1, row + 1, cell.bg, background)
            if cell.char != " " and (7 if cell.fg is None else cell.fg) != foreground:
                return "cell %d,%d has foreground %r, not %d" % (column + 1, row + 1, cell.fg, foreground)
    column, row, shape_start = frame[-4], frame[-3], frame[-2]
    visible = not shape_start & CURSOR_HIDDEN
    if cursor[0] != visible:
        return "the cursor is %s" % ("hidden" if visible else "shown")
    if visible and cursor[1:] != (column, row):
        return "the cursor is at %d,%d, not %d,%d" % (cursor[1], cursor[2], column, row)
    return None


def settle(term, after=0):
    """Waits until the program has recorded more than after screens and the pane shows the last one
    exactly; returns the pane as a Screen."""
    deadline = time.monotonic() + DEFAULT_TIMEOUT
    while True:
        if term.frame_count() > after:
            screen = Screen(term.cells())
            difference = mismatch(screen, term.cursor_state(), term.last_frame())
            if difference is None:
                return screen
        if time.monotonic() > deadline:
            raise AssertionError("the pane does not show the program's screen (%s):\n%s" % (difference if
                                 term.frame_count() > after else "no new screen", term.dump()))
        time.sleep(0.01)


def press(term, key):
    """Sends a key (a tmux key name, one character, or bytes as the terminal sends them) and waits until
    the pane shows the screen that follows from it exactly."""
    count = term.frame_count()
    if isinstance(key, bytes):
        term.send_bytes(key)
    elif len(key) == 1:
        term.type(key)
    else:
        term.send_keys(key)
    return settle(term, count)


class ProgramTest(TerminalTest):
    def start_program(self, **options):
        term = self.start(binary=program(), settle=True, **options)
        settle(term)
        return term

    def test_the_opening_screen_and_the_menu_as_the_program_drew_them(self):
        term = self.start_program()
        self.assertEqual(term.row(24)[:31], "Press any key to continue . . .")
        screen = press(term, "Enter")
        self.assertTrue(shows_main_menu(term))
        self.assertEqual(screen.cell(20, 8).bg, 7)  # the bar on item A
        screen = press(term, "Down")
        self.assertEqual(screen.cell(20, 9).bg, 7)
        self.assertNotEqual(screen.cell(20, 8).bg, 7)
        screen = press(term, "Up")
        self.assertEqual(screen.cell(20, 8).bg, 7)
        term.type("x")
        self.assertEqual(term.exit_code(), 0)
        term.wait_for("Thank you for considering Quorvix!")


    def test_a_topic_pages_and_esc_goes_back(self):
        term = self.start_program()
        press(term, "Enter")
        first = press(term, "a")
        second = press(term, "PgDn")
        self.assertNotEqual(second.rows, first.rows)
        self.assertEqual(press(term, "PgUp").rows, first.rows)
        press(term, "Escape")
        self.assertTrue(shows_main_menu(term))
        term.type("x")
        self.assertEqual(term.exit_code(), 0)

    def test_a_listing_scrolls_by_lines_and_pages(self):
        conferences = "".join("Conference %d\r\n" % n for n in range(1, 100))
        term = self.start_program(files={"QUORVIX.CNF": conferences})
        press(term, "Enter")
        screen = press(term, "d")
        self.assertEqual(screen.text_at(19, 1, 45), "Conference Listing (available in QUORVIX.CNF)")
        for key, top in [("PgDn", 24), ("Down", 25), ("PgUp", 2), ("Up", 1)]:
            screen = press(term, key)
            self.assertEqual(screen.text_at(2, 2, 78).rstrip(), "Conference %d" % top, key)
        press(term, "Escape")
        term.type("x")
        self.assertEqual(term.exit_code(), 0)

    def test_the_application_takes_typed_and_pasted_answers_and_esc_leaves_it(self):
        term = self.start_program()
        press(term, "Enter")
        press(term, "j")
        screen = press(term, "Y")
        self.assertIn("<PgDn> for next screen", screen.row(25))
        self.assertTrue(term.cursor_visible())
        for key in "Qu":
            screen = press(term, key)
        term.type("illfeather")  # handed over at once: a paste, into the field as typed
        term.wait_for("Quillfeather")
        screen = press(term, b"\x1b[H")  # Home as Wine knows it
        screen = press(term, "IC")  # insert mode: the block cursor
        screen = press(term, "M")
        self.assertIn("MQuillfeather", "".join(screen.rows))
        press(term, "Escape")
        self.assertTrue(shows_main_menu(term))
        term.type("x")
        self.assertEqual(term.exit_code(), 0)
        self.assertEqual([name for name in os.listdir(self.folder) if name.endswith(".APL")], [])

    def test_ctrl_c_ends_the_program_with_255(self):
        term = self.start_program()
        press(term, "Enter")
        term.send_keys("C-c")
        self.assertEqual(term.exit_code(), 255)
        term.wait_for("^C")

    def test_a_window_too_small_shows_the_notice(self):
        term = self.start(binary=program(), size=(80, 24))
        term.wait_for("Quorvix needs a console window of at least 80 x 25 (now 80 x 24)")
        # Thrown away: Enter would go on to the menu, where x ends the program with 0. Ctrl-C comes
        # through the console's control handler, not in line with the keys, so it is sent after keys that
        # can stand next to it (Wine's console reads Esc and the next byte as Alt with that key).
        term.send_keys("Enter")
        term.type("x")
        term.send_keys("C-c")
        self.assertEqual(term.exit_code(), 255)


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
        settle(term)
        press(term, "h")
        self.assertFalse(term.cursor_visible())
        press(term, "i")
        self.assertTrue(term.cursor_visible())
        self.assertEqual(term.cursor(), (12, 10))

    def test_a_window_too_small_shows_the_notice_broken_between_words(self):
        term = self.start(binary=probe(), size=(60, 20))
        term.wait_for("Quorvix needs a console window of at least 80 x 25 (now 60 x")
        self.assertEqual(term.row(11).strip(), "20)")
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
        settle(term)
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
            press(term, key)
            self.assertEqual(self.named(term), named, key)
        for sequence, named in [(b"\x1b[H", "extended 71"), (b"\x1b[F", "extended 79")]:
            press(term, sequence)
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


class InjectedInputTest(ProbeTest):
    """Input that Wine's console cannot make, put into the console's input by the probe itself (M, W, T)
    and read by the front end as it would read the console's own."""

    def keys_since_c(self, term, keys):
        term.type("c")
        term.wait_for(lambda t: t.row(7).rstrip() == "key 99")
        term.type(keys)

    def test_a_click_and_the_wheel_are_noted_in_the_screens_cells(self):
        term = self.start_probe()
        self.keys_since_c(term, "m")
        term.wait_for(lambda t: t.row(7).rstrip() == "key 99, key 109, click at 40,7")
        self.keys_since_c(term, "w")
        term.wait_for(lambda t: t.row(7).rstrip() == "key 99, key 119, wheel up at 40,7, wheel down at 40,7")

    def test_a_click_in_a_larger_window_is_noted_in_the_centred_screens_cells(self):
        term = self.start_probe(size=(100, 30))
        term.type("m")  # the window's cell 40,7 is the screen's 30,5 with the screen at 11,3
        term.wait_for("click at 30,5")

    def test_keys_typed_ahead_are_keys_in_their_order_not_a_paste(self):
        term = self.start_probe()
        self.keys_since_c(term, "t")
        term.wait_for(lambda t: t.row(7).rstrip() == "key 99, key 116, key 97, key 98")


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
