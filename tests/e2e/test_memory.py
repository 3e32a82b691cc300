"""Memory running out: under a sweep of address-space limits (RLIMIT_AS) a listing, a big nodelist, an
archived one and a big nodelist difference each give the "Insufficient memory" box or their text, never an
abort. A sanitizer's runtime reserves more address space than any of the limits, so the sweep runs a
plain build: QUORVIX_PLAIN_BINARY, or QUORVIX_BINARY where that is one."""

import os
import shutil
import tempfile
import threading
import time
import unittest
import zipfile

from harness import DEFAULT_TIMEOUT, POLL_INTERVAL, Terminal, TerminalTest, binary_path

LIMITS_MB = (48, 80, 112, 144, 176, 208, 256)
SYSTEMS = 600000
HEADER = b";A Quorvix Network Nodelist for Thursday, January 1, 2026 -- Day number 001 : 00000\r\n"


def nodelist_lines(count):
    return b"".join(b",%d,System_%d,City_ST,Sysop_%d,1-555-555-0100,9600,CM,XA\r\n" % (n, n, n)
                    for n in range(1, count + 1))


def write_cases(folder):
    """Each case's folder and the menu letter that loads it."""
    big_list = HEADER + nodelist_lines(SYSTEMS)
    cases = {
        "listing": ({"QUORVIX.CNF": b"".join(b"Conference line %d\r\n" % n for n in range(23)) +
                     b"\n" * (40 * 1024 * 1024)}, "d"),
        "nodelist": ({"QUORLIST.001": big_list}, "f"),
        "archive": ({}, "f"),
        "difference": ({"QUORLIST.001": HEADER + nodelist_lines(1),
                        "QUORDIFF.008": HEADER + b"C2\r\nA%d\r\n" % SYSTEMS + nodelist_lines(SYSTEMS)}, "f"),
    }
    paths = {}
    for name, (files, key) in cases.items():
        path = os.path.join(folder, name)
        os.mkdir(path)
        for file_name, data in files.items():
            with open(os.path.join(path, file_name), "wb") as f:
                f.write(data)
        paths[name] = (path, key)
    with zipfile.ZipFile(os.path.join(paths["archive"][0], "QUORLIST.Z01"), "w", zipfile.ZIP_DEFLATED,
                         compresslevel=1) as archive:
        archive.writestr("QUORLIST.001", big_list)
    return paths


def outcome(term):
    """What the loaded screen shows: the box, the text, or the end of the run."""
    deadline = time.monotonic() + DEFAULT_TIMEOUT
    while time.monotonic() < deadline:
        if term.has_ended():
            return "ended with %d" % term.exit_code()
        text = "\n".join(term.screen())
        if "Insufficient memory" in text or "etry the operation" in text:
            return "box"
        if "Conference line 0" in text or "System" in text:
            return "text"
        time.sleep(POLL_INTERVAL)
    return "nothing shown"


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

    def launcher(self, binary, limit_mb):
        path = os.path.join(self.scripts, "limited-%d.sh" % limit_mb)
        with open(path, "w") as f:
            f.write("#!/bin/sh\nulimit -v %d\nexec '%s' \"$@\"\n" % (limit_mb * 1024, binary))
        os.chmod(path, 0o755)
        return path

    def run_case(self, launcher, folder, key):
        term = Terminal(cwd=folder, binary=launcher)
        try:
            term.wait_for("Press any key to continue . . .")
            term.type("q")
            term.wait_for("Exit this program")
            term.type(key)
            seen = outcome(term)
            if not term.has_ended():
                term.send_keys("C-c")
                if term.exit_code() != 255:
                    seen += ", then Ctrl-C gave %d" % term.exit_code()
            return seen
        finally:
            term.close()

    def sweep(self, names):
        binary = self.plain_binary()
        self.scripts = tempfile.mkdtemp(prefix="quorvix-limits-")
        self.addCleanup(shutil.rmtree, self.scripts, True)
        cases = {name: case for name, case in write_cases(self.folder).items() if name in names}
        results = {}

        def sweep(name, folder, key):
            for limit in LIMITS_MB:
                results[name, limit] = self.run_case(self.launcher(binary, limit), folder, key)

        threads = [threading.Thread(target=sweep, args=(name, folder, key))
                   for name, (folder, key) in cases.items()]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        table = "\n".join("%-10s %4d MB: %s" % (name, limit, seen) for (name, limit), seen in sorted(results.items()))
        print("\n" + table)
        for (name, limit), seen in results.items():
            self.assertIn(seen, ("box", "text"), "%s under %d MB\n%s" % (name, limit, table))

    def test_a_listing_gives_the_box_or_the_text_under_every_limit(self):
        self.sweep({"listing"})

    # The browser's lists of entries and the difference's lines still take memory by allocations that
    # end the run when they fail, outside drawing.
    @unittest.expectedFailure
    def test_nodelists_give_the_box_or_the_text_under_every_limit(self):
        self.sweep({"nodelist", "archive", "difference"})

if __name__ == "__main__":
    unittest.main()
