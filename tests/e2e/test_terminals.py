"""What other terminals catch out: keypad-transmit mode and st's own key forms, insert mode where DECSCUSR
is not taken or not described, the user's cursor shape given back as the terminal reports it, and the size
notice in narrow windows."""

import os
import signal
import unittest

from harness import TerminalTest, compile_terminfo

KEYPAD_ON = b"\x1b[?1h\x1b="  # xterm-256color's smkx
KEYPAD_OFF = b"\x1b[?1l\x1b>"  # and rmkx
STYLE_QUERY = b"\x1bP$q q\x1b\\"
BLOCK = b"\x1b[1 q"
UNDERLINE = b"\x1b[3 q"
VERY_VISIBLE = b"\x1b[?12;25h"  # xterm-256color's cvvis
PAGE1_STATUS = "<PgDn> for next screen, <Esc> to exit w/o creating application file"
PAGE2_STATUS = "<PgUp> for previous screen, <PgDn> for next screen, <Esc> to exit"

# An entry without Ss whose name is of no family known to take DECSCUSR, as mlterm's own; rxvt-unicode's
# entry lacks Ss and has xterm's cvvis.
NO_SS_TERMINFO = "quorvix-noss|a terminal that does not say it takes DECSCUSR, use=rxvt-unicode-256color,\n"


class TerminalsTest(TerminalTest):
    def start_recorded(self, **options):
        output = os.path.join(self.folder, "output-%d" % len(os.listdir(self.folder)))
        return self.start(settle=True, output=output, **options)

    def open_page1(self, term):
        self.open_application(term)
        term.wait_for(lambda t: PAGE1_STATUS in t.row(25))

    def test_keypad_transmit_mode_is_on_while_the_program_runs_and_off_on_every_way_out(self):
        ways_out = (("x", 0), ("C-c", 255), (signal.SIGTERM, 143), (signal.SIGSEGV, None))
        for way, code in ways_out:
            with self.subTest(way=str(way)):
                term = self.start_recorded()
                term.wait_for_output(KEYPAD_ON)
                term.press("q")
                if isinstance(way, str):
                    term.send_keys(way)
                else:
                    os.kill(term.pid(), way)
                exit_code = term.exit_code()
                if code is not None:
                    self.assertEqual(exit_code, code)
                term.wait_for_output(KEYPAD_OFF, after=KEYPAD_ON)
                term.close()

    def test_keypad_transmit_mode_is_off_while_the_shell_has_the_terminal(self):
        # Without a shell's job control the stop gives the terminal back and takes it again at once.
        term = self.start_recorded()
        term.wait_for_output(KEYPAD_ON)
        term.send_keys("C-z")
        term.wait_for_output(KEYPAD_OFF)
        self.assertFalse(term.has_ended())

    def test_st_insert_and_delete_forms_edit_a_field(self):
        term = self.start(settle=True)
        self.open_page1(term)
        for key in "ABCDE":
            term.press(key)
        term.press("Home")
        term.press_bytes(b"\x1b[P")  # st's Delete
        term.press_bytes(b"\x1b[4h")  # st's Insert
        screen = term.press("1")
        self.assertEqual(screen.text_at(13, 4, 6), "1BCDE ", screen.dump())

    def test_the_users_cursor_shape_comes_back_as_the_terminal_reported_it(self):
        term = self.start_recorded()
        term.wait_for_output(STYLE_QUERY)
        # The answer comes between two keys, which keep their order: q leaves the opening screen and
        # x ends the run from the menu.
        term.send_bytes(b"q\x1bP1$r5 q\x1b\\x")
        self.assertEqual(term.exit_code(), 0)
        written = term.wait_for_output(b"\x1b[5 q", after=STYLE_QUERY)
        self.assertNotIn(b"\x1b[0 q", written)
        term.wait_for("Thank you for considering Quorvix!")

    def test_without_an_answer_the_terminals_own_default_comes_back(self):
        term = self.start_recorded()
        term.wait_for_output(STYLE_QUERY)
        term.press("q")
        term.type("x")
        self.assertEqual(term.exit_code(), 0)
        term.wait_for_output(b"\x1b[0 q", after=STYLE_QUERY)

    def test_insert_modes_block_stays_in_its_field(self):
        term = self.start_recorded()
        self.open_page1(term)
        term.press("a")
        term.press("IC")
        term.wait_for_output(BLOCK)
        term.press("PgDn")
        term.wait_for(PAGE2_STATUS)
        term.wait_for_output(UNDERLINE, after=BLOCK)

    def test_insert_mode_shows_as_the_very_visible_cursor_and_by_decscusr_where_known(self):
        terminfo = compile_terminfo(self, NO_SS_TERMINFO)
        cases = (("xterm-256color", {}, True), ("quorvix-noss", {"TERMINFO": terminfo}, False),
                 ("quorvix-noss", {"TERMINFO": terminfo, "MLTERM": "3.9.0"}, True))
        for term_type, env, styles in cases:
            with self.subTest(term=term_type, env=sorted(env)):
                term = self.start_recorded(term=term_type, env=env)
                self.open_page1(term)
                term.press("a")
                term.press("IC")
                term.press("b")
                term.wait_for_output(VERY_VISIBLE)
                self.assertEqual(BLOCK in term.output_bytes(), styles)
                term.close()

    def test_the_size_notice_breaks_between_words_and_centres_each_line(self):
        term = self.start(size=(40, 12))
        rows = ("Quorvix needs a terminal of at least 80", "x 25 (now 40 x 12)")
        term.wait_for(lambda t: rows[1] in t._tmux("capture-pane", "-p", "-t", "e2e"))
        lines = term._tmux("capture-pane", "-p", "-t", "e2e").split("\n")
        for row, words in zip((5, 6), rows):
            left = (40 - len(words)) // 2
            self.assertEqual(lines[row].rstrip(), " " * left + words, "\n".join(lines))


if __name__ == "__main__":
    unittest.main()
