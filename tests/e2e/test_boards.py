"""The door under the boards as they are: the test plays ENiGMA½ (a DOOR32.SYS of comm type 2 with no
socket, the caller on a pseudo-terminal), Magicka (its node and socket appended to the command line)
and a board that hands on something that is no caller's socket; and the callers' application files,
named as the terminal names them and never replacing another caller's."""

import os
import pty
import socket
import subprocess
import unittest

from door_caller import MENU_LAST_ROW, Caller, door32_sys
from test_door import DoorTest, loopback_call

PG_DN = b"\x1b[6~"


def lines(*values):
    return "".join("%s\r\n" % value for value in values)


def enigma_door32_sys(name="Odile Quayle"):
    """DOOR32.SYS as ENiGMA½ writes it for every door: telnet, handle -1, 546 minutes."""
    return lines(2, -1, 115200, "Lantern Hollow", 7, name, "nightowl", 30, 546, 1, 1)


def enigma_dorinfo(alias="nightowl"):
    """DORINFOn.DEF as ENiGMA½ writes it: the alias's first word on both name lines, COM1."""
    return lines("Lantern Hollow", "sysop", "sysop", "COM1", 57600, 0, alias, alias, "Harrow Creek", 2, 30, 546,
                 -1)


class BoardsTest(DoorTest):
    def pty_caller(self, name, text):
        """A caller on a pseudo-terminal, as ENiGMA½ runs a door; the drop file in code page 437."""
        path = os.path.join(self.folder, name)
        with open(path, "wb") as f:
            f.write(text.encode("cp437"))
        master, slave = pty.openpty()
        self.addCleanup(os.close, master)
        process = self.launch(["--door", path], stdin=slave, stdout=slave)
        os.close(slave)
        return process, Caller(master, master, telnet=False)

    def environment(self, scale=None):
        variables = super().environment(scale)
        variables.update(getattr(self, "extra_environment", {}))
        return variables

    def apply(self, caller):
        """From the menu through the application with the preset names to the closing screen."""
        self.open_the_application(caller)
        for page in range(3):
            caller.send(PG_DN)
        caller.wait_for("<Y>es, generate a .APL file")
        caller.send(b"y")
        return caller.wait_for("Press any key to return the main menu")

    def test_the_boards_drop_files_over_standard_io(self):
        # ENiGMA½'s DOOR32.SYS names no socket; Mystic's %0 gives standard output (1), no socket;
        # node 10's DORINFO file has a letter.
        cases = [
            ("ENiGMA½ DOOR32.SYS with -1", "door32.sys", enigma_door32_sys()),
            ("a standard descriptor that is no socket", "DOOR32.SYS", door32_sys(1)),
            ("DORINFOA.DEF", "DORINFOA.DEF", enigma_dorinfo()),
        ]
        for title, name, text in cases:
            with self.subTest(title):
                process, caller = self.pty_caller(name, text)
                caller.menu()
                self.leave_by_the_menu(process, caller)
                self.assertEqual(process.stderr.read(), b"")

    def test_magicka_appends_the_node_and_the_socket(self):
        board = os.path.join(self.folder, "magicka")
        os.makedirs(os.path.join(board, "node3"))
        client, board_end = loopback_call()
        self.addCleanup(client.close)
        handle = board_end.fileno()
        with open(os.path.join(board, "node3", "door32.sys"), "w", newline="") as f:
            f.write(door32_sys(handle, name="Wren Ashdown"))
        process = self.launch(["--door", board, "3", str(handle)], pass_fds=(handle,))
        board_end.close()
        caller = Caller(client.fileno(), client.fileno(), telnet=True)
        caller.menu()
        self.leave_by_the_menu(process, caller)

    def test_a_handle_that_is_no_callers_socket_is_refused_in_one_line_and_logged(self):
        def listening():
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.bind(("127.0.0.1", 0))
            s.listen(1)
            return s

        def datagram():
            s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
            s.bind(("127.0.0.1", 0))
            return s

        def a_file():
            return open(self.write("notes.txt", "not a socket\r\n"))

        cases = [
            ("a listening socket", listening),
            ("an unconnected socket", lambda: socket.socket(socket.AF_INET, socket.SOCK_STREAM)),
            ("a datagram socket", datagram),
            ("a file, not a socket", a_file),
        ]
        log = os.path.join(self.folder, "QUORVIX.LOG")
        for number, (kind, make) in enumerate(cases, 1):
            with self.subTest(kind):
                held = make()
                self.addCleanup(held.close)
                handle = held.fileno()
                path = self.write("DOOR32.SYS", door32_sys(handle))
                process = self.launch(["--door", path], pass_fds=(handle,), stdout=subprocess.PIPE)
                self.assertEqual(self.exit_code(process), 1)
                self.assertEqual(process.stdout.read(), b"", "nothing is sent")
                process.stdout.close()
                error = process.stderr.read().decode()
                line = "%s: socket handle %d (line 2) is %s; the door needs the caller's connected stream " \
                       "socket" % (path, handle, kind)
                self.assertEqual(error, "quorvix: %s\n" % line)
                with open(log) as f:
                    logged = f.read().splitlines()
                self.assertEqual(len(logged), number, "one line a refusal")
                self.assertRegex(logged[-1], r"^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d quorvix\[%d\]: " % process.pid)
                self.assertTrue(logged[-1].endswith(line))

    def test_a_callers_name_names_the_file_as_in_the_terminal_and_no_caller_replaces_another(self):
        self.extra_environment = {"LC_ALL": "C.UTF-8"}
        for name, expected in (("Jonas Müller", "MüLLER.APL"), ("Odile Quayle", "QUAYLE.APL"),
                               ("Bram Quayle", "QUAYLE1.APL")):
            with self.subTest(name):
                process, caller = self.pty_caller("door32.sys", enigma_door32_sys(name))
                caller.menu()
                closing = self.apply(caller)
                self.assertIn("is %s." % expected, "\n".join(closing))
                caller.send(b" ")
                caller.wait_for(MENU_LAST_ROW)
                caller.send(b"x")
                self.assertEqual(self.exit_code(process), 0)
                self.assertTrue(os.path.exists(os.path.join(self.folder, expected)),
                                sorted(os.listdir(self.folder)))
        with open(os.path.join(self.folder, "QUAYLE.APL"), "rb") as f:
            self.assertIn(b"\r\nQuayle\r\nOdile\r\n", f.read(), "the first caller's file stays")

    def test_a_caller_with_no_last_name_is_sent_back_to_it(self):
        process, caller = self.pty_caller("door32.sys", enigma_door32_sys("Nightowl"))
        caller.menu()
        self.open_the_application(caller)
        caller.send(PG_DN)
        caller.wait_for("Please give your last name: it names your application file.")
        caller.send(b"Owl" + PG_DN)
        caller.wait_for(lambda c: "Last name:" not in "".join(c.rows()))
        caller.send(b"\x03")
        self.assertEqual(self.exit_code(process), 255)
        self.assertEqual([n for n in os.listdir(self.folder) if n.upper().endswith(".APL")], [])


if __name__ == "__main__":
    unittest.main()
