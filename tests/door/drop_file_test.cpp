/*
 * Checks the drop file reader: ParseDropFile on texts built in memory or taken from the examples
 * folder, ReadDropFile on files in a scratch folder, and the two helpers that judge a file name
 * and a screen size file. Three functions give the lines of a well-formed file, With replaces one
 * of them and Lines joins them, so that a table row shows just the field it is about. Error texts
 * are compared in full, so a message changed in the reader has to be changed here too.
 */
#include "door/drop_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace quorvix {
namespace {

// The macro has to be defined by the build as a string. The slash at the end lets ReadExample
// append a bare file name.
const std::string Examples = std::string(QUORVIX_SOURCE_DIR) + "/examples/door/";

// Binary mode keeps CR LF as it is on Windows, where text mode would turn it into LF. A missing
// sample gives an empty string, so it shows up as a parse failure and not as a file error.
std::string ReadExample(const std::string& name) {
    std::ifstream file(Examples + name, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// Lines joined with CR LF, as boards write them.
std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    // The last line gets its CR LF too, so text appended to the result starts on a line of its
    // own.
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

std::vector<std::string> Door32Lines() {
    return {"2",  "5", "38400", "Lantern Hollow BBS", "42", "Tobias R. Wendlow", "tobyw", "50",
            "45", "1", "3"};
}
std::vector<std::string> DorInfoLines() {
    return {"Lantern Hollow BBS",
            "WREN",
            "ASHDOWN",
            "COM1",
            "38400 BAUD,N,8,1",
            "0",
            "ISOLDE",
            "FERNGROVE",
            "Harrow Creek, OR",
            "1",
            "30",
            "60",
            "-1"};
}
// The first 21 lines of a DOOR.SYS, all this reader needs.
std::vector<std::string> DoorSysLines() {
    return {"COM1:",
            "38400",
            "8",
            "3",
            "19200",
            "Y",
            "Y",
            "Y",
            "Y",
            "Edda Marchetti-Lowe",
            "Port Alder, WA",
            "360 555-0142",
            "360 555-0187",
            "NOTREAL",
            "50",
            "112",
            "03/14/24",
            "2700",
            "45",
            "GR",
            "24"};
}

// Takes the lines by value and returns them, so calls can be nested to change two lines. The
// number counts from 1, as the error messages do: 10 changes lines[9]. It must lie between 1 and
// the number of lines, because the index is not checked.
std::vector<std::string> With(std::vector<std::string> lines, int number, std::string value) {
    lines[static_cast<std::size_t>(number - 1)] = std::move(value);
    return lines;
}

struct Expected {
    // Serves twice: as the file to load from the examples folder and as the name by which the
    // parser picks the format.
    const char* name;
    DropFileKind kind;
    CommType commType;
    int commHandle;
    const char* realName;
    const char* firstName;
    const char* lastName;
    int32_t timeLeftSeconds;
    Emulation emulation;
};

TEST(DropFile, TheSampleFilesGiveTheCallerAndTheConnection) {
    const Expected cases[] = {
        {"DOOR32.SYS", DropFileKind::Door32Sys, CommType::Telnet, 5, "Tobias R. Wendlow", "Tobias R.",
         "Wendlow", 45 * 60, Emulation::Ansi},
        {"DOOR.SYS", DropFileKind::DoorSys, CommType::Serial, 1, "Edda Marchetti-Lowe", "Edda",
         "Marchetti-Lowe", 2700, Emulation::Ansi},
        {"DORINFO1.DEF", DropFileKind::DorInfo, CommType::Serial, 1, "ISOLDE FERNGROVE", "ISOLDE",
         "FERNGROVE", 60 * 60, Emulation::Ansi},
    };
    for (const Expected& c : cases) {
        DropFile drop;
        std::string error;
        ASSERT_TRUE(ParseDropFile(c.name, ReadExample(c.name), drop, error)) << c.name << ": " << error;
        EXPECT_EQ(drop.kind, c.kind) << c.name;
        EXPECT_EQ(drop.commType, c.commType) << c.name;
        EXPECT_EQ(drop.commHandle, c.commHandle) << c.name;
        EXPECT_EQ(drop.realName, c.realName) << c.name;
        EXPECT_EQ(drop.firstName, c.firstName) << c.name;
        EXPECT_EQ(drop.lastName, c.lastName) << c.name;
        EXPECT_EQ(drop.timeLeftSeconds, c.timeLeftSeconds) << c.name;
        EXPECT_EQ(drop.emulation, c.emulation) << c.name;
        // The size stays 80 by 25 here because a different one comes from a bbsdev.drp beside the
        // file, which ReadsTheFileAndTheScreenSizeBesideIt covers.
        EXPECT_EQ(drop.columns, 80) << c.name;
        EXPECT_EQ(drop.rows, 25) << c.name << ": the page length never makes the screen smaller";
    }
}

// The parse under the proper name is the reference, so no expected values are written out. The
// name dropfile.txt fits none of the formats, which leaves the parser just the lines to go by.
TEST(DropFile, AFileOfAnotherNameIsToldApartByItsContent) {
    for (const char* sample : {"DOOR32.SYS", "DOOR.SYS", "DORINFO1.DEF"}) {
        DropFile byName, byContent;
        std::string error;
        ASSERT_TRUE(ParseDropFile(sample, ReadExample(sample), byName, error)) << error;
        ASSERT_TRUE(ParseDropFile("/bbs/node1/dropfile.txt", ReadExample(sample), byContent, error)) << error;
        EXPECT_EQ(byContent.kind, byName.kind) << sample;
        EXPECT_EQ(byContent.realName, byName.realName) << sample;
    }
}

// What follows DORINFO is the node: digits are read as a decimal number, and a single letter
// carries on after 9, so A is 10, B is 11 and Z is 10 + 25 = 35. Nothing at all, a sign or two
// letters make the name unknown. Upper and lower case count the same.
TEST(DropFile, KindAndNodeFromTheName) {
    struct NameCase {
        const char* path;
        bool known;
        DropFileKind kind;
        // 0 stands for a name that carries no node, and DORINFO0.DEF gives 0 as well, so the two
        // cannot be told apart by this value.
        int node;
    };
    // The folder has no say: /sbbs/node2/door32.sys gives node 0, and the 11 of dorinfob.def comes
    // from its letter b. The whole last part must match, so a .bak ending or a slash at the end
    // makes the name unknown. The rows with backslashes and a drive letter are for Windows, as
    // elsewhere those are ordinary characters of a file name.
    const NameCase cases[] = {
        {"DOOR32.SYS", true, DropFileKind::Door32Sys, 0},
        {"/sbbs/node2/door32.sys", true, DropFileKind::Door32Sys, 0},
        {"Door.Sys", true, DropFileKind::DoorSys, 0},
        {"DORINFO1.DEF", true, DropFileKind::DorInfo, 1},
        {"/bbs/temp/dorinfo7.def", true, DropFileKind::DorInfo, 7},
        {"DORINFO12.DEF", true, DropFileKind::DorInfo, 12},
        {"DORINFO.DEF", false, DropFileKind::Door32Sys, 0},
        {"DORINFOA.DEF", true, DropFileKind::DorInfo, 10},
        {"/enigma/drop/node11/dorinfob.def", true, DropFileKind::DorInfo, 11},
        {"DORINFOZ.DEF", true, DropFileKind::DorInfo, 35},
        {"DORINFO0.DEF", true, DropFileKind::DorInfo, 0},
        {"DORINFO-.DEF", false, DropFileKind::Door32Sys, 0},
        {"DORINFOAB.DEF", false, DropFileKind::Door32Sys, 0},
        {"DOOR32.SYS.bak", false, DropFileKind::Door32Sys, 0},
        {"door32.sys/", false, DropFileKind::Door32Sys, 0},
#ifdef _WIN32
        {"C:\\BBS\\NODE3\\DORINFO3.DEF", true, DropFileKind::DorInfo, 3},
        {"C:door.sys", true, DropFileKind::DoorSys, 0},
        {"door32.sys\\", false, DropFileKind::Door32Sys, 0},
#endif
    };
    for (const NameCase& c : cases) {
        DropFileKind kind = DropFileKind::Door32Sys;
        int node = 0;
        EXPECT_EQ(DropFileKindFromName(c.path, kind, node), c.known) << c.path;
        // For an unknown name the row's kind and node are fillers, and what the function leaves in
        // its outputs is not checked.
        if (!c.known) continue;
        EXPECT_EQ(kind, c.kind) << c.path;
        EXPECT_EQ(node, c.node) << c.path;
    }
}

// A DOOR.SYS from a board that fills in only the minutes must not end the caller's run at once.
TEST(DropFile, DoorSysTimeLeftFromItsSecondsElseItsMinutes) {
    // One DropFile takes both parses, so the second has to replace the 90 seconds left by the
    // first.
    DropFile drop;
    std::string error;
    ASSERT_TRUE(ParseDropFile("DOOR.SYS", Lines(With(DoorSysLines(), 18, "90")), drop, error)) << error;
    EXPECT_EQ(drop.timeLeftSeconds, 90);
    ASSERT_TRUE(ParseDropFile("DOOR.SYS", Lines(With(DoorSysLines(), 18, "0")), drop, error)) << error;
    EXPECT_EQ(drop.timeLeftSeconds, 45 * 60);
}

TEST(DropFile, LenientAboutLineEndsAndTrailingBlanks) {
    DropFile plain;
    std::string error;
    ASSERT_TRUE(ParseDropFile("DOOR32.SYS", Lines(Door32Lines()), plain, error)) << error;
    std::string loose;
    // Blanks on both sides of the value, a tab behind it and LF without CR, on each line.
    for (const std::string& line : Door32Lines()) loose += "  " + line + " \t\n";
    // Blank lines, further lines and whatever follows the byte 1A, the DOS end-of-file mark, must
    // not change the result. The mark is a literal of its own because a hex escape runs on over
    // hex digits and would swallow the "a" of "anything".
    const std::string variants[] = {
        loose,
        Lines(Door32Lines()) + "\r\n\r\n   \r\n",
        Lines(Door32Lines()) + "\x1a" + "anything after the end mark",
        Lines(Door32Lines()) + "lines after the last field\r\n",
    };
    for (const std::string& text : variants) {
        DropFile drop;
        ASSERT_TRUE(ParseDropFile("DOOR32.SYS", text, drop, error)) << testing::PrintToString(text) << error;
        EXPECT_EQ(drop.realName, plain.realName);
        EXPECT_EQ(drop.commHandle, plain.commHandle);
        EXPECT_EQ(drop.timeLeftSeconds, plain.timeLeftSeconds);
    }
}

TEST(DropFile, TheEmulationOfEachFormat) {
    struct EmulationCase {
        const char* name;
        std::vector<std::string> lines;
        Emulation emulation;
    };
    const EmulationCase cases[] = {
        {"DOOR32.SYS", With(Door32Lines(), 10, "0"), Emulation::Ascii},
        {"DOOR32.SYS", With(Door32Lines(), 10, "1"), Emulation::Ansi},
        {"DOOR32.SYS", With(Door32Lines(), 10, "2"), Emulation::Ansi},  // Avatar
        {"DOOR32.SYS", With(Door32Lines(), 10, "3"), Emulation::Ansi},  // RIP
        {"DOOR32.SYS", With(Door32Lines(), 10, "4"), Emulation::Ansi},  // max graphics
        {"DOOR.SYS", With(DoorSysLines(), 20, "GR"), Emulation::Ansi},
        {"DOOR.SYS", With(DoorSysLines(), 20, "gr"), Emulation::Ansi},
        {"DOOR.SYS", With(DoorSysLines(), 20, "RIP"), Emulation::Ansi},
        {"DOOR.SYS", With(DoorSysLines(), 20, "NG"), Emulation::Ascii},
        {"DOOR.SYS", With(DoorSysLines(), 20, "7E"), Emulation::Ascii},
        {"DOOR.SYS", With(DoorSysLines(), 20, ""), Emulation::Ascii},
        {"DORINFO1.DEF", With(DorInfoLines(), 10, "0"), Emulation::Ascii},
        {"DORINFO1.DEF", With(DorInfoLines(), 10, "1"), Emulation::Ansi},
    };
    for (const EmulationCase& c : cases) {
        DropFile drop;
        std::string error;
        ASSERT_TRUE(ParseDropFile(c.name, Lines(c.lines), drop, error)) << error;
        EXPECT_EQ(drop.emulation, c.emulation) << c.name << " " << testing::PrintToString(c.lines);
    }
}

TEST(DropFile, TheCommTypeAndLocalMode) {
    struct CommCase {
        const char* name;
        std::vector<std::string> lines;
        CommType commType;
        int commHandle;
    };
    // Port 0 means that the caller is local, with or without the colon and, in a DORINFO file,
    // also as a bare 0. The second row changes the comm type alone, so its 5 is the handle already
    // in Door32Lines.
    const CommCase cases[] = {
        {"DOOR32.SYS", With(With(Door32Lines(), 1, "0"), 2, "0"), CommType::Local, 0},
        {"DOOR32.SYS", With(Door32Lines(), 1, "1"), CommType::Serial, 5},
        {"DOOR32.SYS", With(Door32Lines(), 2, "1023"), CommType::Telnet, 1023},
        {"DOOR.SYS", With(DoorSysLines(), 1, "COM0:"), CommType::Local, 0},
        {"DOOR.SYS", With(DoorSysLines(), 1, "COM2"), CommType::Serial, 2},
        {"DORINFO1.DEF", With(DorInfoLines(), 4, "COM0"), CommType::Local, 0},
        {"DORINFO1.DEF", With(DorInfoLines(), 4, "0"), CommType::Local, 0},
    };
    for (const CommCase& c : cases) {
        DropFile drop;
        std::string error;
        ASSERT_TRUE(ParseDropFile(c.name, Lines(c.lines), drop, error)) << error;
        EXPECT_EQ(drop.commType, c.commType) << c.name << " " << testing::PrintToString(c.lines);
        EXPECT_EQ(drop.commHandle, c.commHandle) << c.name;
    }
}

// The files as the boards write them: ENiGMA½'s DOOR32.SYS says telnet with no socket (it runs every
// door over standard I/O) and a fixed 546 minutes; its DORINFOn.DEF has the alias's first word on
// both name lines; Magicka's DOOR32.SYS names the socket the door inherits.
TEST(DropFile, TheBoardsOwnFiles) {
    struct BoardCase {
        const char* board;
        // A full path as a board would use it; its last part picks the format.
        const char* name;
        std::vector<std::string> lines;
        CommType commType;
        int commHandle;
        const char* firstName;
        const char* lastName;
        int32_t timeLeftSeconds;
    };
    const BoardCase cases[] = {
        {"ENiGMA",
         "/enigma/drop/node1/door32.sys",
         {"2", "-1", "115200", "Lantern Hollow", "7", "Odile Quayle", "nightowl", "30", "546", "1", "1"},
         CommType::Telnet,
         NoHandle,
         "Odile",
         "Quayle",
         546 * 60},
        {"ENiGMA",
         "/enigma/drop/node10/DORINFO0.DEF",
         {"Lantern Hollow", "sysop", "sysop", "COM1", "57600", "0", "nightowl", "nightowl", "Harrow Creek",
          "2", "30", "546", "-1"},
         CommType::Serial,
         1,
         "nightowl",
         "nightowl",
         546 * 60},
        {"Magicka",
         "/magicka/node2/door32.sys",
         {"2", "9", "38400", "Magicka 0.9", "3", "Odile Quayle", "oquayle", "20", "45", "1", "2"},
         CommType::Telnet,
         9,
         "Odile",
         "Quayle",
         45 * 60},
    };
    for (const BoardCase& c : cases) {
        DropFile drop;
        std::string error;
        ASSERT_TRUE(ParseDropFile(c.name, Lines(c.lines), drop, error)) << c.board << ": " << error;
        EXPECT_EQ(drop.commType, c.commType) << c.name;
        EXPECT_EQ(drop.commHandle, c.commHandle) << c.name;
        // Two equal name lines are kept as they are: "nightowl" is both the first and the last
        // name.
        EXPECT_EQ(drop.firstName, c.firstName) << c.name;
        EXPECT_EQ(drop.lastName, c.lastName) << c.name;
        EXPECT_EQ(drop.timeLeftSeconds, c.timeLeftSeconds) << c.name;
    }
}

TEST(DropFile, TheRealNameFromTheTwoNameLinesOfADorinfoFile) {
    struct NameCase {
        const char* first;
        const char* last;
        const char* realName;
    };
    // One blank joins the two lines, and it is left out when either is empty, so "NIGHTOWL" gets
    // no blank behind it.
    const NameCase cases[] = {
        {"ISOLDE", "FERNGROVE", "ISOLDE FERNGROVE"},
        {"NIGHTOWL", "", "NIGHTOWL"},
        {"", "FERNGROVE", "FERNGROVE"},
    };
    for (const NameCase& c : cases) {
        DropFile drop;
        std::string error;
        ASSERT_TRUE(ParseDropFile("DORINFO1.DEF", Lines(With(With(DorInfoLines(), 7, c.first), 8, c.last)),
                                  drop, error))
            << error;
        EXPECT_EQ(drop.realName, c.realName);
        EXPECT_EQ(drop.firstName, c.first);
        EXPECT_EQ(drop.lastName, c.last);
    }
}

// DOOR32.SYS has one line for the whole name, and it is split at its last run of blanks: "Tobias
// R. Wendlow" gives "Tobias R." and "Wendlow". A single word becomes the first name and leaves the
// last name empty.
TEST(DropFile, TheNameSplitForTheApplication) {
    struct NameCase {
        const char* line;
        const char* realName;
        const char* first;
        const char* last;
    };
    const NameCase cases[] = {
        {"Tobias Wendlow", "Tobias Wendlow", "Tobias", "Wendlow"},
        {"Tobias R. Wendlow", "Tobias R. Wendlow", "Tobias R.", "Wendlow"},
        {"Mary Ann   Quist", "Mary Ann   Quist", "Mary Ann", "Quist"},
        {"Nightowl", "Nightowl", "Nightowl", ""},
        {"Ada\tByron\r\x1b", "Ada Byron", "Ada", "Byron"},
        {"", "", "", ""},
    };
    for (const NameCase& c : cases) {
        DropFile drop;
        std::string error;
        ASSERT_TRUE(ParseDropFile("DOOR32.SYS", Lines(With(Door32Lines(), 6, c.line)), drop, error)) << error;
        EXPECT_EQ(drop.realName, c.realName) << testing::PrintToString(c.line);
        EXPECT_EQ(drop.firstName, c.first) << testing::PrintToString(c.line);
        EXPECT_EQ(drop.lastName, c.last) << testing::PrintToString(c.line);
    }
}

TEST(DropFile, AFileThatMakesNoSenseGivesOneClearLine) {
    struct ErrorCase {
        const char* name;
        std::string text;
        const char* error;
    };
    const ErrorCase cases[] = {
        {"DOOR32.SYS", "", "DOOR32.SYS: the file is empty"},
        {"DOOR32.SYS", "\r\n  \r\n", "DOOR32.SYS: the file is empty"},
        {"DOOR32.SYS", Lines({"2", "5", "38400"}),
         "DOOR32.SYS: ends after line 3; a DOOR32.SYS drop file has at least 11 lines"},
        {"DOOR32.SYS", Lines(With(Door32Lines(), 1, "telnet")),
         "DOOR32.SYS: line 1 (comm type) is \"telnet\", not 0 (local), 1 (serial) or 2 (telnet)"},
        {"DOOR32.SYS", Lines(With(Door32Lines(), 1, "3")),
         "DOOR32.SYS: line 1 (comm type) is \"3\", not 0 (local), 1 (serial) or 2 (telnet)"},
        {"DOOR32.SYS", Lines(With(Door32Lines(), 2, "five")),
         "DOOR32.SYS: line 2 (comm or socket handle) is \"five\", not a number of 0 or more"},
        {"DOOR32.SYS", Lines(With(Door32Lines(), 2, "-2")),
         "DOOR32.SYS: line 2 (comm or socket handle) is \"-2\", a negative number"},
        {"DOOR32.SYS", Lines(With(Door32Lines(), 9, "-5")),
         "DOOR32.SYS: line 9 (time left in minutes) is \"-5\", a negative number"},
        {"DOOR32.SYS", Lines(With(Door32Lines(), 9, "12345678901")),
         "DOOR32.SYS: line 9 (time left in minutes) is \"12345678901\", not a number of 0 or more"},
        {"DOOR32.SYS", Lines(With(Door32Lines(), 10, "ANSI")),
         "DOOR32.SYS: line 10 (emulation) is \"ANSI\", not a number of 0 or more"},
        {"DOOR32.SYS", Lines(With(Door32Lines(), 9, "")),
         "DOOR32.SYS: line 9 (time left in minutes) is \"\", not a number of 0 or more"},
        {"DOOR32.SYS", Lines(With(Door32Lines(), 11, "")),
         "DOOR32.SYS: ends after line 10; a DOOR32.SYS drop file has at least 11 lines"},
        {"DOOR32.SYS", Lines(With(Door32Lines(), 11, "\x1b[2J")),
         "DOOR32.SYS: line 11 (node number) is \"?[2J\", not a number of 0 or more"},
        {"DOOR.SYS", Lines(With(DoorSysLines(), 1, "modem")),
         "DOOR.SYS: line 1 (comm port) is \"modem\", not COM0: to COMn: or a port number"},
        {"DOOR.SYS", Lines(With(DoorSysLines(), 18, "-60")),
         "DOOR.SYS: line 18 (seconds left) is \"-60\", a negative number"},
        {"DOOR.SYS", Lines(With(DoorSysLines(), 19, "lots")),
         "DOOR.SYS: line 19 (minutes left) is \"lots\", not a number of 0 or more"},
        {"DOOR.SYS", Lines({"COM1:", "38400"}),
         "DOOR.SYS: ends after line 2; a DOOR.SYS drop file has at least 21 lines"},
        {"DORINFO1.DEF", Lines(With(DorInfoLines(), 12, "an hour")),
         "DORINFO1.DEF: line 12 (minutes left) is \"an hour\", not a number of 0 or more"},
        {"notes.txt", Lines({"Dear sysop,", "here are my notes", "for the door", "setup."}),
         "notes.txt: neither its name nor its first lines are those of a DOOR32.SYS, DOOR.SYS or "
         "DORINFO1.DEF "
         "drop file"},
    };
    for (const ErrorCase& c : cases) {
        DropFile drop;
        std::string error;
        EXPECT_FALSE(ParseDropFile(c.name, c.text, drop, error)) << c.error;
        EXPECT_EQ(error, c.error);
        // Says on its own that the message is one line, even when its wording has changed and the
        // comparison above fails.
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

TEST(DropFile, ScreenSizeFromABbsdevFile) {
    struct DeviceCase {
        const char* text;
        bool found;
        int columns, rows;
    };
    // The words may come in either order and in either case, with a blank or "=" before the
    // number; two bare numbers are columns, then rows. Both values are needed, and a width of 0 or
    // 1000 makes the whole file count as not found.
    const DeviceCase cases[] = {
        {"COLUMNS 132\r\nROWS 50\r\n", true, 132, 50},
        {"rows=40\ncolumns=100\n", true, 100, 40},
        {"80\r\n24\r\n", true, 80, 24},
        {"80 24", true, 80, 24},
        {"COLUMNS 80\r\n", false, 0, 0},
        {"COLUMNS 0\r\nROWS 25\r\n", false, 0, 0},
        {"COLUMNS 1000\r\nROWS 25\r\n", false, 0, 0},
        {"", false, 0, 0},
        {"VGA\r\n", false, 0, 0},
    };
    for (const DeviceCase& c : cases) {
        // -1 is in no row, so a true result that left an output unset would fail below.
        int columns = -1, rows = -1;
        EXPECT_EQ(ParseDeviceFile(c.text, columns, rows), c.found) << testing::PrintToString(c.text);
        if (!c.found) continue;
        EXPECT_EQ(columns, c.columns) << c.text;
        EXPECT_EQ(rows, c.rows) << c.text;
    }
}

TEST(DropFile, ReadsTheFileAndTheScreenSizeBesideIt) {
    test::ScratchDir scratch;
    const std::string path = (scratch.path() / "door32.sys").string();
    // No bbsdev.drp exists yet, so the first read gives the 80 by 25 used without one.
    scratch.write("door32.sys", Lines(Door32Lines()));
    DropFile drop;
    std::string error;
    ASSERT_TRUE(ReadDropFile(path, drop, error)) << error;
    EXPECT_EQ(drop.realName, "Tobias R. Wendlow");
    EXPECT_EQ(drop.columns, 80);
    EXPECT_EQ(drop.rows, 25);

    // The size file beside the drop file now takes effect, and 25 rows become 24.
    scratch.write("bbsdev.drp", "COLUMNS 80\r\nROWS 24\r\n");
    ASSERT_TRUE(ReadDropFile(path, drop, error)) << error;
    EXPECT_EQ(drop.rows, 24);

    // A size file that makes no sense is no error. The same DropFile still holds 24 rows from the
    // read before, so 25 shows that the read sets the size afresh.
    scratch.write("bbsdev.drp", "nothing useful\r\n");
    // The bare name is found only while the current directory is the scratch folder, which this
    // test relies on and does not set itself.
    ASSERT_TRUE(ReadDropFile("door32.sys", drop, error)) << "a name without a folder is read beside the "
                                                            "current directory's files: "
                                                         << error;
    EXPECT_EQ(drop.rows, 25);
}

TEST(DropFile, AFileThatCannotBeReadGivesTheHostsReason) {
    test::ScratchDir scratch;
    DropFile drop;
    std::string error;
    const std::string missing = (scratch.path() / "DOOR32.SYS").string();
    EXPECT_FALSE(ReadDropFile(missing, drop, error));
#ifdef _WIN32
    // The system's words, in the system's language.
    EXPECT_TRUE(error.starts_with("cannot read " + missing + ": ")) << error;
    // 2 is the Windows code for a file not found; a message ending in it would give the bare
    // number in place of the system's words.
    EXPECT_FALSE(error.ends_with(" error 2")) << error;
#else
    EXPECT_EQ(error, "cannot read " + missing + ": No such file or directory");
#endif

    const std::string folder = scratch.path().string();
    // A folder can be opened for reading on Linux and fails only at the read itself, so it gets a
    // reason of its own.
    EXPECT_FALSE(ReadDropFile(folder, drop, error));
    EXPECT_EQ(error, "cannot read " + folder + ": it is a folder");

    // 70 * 1024 is 71680 bytes, over the limit of 65536. The name is a valid one, so the refusal
    // comes from the size.
    scratch.write("DOOR.SYS", std::string(70 * 1024, 'x'));
    EXPECT_FALSE(ReadDropFile((scratch.path() / "DOOR.SYS").string(), drop, error));
    EXPECT_EQ(error, (scratch.path() / "DOOR.SYS").string() + ": larger than 64 KiB, not a drop file");
}

}  // namespace
}  // namespace quorvix
