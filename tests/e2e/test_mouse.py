"""Mouse reports and bracketed paste from the terminal: switched on at the start and off at the end, clicks
and wheel steps in the screen's own coordinates (also when it stands centred), pasted text in a field."""

import os
import time
import unittest

from harness import TerminalTest, screen_origin

EXIT_ROW = 18  # the menu's last item, X
BAR_COLUMN = 20


def sgr_mouse(button, column, row, press=True):
    return b"\x1b[<%d;%d;%d%s" % (button, column, row, b"M" if press else b"m")


def barred_rows(screen, bar, left=0, top=0):
    return [row for row in range(8, 19) if screen.cell(left + BAR_COLUMN, top + row).bg == bar]


class MouseTest(TerminalTest):
    def test_the_modes_are_switched_on_and_off_as_the_terminal_has_them(self):
        # xterm's entry gives its forms (XM, BE, BD); screen's only says that it reports the mouse as xterm.
        cases = (("xterm-256color", b"\x1b[?1006;1000h", b"\x1b[?1006;1000l"),
                 ("screen", b"\x1b[?1000h\x1b[?1006h", b"\x1b[?1006l\x1b[?1000l"))
        for term_type, mouse_on, mouse_off in cases:
            with self.subTest(term=term_type):
                term = self.start(term=term_type, output=os.path.join(self.folder, "output-" + term_type))
                self.open_menu(term)
                term.type("x")
                self.assertEqual(term.exit_code(), 0)
                written = term.wait_for_output(mouse_off, after=mouse_on)
                self.assertIn(b"\x1b[?2004l", written[written.rfind(b"\x1b[?2004h"):])
                term.close()

    def test_a_click_chooses_a_menu_item_and_the_wheel_moves_the_bar(self):
        term = self.start(settle=True)
        bar = term.press("q").cell(BAR_COLUMN, 8).bg
        self.assertEqual(barred_rows(term.press_bytes(sgr_mouse(65, 40, 12)), bar), [9])
        self.assertEqual(barred_rows(term.press_bytes(sgr_mouse(64, 40, 12)), bar), [8])
        term.send_bytes(sgr_mouse(0, 25, EXIT_ROW) + sgr_mouse(0, 25, EXIT_ROW, press=False))
        self.assertEqual(term.exit_code(), 0)

    def test_clicks_in_a_centred_screen_count_in_its_own_coordinates(self):
        term = self.start(settle=True, size=(100, 32))
        left, top = screen_origin(100, 32)
        bar = term.press("q").cell(left + BAR_COLUMN, top + 8).bg
        screen = term.press_bytes(sgr_mouse(65, left + 40, top + 12))
        self.assertEqual(barred_rows(screen, bar, left, top), [9])
        term.send_bytes(sgr_mouse(0, left + 25, top + EXIT_ROW))
        self.assertEqual(term.exit_code(), 0)

    def test_a_paste_goes_into_the_field_as_characters(self):
        term = self.start(settle=True)
        self.open_application(term)
        # Control characters are dropped and none of the pasted letters acts as a key.
        screen = term.press_bytes(b"\x1b[200~Quill\x01feather\x1bx\x1b[201~")
        self.assertEqual(screen.text_at(13, 4, 13), "Quillfeatherx", screen.dump())

    def test_a_paste_that_comes_in_pieces_far_apart_is_still_one_paste(self):
        # As over a slow link: the rest of the paste comes well after the escape wait. Its x must not
        # act as the menu's key that ends the program.
        term = self.start(settle=True)
        term.press("q")
        term.send_bytes(b"\x1b[200~Quill")
        time.sleep(0.3)
        count = term.frame_count()
        term.send_bytes(b"x\x1b[201~")
        # The end of the paste shows the menu again: wait for that, or Down's press() may take it for its own.
        bar = term.settle(after=count).cell(BAR_COLUMN, 8).bg
        self.assertEqual(barred_rows(term.press("Down"), bar), [9])

    def test_a_click_on_a_letter_of_another_field_edits_there(self):
        term = self.start(settle=True)
        self.open_application(term)
        for key in "Tennant":
            term.press(key)
        term.press("Tab")
        term.press_bytes(sgr_mouse(0, 14, 4) + sgr_mouse(0, 14, 4, press=False))  # its "e"
        screen = term.press("2")
        self.assertEqual(screen.text_at(13, 4, 8), "T2nnant ", screen.dump())
        self.assertEqual(term.cursor(), (15, 4))

    def test_a_paste_longer_than_64_kib_stays_a_paste_to_its_end(self):
        # At the menu a paste does nothing; none of its 70,000 blanks or its x may act as a key.
        term = self.start(settle=True)
        bar = term.press("q").cell(BAR_COLUMN, 8).bg
        text = os.path.join(self.folder, "paste")
        with open(text, "wb") as f:
            f.write(b" " * 70000 + b"x")
        term._tmux("load-buffer", text)
        count = term.frame_count()
        term._tmux("paste-buffer", "-p", "-t", "e2e")  # with the markers, as the program asked for them
        # The paste's pieces show the menu again: wait until they are all shown, or Down's press() may take
        # one of their screens for its own.
        term.settle(after=count)
        while True:
            seen = term.frame_count()
            time.sleep(0.5)
            if term.frame_count() == seen:
                break
        self.assertEqual(barred_rows(term.press("Down"), bar), [9])
        self.assertFalse(term.has_ended())

    def test_the_break_and_quit_keys_in_a_paste_are_text(self):
        term = self.start(settle=True)
        self.open_application(term)
        screen = term.press_bytes(b"\x1b[200~Quill\x03feather\x1c!\x1a\x1b[201~")
        self.assertEqual(screen.text_at(13, 4, 14), "Quillfeather! ", screen.dump())
        self.assertFalse(term.has_ended())
        term.send_keys("C-c")
        self.assertEqual(term.exit_code(), 255, "outside a paste Ctrl-C still breaks")

    def test_a_malformed_mouse_report_types_nothing(self):
        term = self.start(settle=True)
        self.open_application(term)
        term.send_bytes(b"\x1b[<0;-5;-5M")
        screen = term.press("a")
        self.assertEqual(screen.text_at(13, 4, 8), "a       ", screen.dump())


if __name__ == "__main__":
    unittest.main()
