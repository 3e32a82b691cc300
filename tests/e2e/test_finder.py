"""Finding systems in the nodelist browser in a real terminal, on a real list read from the shared
folder: Find by name, location, sysop and address, Go, a filter of binkp systems with its count, an
entry's flags in words, and the hub picked from the list on page 2 and written to the application file."""

import os
import unittest

from harness import TerminalTest

SOURCE = os.environ.get("QUORVIX_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
REAL_LIST = os.path.join(SOURCE, "..", "shared", "nodelists", "fidonet_NODELIST.122")
LABEL = "System name     : "
HINT = "/ Find  G Go  F4 Filter  F2 Flags"


def top_system(t):
    line = t.text_at(2, 2, 78).rstrip()
    return line[len(LABEL):] if line.startswith(LABEL) else line


def top_is(name):
    return lambda t: top_system(t) == name and HINT in t.row(25)


def top_address(t):
    line = t.text_at(2, 5, 78).rstrip()
    return line[line.find("Address: ") + len("Address: "):]


@unittest.skipUnless(os.path.isfile(REAL_LIST), "no real nodelists here")
class FinderTest(TerminalTest):
    def open_browser(self):
        with open(REAL_LIST, "rb") as f:
            term = self.start(files={"QUORLIST.122": f.read()})
        self.open_menu(term)
        term.type("f")
        term.wait_for(top_is("Eur (122)"))
        return term

    def find(self, term, text):
        term.type("/")
        term.wait_for("Find: name, location, sysop, phone or zone:net/node")
        term.type(text)
        term.wait_for(lambda t: t.text_at(13, 12, len(text)) == text)
        term.send_keys("Enter")

    def test_find_by_name_location_sysop_and_address_then_go(self):
        term = self.open_browser()
        self.assertIn(HINT, term.row(25))
        for text, name, address in [("many glacier", "Many Glacier", "2:292/854"),
                                    ("odessa", "Darkseed Station", "2:467/0"),
                                    ("DMITRY GLAZOV", "Dyug Work", "2:467/24"),
                                    ("2:5020/", "NET Moscow Russia (25/04/2014)", "2:5020/0")]:
            self.find(term, text)
            term.wait_for(top_is(name))
            self.assertEqual(top_address(term), address)
        term.send_keys("F3")  # the next system of net 5020
        term.wait_for(top_is("Q Soft Underground System"))
        term.send_keys("S-F3")
        term.wait_for(top_is("NET Moscow Russia (25/04/2014)"))
        self.find(term, "no such system")
        term.wait_for(lambda t: t.text_at(13, 13, 9) == "Not found")
        term.send_keys("Escape")
        term.wait_for(lambda t: "Find:" not in t.row(11) and top_is("NET Moscow Russia (25/04/2014)")(t))

        term.type("g")
        term.wait_for("Go to zone:net/node, zone:net or net/node")
        term.type("5030/338")
        term.wait_for(lambda t: t.text_at(13, 12, 8) == "5030/338")
        term.send_keys("Enter")
        term.wait_for(top_is("Zenith"))
        self.assertEqual(top_address(term), "2:5030/338")
        term.send_keys("Escape")
        term.wait_for(lambda t: "Quorvix FIDO Systems Listing" not in t.row(1))
        term.type("x")
        self.assertEqual(term.exit_code(), 0)

    def test_a_filter_of_binkp_systems_and_the_flags_of_one(self):
        term = self.open_browser()
        term.send_keys("F4")
        term.wait_for("Shows any marked kind that has every marked flag:")
        term.send_keys(*["Down"] * 7)
        term.wait_for(lambda t: t.cell(6, 12).bg != t.cell(6, 11).bg)  # the bar on IBN
        self.assertIn("[ ] IBN", term.row(12))
        term.send_keys("Space")
        term.wait_for(lambda t: "[X] IBN" in t.row(12))
        term.send_keys("Enter")
        term.wait_for(lambda t: "Filter: 1053 of 2218" in t.row(25) and "Filter" not in t.row(3))
        self.assertEqual(top_system(term), "Eur (122)")
        term.send_keys("PgDn")
        term.wait_for(lambda t: top_system(t) != "Eur (122)")
        self.find(term, "many glacier")
        term.wait_for(top_is("Many Glacier"))
        term.send_keys("F2")
        term.wait_for("Flags of 2:292/854")
        self.assertEqual(term.text_at(5, 4, 14), "Nodelist line:")
        line = "".join(term.text_at(5, row, 72) for row in (5, 6, 7)).rstrip()
        self.assertEqual(line, ",854,Many_Glacier,Mortsel,Ward_Dossche,32-3-4480880,33600,V34,VFC,MO,ICM,XX,"
                               "IEM:mg@dossche.org,INA:many-glacier.dtdns.net,IBN,IFT,IMI,IUC,ITX,PING,TXH")
        self.assertIn("Page 1 of 2", term.row(23))
        rows = [term.text_at(5, row, 72).rstrip() for row in range(4, 23)]
        for flag in ["MO            mail only: no human callers",
                     "INA:many-glacier.dtdns.net  internet host name: many-glacier.dtdns.net",
                     "IBN           binkp mail sessions over the internet, port 24554"]:
            self.assertIn(flag, rows)
        term.send_keys("PgDn")
        term.wait_for(lambda t: t.text_at(5, 4, 72).rstrip() == "TXH           online from 23:00 to 07:00 UTC")
        self.assertIn("Page 2 of 2", term.row(23))
        term.send_keys("Enter")
        term.wait_for(top_is("Many Glacier"))
        term.type("*")
        term.wait_for(lambda t: "Filter:" not in t.row(25) and HINT in t.row(25))
        term.send_keys("Escape")
        term.wait_for(lambda t: "Quorvix FIDO Systems Listing" not in t.row(1))
        term.type("x")
        self.assertEqual(term.exit_code(), 0)

    def test_the_hub_picked_on_page_two_goes_into_the_application_file(self):
        with open(REAL_LIST, "rb") as f:
            term = self.start(files={"QUORLIST.122": f.read()})
        self.open_menu(term)
        term.type("j")
        term.wait_for(lambda t: t.cursor() == (56, 24) and t.cursor_visible())
        term.type("Y")
        term.wait_for("<PgDn> for next screen")
        term.type("Pickett")
        term.wait_for(lambda t: t.text_at(13, 4, 7) == "Pickett")
        term.send_keys("PgDn")
        term.wait_for("Network Status / Comments")
        term.send_keys("Right", "Space", "Tab", "Tab")  # Hub, then on to the hub system's field
        term.wait_for(lambda t: t.text_at(2, 9, 37) == "F2 picks the system from the nodelist")
        term.send_keys("F2")
        term.wait_for(lambda t: "Enter picks" in t.row(25) and "Filter: 386 of 2218" in t.row(25))
        self.find(term, "west net")
        term.wait_for(lambda t: top_system(t) == "West Net")
        term.send_keys("Enter")
        term.wait_for(lambda t: t.text_at(2, 8, 18) == "West Net (2:203/0)")
        self.assertEqual(term.text_at(2, 9, 37), "F2 picks the system from the nodelist")
        self.assertIn("Network Status / Comments", term.row(1))
        term.send_keys("Tab")
        term.wait_for(lambda t: t.text_at(2, 9, 37).strip() == "")
        term.send_keys("PgDn")
        term.wait_for("<PgDn> to generate application file")
        term.send_keys("PgDn")
        term.wait_for(lambda t: not t.cursor_visible())
        term.type("y")
        term.wait_for(lambda t: "PICKETT.APL" in "".join(t.row(r) for r in range(1, 26)))
        with open(os.path.join(self.folder, "PICKETT.APL"), "rb") as f:
            lines = f.read().decode("ascii").split("\r\n")
        self.assertEqual(lines[17:19], ["2", "West Net (2:203/0)"])
        term.send_keys("Enter")
        term.type("x")
        self.assertEqual(term.exit_code(), 0)


if __name__ == "__main__":
    unittest.main()
