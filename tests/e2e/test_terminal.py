"""What only a terminal shows: the PC colours on terminals with 256, 16 and 8 colours, the monochrome
look, glyphs in UTF-8 and other locales, the keys of other terminal families, and resizing."""

import os
import shutil
import subprocess
import tempfile
import unittest

from harness import TerminalTest

# Cells of the main menu and of the opening screen whose attribute is known: (column, row, character,
# attribute). 07 frame, 0E title and items, 70 the bar; 1E and 1F the opening screen's upper box.
MENU_CELLS = [(1, 1, "╔", 0x07), (13, 2, "Q", 0x0E), (20, 9, "B", 0x0E), (20, 8, "A", 0x70),
              (28, 8, "G", 0x70)]
OPENING_CELLS = [(17, 14, "╔", 0x1E), (24, 14, "I", 0x1F)]

# The 16 PC colours as the nearest fixed xterm colours of their VGA values.
XTERM_256 = [16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231]
# ANSI numbers: red and blue change places.
ANSI = [0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15]

BOX_GLYPHS = set(chr(c) for c in range(0x2500, 0x2580)) | set("█▓▒░▄▀▌▐")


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

    def assert_cells(self, term, cells, expect):
        """expect(attribute) gives (fg, bg, bold) for a cell of that attribute."""
        shown = term.cells()
        for column, row, char, attribute in cells:
            cell = shown[row - 1][column - 1]
            self.assertEqual(cell.char, char, (column, row))
            self.assertEqual((cell.fg, cell.bg, cell.bold), expect(attribute),
                             "attribute %02X at column %d row %d" % (attribute, column, row))

    def assert_both_screens(self, expect, **options):
        term = self.opening(**options)
        self.assert_cells(term, OPENING_CELLS, expect)
        self.menu(term)
        self.assert_cells(term, MENU_CELLS, expect)
        return term

    def test_256_colour_terminals_show_the_vga_colours(self):
        self.assert_both_screens(lambda a: (XTERM_256[a & 15], XTERM_256[a >> 4 & 7], False))

    def test_16_colour_terminals_use_the_ansi_colours_in_pc_order(self):
        if shutil.which("tic") is None:
            self.skipTest("tic is not installed")
        terminfo = tempfile.mkdtemp(prefix="quorvix-terminfo-")
        self.addCleanup(shutil.rmtree, terminfo, True)
        source = os.path.join(terminfo, "q16.src")
        with open(source, "w") as f:
            f.write("quorvix-16color|a terminal with 16 colours, colors#16, pairs#256, use=xterm-256color,\n")
        subprocess.run(["tic", "-x", "-o", terminfo, source], check=True, stderr=subprocess.DEVNULL)
        self.assert_both_screens(lambda a: (ANSI[a & 15], ANSI[a >> 4 & 7], False), term="quorvix-16color",
                                 env={"TERMINFO": terminfo})

    def test_8_colour_terminals_show_bright_colours_as_bold(self):
        for term_type in ("xterm", "linux"):
            with self.subTest(term=term_type):
                self.assert_both_screens(lambda a: (ANSI[a & 7], ANSI[a >> 4 & 7], bool(a & 8)), term=term_type)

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
        self.assertEqual(term.cell(17, 14).bg, XTERM_256[1])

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
        term.press("q")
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
            barred = [bar for bar in range(8, 19) if screen.cell(20, bar).bg == XTERM_256[7]]
            self.assertEqual(barred, [row], "after %r" % data)

    def test_a_small_terminal_shows_a_notice_until_it_is_large_enough(self):
        term = self.menu(self.opening())
        term.send_keys("Down")
        term.resize(60, 20)
        term.wait_for("Quorvix needs a terminal of at least 80 x 25 (now 60 x 20)")
        term.send_keys("Down")
        term.resize(80, 25)
        term.wait_for("Exit this program")
        term.wait_for(lambda t: t.cell(20, 10).bg == XTERM_256[7])
        self.assertEqual(term.cell(1, 1).char, "╔")
        term.type("x")
        self.assertEqual(term.exit_code(), 0)


if __name__ == "__main__":
    unittest.main()
