"""Memory running out: under a sweep of address-space limits (RLIMIT_AS) a listing, a big nodelist, an
archived one, a big nodelist difference and the filter's choices of a list with a user flag on every system
each give the "Insufficient memory" box (no other box) or their text, never an abort, and the program goes on after it: back at the menu, another item works and X ends the
run. A sanitizer's runtime reserves more address space than any of the limits, so the sweep runs a plain
build: QUORVIX_PLAIN_BINARY (tests/run-all builds one), or QUORVIX_BINARY where that is one."""

import binascii
import os
import shutil
import tempfile
import threading
import time
import unittest
import zipfile

from harness import DEFAULT_TIMEOUT, POLL_INTERVAL, Terminal, TerminalTest, binary_path

LIMITS_MB = (48, 56, 80, 112, 144, 176, 208, 256)
SYSTEMS = 600000
FLAGGED_SYSTEMS = 300000
HEADER = b";A Quorvix Network Nodelist for Thursday, January 1, 2026 -- Day number 001 : 00000\r\n"


def nodelist_lines(count, user_flags=False):
    """count systems; with user_flags, each carries a user flag of its own, as many as the filter lists."""
    return b"".join(b",%d,System_%d,City_ST,Sysop_%d,1-555-555-0100,9600,CM,XA%s\r\n" %
                    (n, n, n, b",U,X%07d" % n if user_flags else b"") for n in range(1, count + 1))


def updated_header(body):
    """The first line of the list that a difference makes, with the check value of the body under it."""
    return HEADER.replace(b"00000", b"%05d" % binascii.crc_hqx(body, 0))


LOADED = ("Conference line 0", "System")
FILTER = ("Shows any marked kind",)


def write_cases(folder):
    """Each case's folder and its steps: the keys, each with the words its screen shows once it worked
    (the menu letter that loads the case, and for the filter F4 after it)."""
    big_list = HEADER + nodelist_lines(SYSTEMS)
    # The difference keeps the old list's one system and adds all the others under a new first line.
    updated_body = nodelist_lines(1) + nodelist_lines(SYSTEMS)
    cases = {
        "listing": ({"QUORVIX.CNF": b"".join(b"Conference line %d\r\n" % n for n in range(23)) +
                     b"\n" * (40 * 1024 * 1024)}, [("d", LOADED)]),
        "nodelist": ({"QUORLIST.001": big_list}, [("f", LOADED)]),
        "archive": ({}, [("f", LOADED)]),
        "difference": ({"QUORLIST.001": HEADER + nodelist_lines(1),
                        "QUORDIFF.008": HEADER + b"D1\r\nA1\r\n" + updated_header(updated_body) +
                        b"C1\r\nA%d\r\n" % SYSTEMS + nodelist_lines(SYSTEMS)}, [("f", LOADED)]),
        "filter": ({"QUORLIST.001": HEADER + nodelist_lines(FLAGGED_SYSTEMS, user_flags=True)},
                   [("f", LOADED), ("F4", FILTER)]),
    }
    paths = {}
    for name, (files, steps) in cases.items():
        path = os.path.join(folder, name)
        os.mkdir(path)
        for file_name, data in files.items():
            with open(os.path.join(path, file_name), "wb") as f:
                f.write(data)
        paths[name] = (path, steps)
    with zipfile.ZipFile(os.path.join(paths["archive"][0], "QUORLIST.Z01"), "w", zipfile.ZIP_DEFLATED,
                         compresslevel=1) as archive:
        archive.writestr("QUORLIST.001", big_list)
    return paths


def shows_box(text):
    return "etry the operation" in text


def outcome(term, words):
    """What the screen shows after a step: the box that says memory is short (any other box by its words),
    the text (one of the words), or the end of the run."""
    deadline = time.monotonic() + DEFAULT_TIMEOUT
    while time.monotonic() < deadline:
        if term.has_ended():
            return "ended with %d" % term.exit_code()
        text = "\n".join(term.screen())
        if shows_box(text):
            return "box" if "Insufficient memory" in text else "another box:\n" + term.dump()
        if any(word in text for word in words):
            return "text"
        time.sleep(POLL_INTERVAL)
    return "nothing shown"


def back_at_the_menu(term):
    """Ignores every box that comes and leaves with Esc; what stands in the way of the menu, if anything.
    Each key waits a little for the screen to change: an "i" that reaches the listing or the browser
    instead of a box changes nothing there, an Esc that reaches a box only beeps and one at the menu
    does nothing, so the next round answers whatever the screen shows then."""
    deadline = time.monotonic() + 3 * DEFAULT_TIMEOUT
    while time.monotonic() < deadline:
        if term.has_ended():
            return "ended with %d" % term.exit_code()
        text = "\n".join(term.screen())
        if "Exit this program" in text and not shows_box(text):
            return None
        term.send_keys("i" if shows_box(text) else "Escape")
        changed = time.monotonic() + DEFAULT_TIMEOUT / 5
        while time.monotonic() < changed and "\n".join(term.screen()) == text and not term.has_ended():
            time.sleep(POLL_INTERVAL)
    return "no way back to the menu:\n" + term.dump()


def goes_on(term):
    """After the box or the text: back at the menu, another item and its way back work, and X ends the
    run as it should. None when all of that came; else what went wrong."""
    stuck = back_at_the_menu(term)
    if stuck:
        return stuck
    term.type("a")
    term.wait_for("Quorvix General Information")
    term.send_keys("Escape")
    term.wait_for(lambda t: "Exit this program" in "\n".join(t.screen()) and
                  "Quorvix General Information" not in "\n".join(t.screen()))
    term.type("x")
    if term.exit_code() != 0:
        return "X gave %d" % term.exit_code()
    return None


class MemoryLimitTest(TerminalTest):
    def plain_binary(self):
        binary = os.environ.get("QUORVIX_PLAIN_BINARY") or binary_path()
        probe = self.run_limited(binary, LIMITS_MB[0], ["--version"])
        if probe != 0:
            self.skipTest("%s does not start under %d MB of address space (a sanitizer's build); set "
                          "QUORVIX_PLAIN_BINARY to a plain build" % (binary, LIMITS_MB[0]))
        return binary

    def run_limited(self, binary, limit_mb, args):
        import subprocess
        return subprocess.run(["sh", "-c", 'ulimit -v %d && exec "$0" "$@"' % (limit_mb * 1024), binary] + args,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode

    def launcher(self, binary, name, limit_mb):
        # One per case: a script that one sweep writes while another starts it fails with "Text file busy".
        path = os.path.join(self.scripts, "limited-%s-%d.sh" % (name, limit_mb))
        with open(path, "w") as f:
            f.write("#!/bin/sh\nulimit -v %d\nexec '%s' \"$@\"\n" % (limit_mb * 1024, binary))
        os.chmod(path, 0o755)
        return path

    def run_case(self, launcher, folder, steps):
        term = Terminal(cwd=folder, binary=launcher)
        try:
            term.wait_for("Press any key to continue . . .")
            term.type("q")
            term.wait_for("Exit this program")
            seen = "text"
            for key, words in steps:
                if seen != "text":
                    break
                term.send_keys(key)
                seen = outcome(term, words)
            if seen in ("box", "text"):
                wrong = goes_on(term)
                if wrong:
                    seen += ", then " + wrong
            return seen
        finally:
            term.close()

    def sweep(self, names):
        binary = self.plain_binary()
        self.scripts = tempfile.mkdtemp(prefix="quorvix-limits-")
        self.addCleanup(shutil.rmtree, self.scripts, True)
        cases = {name: case for name, case in write_cases(self.folder).items() if name in names}
        results = {}

        def sweep(name, folder, steps):
            for limit in LIMITS_MB:
                try:
                    results[name, limit] = self.run_case(self.launcher(binary, name, limit), folder, steps)
                except AssertionError as failure:
                    results[name, limit] = "failed: %s" % failure

        threads = [threading.Thread(target=sweep, args=(name, folder, steps))
                   for name, (folder, steps) in cases.items()]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        table = "\n".join("%-10s %4d MB: %s" % (name, limit, seen) for (name, limit), seen in sorted(results.items()))
        print("\n" + table)
        self.assertEqual(len(results), len(cases) * len(LIMITS_MB), table)
        for (name, limit), seen in results.items():
            self.assertIn(seen, ("box", "text"), "%s under %d MB\n%s" % (name, limit, table))

    def test_a_listing_gives_the_box_or_the_text_under_every_limit(self):
        self.sweep({"listing"})

    def test_nodelists_give_the_box_or_the_text_under_every_limit(self):
        self.sweep({"nodelist", "archive", "difference", "filter"})

if __name__ == "__main__":
    unittest.main()
