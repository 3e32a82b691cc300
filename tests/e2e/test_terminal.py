"""What only a terminal shows: the PC colours on terminals with 256, 16 and 8 colours, the monochrome
look, glyphs in UTF-8 and other locales, the keys of other terminal families, the escape wait, resizing
and job control."""

import itertools
import os
import shutil
import subprocess
import tempfile
import threading
import time
import unittest

from harness import (DEFAULT_TIMEOUT, POLL_INTERVAL, Terminal, TerminalTest, binary_path, compile_terminfo,
                     screen_origin)

# Cells of the main menu and of the opening screen whose attribute is known: (column, row, character,
# attribute). 07 frame, 0E title and items, 70 the bar; 1E and 1F the opening screen's upper box.
MENU_CELLS = [(1, 1, "╔", 0x07), (13, 2, "Q", 0x0E), (20, 9, "B", 0x0E), (20, 8, "A", 0x70),
              (28, 8, "G", 0x70)]
OPENING_CELLS = [(17, 14, "╔", 0x1E), (24, 14, "I", 0x1F)]

# Which terminal colour each PC colour becomes is the look's to say (its unit test holds the tables);
# here each terminal shows that every PC colour becomes one colour of the kind the terminal takes.
# Each rule gives whether a PC colour may be shown as (colour, bold, dim).
FIXED_XTERM_COLOURS = lambda pc, shown: shown[0] in range(16, 256) and shown[1:] == (False, False)
ANSI_COLOURS = lambda pc, shown: shown[0] in range(16) and shown[1:] == (False, False)
# Bright colours as bold, dark grey as a dim light grey.
EIGHT_COLOURS = lambda pc, shown: shown[0] in range(8) and shown[1:] == (pc > 8, pc == 8)

BOX_GLYPHS = set(chr(c) for c in range(0x2500, 0x2580)) | set("█▓▒░▄▀▌▐")

# A direct-colour terminal as terminfo describes one: colour numbers below 8 are its palette, the others
# red << 16 | green << 8 | blue.
DIRECT_COLOUR_TERMINFO = (
    "quorvix-direct|a terminal with direct colour, RGB, colors#0x1000000, pairs#0x10000,"
    " setaf=\\E[%?%p1%{8}%<%t3%p1%d%e38;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;%p1%{255}%&%d%;m,"
    " setab=\\E[%?%p1%{8}%<%t4%p1%d%e48;2;%p1%{65536}%/%d;%p1%{256}%/%{255}%&%d;%p1%{255}%&%d%;m,"
    " use=xterm-256color,\n")


VGA_COLOURS = [(0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
               (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
               (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
               (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF)]


def direct_colours(black):
    """A rule: each PC colour is sent as its VGA red, green and blue, black as the given value."""
    def rule(pc, shown):
        return shown == (("rgb",) + (black if pc == 0 else VGA_COLOURS[pc]), False, False)
    return rule


# A direct-colour terminfo entry takes the values below 8 as palette colours: black goes out as a grey of 1.
DIRECT_COLOURS = direct_colours((1, 1, 1))


class TerminalLookTest(TerminalTest):
    def opening(self, **options):
        term = self.start(**options)
        term.wait_for("Press any key to continue . . .")
        return term

    def menu(self, term):
        term.type("q")
        term.wait_for("Exit this program")
        term.wait_for(lambda t: t.cell(20, 8).char == "A" and t.cell(20, 9).char == "B")
        return term

    def assert_colours(self, screen, frame, cells, rule, inks, grounds):
        """The cells hold their characters, and every cell with a glyph shows its attribute's PC colours
        each in one look, kept across screens in inks (as foreground: colour, bold, dim) and grounds (as
        background), that the rule allows and that no other PC colour has."""
        for column, row, char, attribute in cells:
            self.assertEqual(screen.cell(column, row).char, char, (column, row))
            self.assertEqual(frame[2 * ((row - 1) * 80 + column - 1) + 1], attribute, (column, row))
        for n in range(80 * 25):
            cell = screen.cells[n // 80][n % 80]
            if cell.char == " ":
                continue
            attribute = frame[2 * n + 1]
            where = "attribute %02X at column %d row %d" % (attribute, n % 80 + 1, n // 80 + 1)
            ink = inks.setdefault(attribute & 15, (cell.fg, cell.bold, cell.dim))
            self.assertEqual((cell.fg, cell.bold, cell.dim), ink, "the foreground of " + where)
            ground = grounds.setdefault(attribute >> 4 & 7, cell.bg)
            self.assertEqual(cell.bg, ground, "the background of " + where)
        looks = {pc: (ground, False, False) for pc, ground in grounds.items()}
        for pc, ink in inks.items():
            self.assertEqual(ink[0], looks.get(pc, ink)[0], "PC colour %d as foreground and background" % pc)
            looks[pc] = ink
        for pc, look in looks.items():
            self.assertTrue(rule(pc, look), "PC colour %d shown as %r" % (pc, look))
        self.assertEqual(len(set(looks.values())), len(looks), "each PC colour its own: %r" % looks)
        return looks

    def assert_both_screens(self, rule, **options):
        term = self.start(settle=True, **options)
        inks, grounds = {}, {}
        self.assert_colours(term.settle(), term.last_frame(), OPENING_CELLS, rule, inks, grounds)
        looks = self.assert_colours(term.press("q"), term.last_frame(), MENU_CELLS, rule, inks, grounds)
        self.assertGreaterEqual(len(looks), 5, "the screens show several colours: %r" % looks)
        return term

    def test_256_colour_terminals_show_the_vga_colours(self):
        self.assert_both_screens(FIXED_XTERM_COLOURS)

    def test_direct_colour_terminals_get_the_vga_values_themselves(self):
        terminfo = compile_terminfo(self, DIRECT_COLOUR_TERMINFO)
        self.assert_both_screens(DIRECT_COLOURS, term="quorvix-direct", env={"TERMINFO": terminfo})

    def test_colorterm_asks_for_the_exact_vga_values(self):
        # rxvt-unicode's 256-colour entry sends even the first eight colours in the 38;5 form.
        for term_type, value, rule in (("xterm-256color", "truecolor", direct_colours((0, 0, 0))),
                                       ("xterm-256color", "24bit", direct_colours((0, 0, 0))),
                                       ("xterm-256color", "yes", FIXED_XTERM_COLOURS),
                                       ("rxvt-unicode-256color", "truecolor", direct_colours((0, 0, 0)))):
            with self.subTest(term=term_type, COLORTERM=value):
                self.assert_both_screens(rule, term=term_type, env={"COLORTERM": value}).close()

    def test_16_colour_terminals_use_the_ansi_colours_in_pc_order(self):
        terminfo = compile_terminfo(
            self, "quorvix-16color|a terminal with 16 colours, colors#16, pairs#256, use=xterm-256color,\n")
        self.assert_both_screens(ANSI_COLOURS, term="quorvix-16color", env={"TERMINFO": terminfo})

    def test_8_colour_terminals_show_bright_colours_as_bold(self):
        for term_type in ("xterm", "linux"):
            with self.subTest(term=term_type):
                self.assert_both_screens(EIGHT_COLOURS, term=term_type)

    def test_no_color_gives_the_monochrome_look(self):
        term = self.opening(env={"NO_COLOR": "1"})
        shown = term.cells()
        self.assertTrue(all(c.fg is None and c.bg is None for row in shown for c in row), "no colours at all")
        logo = [c for c in shown[3] if c.char == "█"]
        self.assertTrue(logo and all(c.bold for c in logo), "0E is bold")
        box = term.cell(24, 14)
        self.assertEqual((box.char, box.bold), ("I", False), "the lower rows are plain 07 on a monochrome screen")
        self.menu(term)
        term.wait_for(lambda t: t.cell(20, 8).reverse)
        self.assertFalse(term.cell(20, 9).reverse)
        self.assertTrue(term.cell(20, 9).bold)
        self.assertFalse(term.cell(1, 1).bold)
        term.type("x")
        self.assertEqual(term.exit_code(), 0)

    def test_an_empty_no_color_keeps_the_colours(self):
        term = self.opening(env={"NO_COLOR": ""})
        self.assertTrue(FIXED_XTERM_COLOURS(1, (term.cell(17, 14).bg, False, False)), "the box is blue")

    def test_other_locales_get_line_drawing_and_ascii_never_mojibake(self):
        for term_type, lang in (("xterm-256color", "C"), ("linux", "C"), ("xterm", "POSIX")):
            with self.subTest(term=term_type, lang=lang):
                term = self.opening(term=term_type, lang=lang, env={"LC_ALL": lang})
                for rows in (term.screen(), self.menu(term).screen()):
                    strange = {c for row in rows for c in row if ord(c) > 126 and c not in BOX_GLYPHS}
                    self.assertEqual(strange, set(), "\n".join(rows))
                self.assertIn(term.cell(1, 1).char, "┌+")
                self.assertIn(term.cell(2, 4).char, "─-")
                term.send_keys("Down")
                term.wait_for(lambda t: t.cell(20, 9).bg not in (None, t.cell(20, 10).bg))
                term.type("x")
                self.assertEqual(term.exit_code(), 0)
                term.wait_for("Thank you for considering Quorvix!")
                term.close()

    def test_keys_of_other_terminal_families(self):
        term = self.start(settle=True)
        bar = term.press("q").cell(20, 8).bg
        # Down as xterm in cursor mode, rxvt with Shift and xterm with Shift; ESC-prefixed Alt-Down, the
        # Linux console's F1 and rxvt's Home, which the menu ignores; Up as xterm in both modes. A sequence
        # of no known key (row None) is thrown away whole and read as no key at all, so it draws nothing:
        # the key after it shows that none of its bytes became a key.
        steps = [(b"\x1bOB", 9), (b"\x1b[b", 10), (b"\x1b[1;2B", 11), (b"\x1b\x1b[B", 11), (b"\x1b[A", 10),
                 (b"\x1b[99~", None), (b"\x1b[[A", 10), (b"\x1b[7~", 10), (b"\x1bOA", 9)]
        for data, row in steps:
            if row is None:
                term.send_bytes(data)
                continue
            screen = term.press_bytes(data)
            barred = [line for line in range(8, 19) if screen.cell(20, line).bg == bar]
            self.assertEqual(barred, [row], "after %r" % data)

    def at_the_notice(self, term, keys):
        """Sends keys while the size notice shows; the resize after them shows the notice again once the
        program has read them."""
        term.resize(60, 20)
        term.wait_for("Quorvix needs a terminal of at least 80 x 25 (now 60 x 20)")
        for key in keys:
            term.send_keys(key)
        term.resize(61, 20)
        term.wait_for("(now 61 x 20)")

    def test_a_small_terminal_shows_a_notice_and_throws_keys_away_until_it_is_large_enough(self):
        term = self.menu(self.opening())
        bar = term.cell(20, 8).bg
        term.send_keys("Down")
        term.wait_for(lambda t: t.cell(20, 9).bg == bar)
        self.at_the_notice(term, ["Space", "Down", "Down", "x", "Enter", "Escape"])
        self.assertFalse(term.has_ended(), "x at the notice ended the program")
        term.resize(80, 25)
        term.wait_for("Exit this program")
        term.wait_for(lambda t: t.cell(20, 9).bg == bar)
        self.assertEqual([row for row in range(8, 19) if term.cell(20, row).bg == bar], [9])
        self.assertEqual(term.cell(1, 1).char, "╔")
        term.send_keys("Down")
        term.wait_for(lambda t: t.cell(20, 10).bg == bar)
        term.type("x")
        self.assertEqual(term.exit_code(), 0)

    def test_no_trace_of_the_notice_is_left_when_the_terminal_grows(self):
        term = self.menu(self.opening())
        bar = term.cell(20, 8).bg
        term.resize(200, 20)
        term.wait_for(lambda t: "needs a terminal" in whole_pane(t))
        term.resize(200, 30)
        left, top = screen_origin(200, 30)
        term.wait_for(lambda t: t.cell(left + 20, top + 8).bg == bar)
        self.assertNotIn("terminal of at least", whole_pane(term))  # the notice's right half

    def test_the_break_key_still_ends_the_run_at_the_notice_and_its_words_stay(self):
        term = self.menu(self.opening(term="linux"))
        self.at_the_notice(term, ["x"])
        term.send_keys("C-c")
        self.assertEqual(term.exit_code(), 255)
        term.wait_for("^C")

    def test_the_cursor_is_an_underline_normally_and_a_block_for_insert(self):
        for term_type in ("xterm-256color", "rxvt-unicode-256color"):  # the second has no Ss in terminfo
            with self.subTest(term=term_type):
                self.assert_cursor_shapes(term_type)

    def assert_cursor_shapes(self, term_type):
        term = self.start(settle=True, term=term_type)
        output = os.path.join(term.state_dir, "output")
        term._tmux("pipe-pane", "-o", "-t", "e2e", "cat >> " + output)
        term.press("q")
        term.press("j")
        wait_for_output(output, b"\x1b[3 q")
        term.press("y")
        term.press("a")  # Ins only works on a field with text
        term.press("IC")
        wait_for_output(output, b"\x1b[1 q")
        term.press("Escape")
        term.type("x")
        self.assertEqual(term.exit_code(), 0)
        wait_for_output(output, b"\x1b[0 q", after=b"\x1b[1 q")  # the user's own cursor again

    def test_escdelay_gives_a_slow_escape_sequence_its_time(self):
        # Down as three bytes 100 ms apart, as over a slow link; without the longer wait they would be
        # Esc, [ and B, which opens topic B.
        term = self.start(settle=True, env={"ESCDELAY": "400"})
        bar = term.press("q").cell(20, 8).bg
        for byte in (b"\x1b", b"["):
            term.send_bytes(byte)
            time.sleep(0.1)
        screen = term.press_bytes(b"B")
        self.assertEqual([row for row in range(8, 19) if screen.cell(20, row).bg == bar], [9], screen.dump())

    def test_characters_typed_in_a_single_byte_locale(self):
        locales = tempfile.mkdtemp(prefix="quorvix-locale-")
        self.addCleanup(shutil.rmtree, locales, True)
        made = subprocess.run(["localedef", "-i", "en_US", "-f", "ISO-8859-1",
                               os.path.join(locales, "en_US.ISO-8859-1")],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if made.returncode != 0:
            self.skipTest("no Latin-1 locale can be made here")
        term = self.start(settle=True, lang="en_US.ISO-8859-1", env={"LOCPATH": locales})
        self.open_application(term)
        term.press_bytes(b"\xe9")  # Latin-1 e acute
        frame = term.last_frame()
        self.assertEqual(frame[2 * (3 * 80 + 12)], 0x82, "e acute is code page byte 82 in the first field")


# Rounds of Ctrl-Z and fg while the window is resized all the time; before the program handled job
# control itself it stopped obeying Ctrl-Z after 150 to 200 of them.
STORM_ROUNDS = 300
STORM_SIZES = [(100, 30), (81, 26), (60, 20), (120, 40)]
PAGE1_STATUS = "<PgDn> for next screen, <Esc> to exit w/o creating application file"


class JobControlTest(TerminalTest):
    """Ctrl-Z and fg under an interactive shell with job control, the way a user suspends the program."""

    def start_under_a_shell(self):
        shell = shutil.which("bash")
        if shell is None:
            self.skipTest("bash is not installed")
        term = Terminal(args=["--norc", "--noprofile", "-i"], cwd=self.folder, binary=shell, settle=True,
                        env={"PS1": "shell$ ", "QUORVIX": binary_path()})
        self.addCleanup(term.close)
        term.wait_for("shell$ ")
        term.type('"$QUORVIX"')
        term.send_keys("Enter")
        term.wait_for("Press any key to continue . . .")
        return term

    def keep_resizing(self, term):
        """Resizes the window over and over until the returned function is called."""
        done = threading.Event()

        def resize():
            for n in itertools.count():
                if done.is_set():
                    return
                width, height = STORM_SIZES[n % len(STORM_SIZES)]
                term._tmux("resize-window", "-t", "e2e", "-x", str(width), "-y", str(height), check=False)

        resizer = threading.Thread(target=resize, daemon=True)
        resizer.start()

        def stop():
            done.set()
            resizer.join()

        self.addCleanup(stop)
        return stop

    def test_a_storm_of_ctrl_z_fg_and_resizes_leaves_the_form_as_it_was(self):
        term = self.start_under_a_shell()
        term.type("q")
        term.wait_for("Exit this program")
        term.type("j")
        term.wait_for(lambda t: t.cursor() == (56, 24) and t.cursor_visible())
        term.type("Y")
        term.wait_for(PAGE1_STATUS)
        term.type("Quillfeather")
        term.wait_for(lambda t: t.text_at(13, 4, 12) == "Quillfeather")
        stop_resizing = self.keep_resizing(term)
        for round in range(STORM_ROUNDS):
            try:
                term.send_keys("C-z")
                term.wait_for(lambda t: "Stopped" in whole_pane(t) and whole_pane(t).rstrip().endswith("shell$"))
                term.send_keys("clear; fg", "Enter")
                term.wait_for(lambda t: "Quillfeather" in whole_pane(t))
            except AssertionError as failure:
                raise AssertionError("round %d of %d: %s" % (round + 1, STORM_ROUNDS, failure)) from None
        stop_resizing()
        term.resize(80, 25)
        screen = term.settle()
        self.assertEqual(screen.text_at(13, 4, 12), "Quillfeather", screen.dump())
        self.assertIn(PAGE1_STATUS, screen.row(25))
        term.send_keys("Tab")
        term.type("Marla")
        term.wait_for(lambda t: t.text_at(53, 4, 5) == "Marla")
        self.assertEqual(term.text_at(13, 4, 12), "Quillfeather")


def whole_pane(term):
    """The pane's text in full, whatever its width."""
    return term._tmux("capture-pane", "-p", "-t", "e2e")


def wait_for_output(path, wanted, after=b""):
    """Waits until the bytes that the pane was sent (recorded with pipe-pane) hold wanted, after the
    last occurrence of after."""
    deadline = time.monotonic() + DEFAULT_TIMEOUT
    seen = b""
    while time.monotonic() < deadline:
        if os.path.exists(path):
            with open(path, "rb") as f:
                seen = f.read()
            if wanted in seen[seen.rfind(after):] if after else wanted in seen:
                return
        time.sleep(POLL_INTERVAL)
    raise AssertionError("%r never sent; the output ends with %r" % (wanted, seen[-200:]))


if __name__ == "__main__":
    unittest.main()
