/*
 * Checks how nodelist text becomes a linked list of entries, how the newest list in a directory is
 * chosen, and how both behave when memory, file operations or a break key get in the way. Texts
 * are written into a ScratchDir, read inside RunScripted, which feeds scripted keys to dialogs and
 * records screens, then flattened by DescribeList into strings that are compared whole. Reading
 * goes either through LoadNodelist, which includes the search for the file, or through a
 * NodelistReader set up by hand, which lets a test choose piece size and helper count. The fault
 * settings and the break flag are global state, so tests switch a fault on just before the call
 * and off before judging the result. A list has to be described before ReleaseNodelist, since the
 * strings are copies and the entries are gone afterwards.
 */
#include "listings/nodelist.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "fileio/files.h"
#include "fileio/io_dialog.h"
#include "listings/nodelist_archive.h"
#include "listings/nodelist_sources.h"
#include "support/test_support.h"

namespace quorvix {
namespace {

using test::RowText;
using test::RunScripted;
using test::ScratchDir;

// One entry as a line of text: kind, address, the five texts, then the flags that are set.
std::string Describe(const NodeEntry& entry) {
    // Indexed by entry.kind, so the order here must match the values of the kinds: 0 is a zone, 1
    // a host, 2 a hub, 3 a node.
    static constexpr const char* Kinds[] = {"Zone", "Host", "Hub", "Node"};
    std::string text = std::string(Kinds[entry.kind]) + " " + std::to_string(entry.zone) + ":" +
                       std::to_string(entry.net) + "/" + std::to_string(entry.node) + " " +
                       std::string(entry.systemName()) + "|" + std::string(entry.location()) + "|" +
                       std::string(entry.sysop()) + "|" + std::string(entry.phone()) + "|" +
                       std::string(entry.speed());
    // The typical modem is left out to keep the expected lines short; another type shows as its
    // number. The cases below give m1 for DS, m2 for HST, m3 for V32, m4 for V32B and m5 for HAY,
    // so renumbering the modem types changes the expected texts.
    if (entry.modemType != ModemTypical) text += " m" + std::to_string(entry.modemType);
    if (entry.crashMail) text += " CM";
    if (entry.errorCorrection) text += " EC";
    if (entry.compression) text += " CP";
    return text;
}

// Describes the list and checks its links on the way.
std::vector<std::string> DescribeList(const NodeList& list) {
    std::vector<std::string> described;
    // Starts as null, so the first pass of the loop also demands that the head has no entry before
    // it.
    const NodeEntry* previous = nullptr;
    for (const NodeEntry* entry = list.head; entry != nullptr; entry = entry->next) {
        EXPECT_EQ(entry->previous, previous);
        described.push_back(Describe(*entry));
        previous = entry;
    }
    // After the loop previous is the last entry reached, or null for an empty list, so an empty
    // list must have a null tail and a count of 0.
    EXPECT_EQ(list.tail, previous);
    EXPECT_EQ(list.count, described.size());
    return described;
}

// Reads the bytes as the only nodelist of a fresh directory; in pieces of about pieceBytes on so many
// helpers where pieceBytes is given.
std::vector<std::string> LoadEntries(std::string_view bytes, std::size_t pieceBytes = 0,
                                     unsigned helpers = 0) {
    ScratchDir dir;
    dir.write("QUORLIST.001", bytes);
    NodeList list;
    test::RunResult run = RunScripted({}, [&] {
        // Without a piece size the reading takes the whole way of LoadNodelist, with the search
        // and the opening; with one, the reader is built by hand because LoadNodelist takes no
        // such settings.
        if (pieceBytes == 0) {
            list = LoadNodelist();
            return;
        }
        NodelistReader reader;
        AssignFile(reader.file, "QUORLIST.001");
        // An ASSERT returns from the lambda only, which is why the lambda must give void. The list
        // then stays empty and the code after RunScripted still runs.
        ASSERT_EQ(OpenForReading(reader.file), StatusSuccess);
        // Both settings must be in place before ReadNodelist is called, since that one call does
        // the whole reading.
        reader.pieceBytes = pieceBytes;
        reader.helpers = helpers;
        list = ReadNodelist(reader);
        CloseFile(reader.file);
    });
    // The script holds no keys, so a dialog that waits for an answer keeps the run from returning.
    // Each caller thereby also checks that its text is read without a dialog.
    EXPECT_TRUE(run.returned) << "a dialog asked for a key";
    std::vector<std::string> described = DescribeList(list);
    ReleaseNodelist(list);
    // Releasing must also clear the ends of the list, so that no pointer to freed entries stays
    // behind in it.
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    return described;
}

// These two lines stand ahead of ReadCases because objects at namespace scope in one file are
// initialised from top to bottom, and the table joins them into its texts while it is built. Each
// brings its own line end, so a case can append the next line directly.
const std::string ZoneLine = "Zone,2,Europe_Zone,Cityville,Ann_Coord,555-0100,9600,CM\r\n";
const std::string HostLine = "Host,100,Net_Host,Townsend,Bo_Host,555-0101,2400\r\n";

// One row of the table: the bytes of a nodelist and the entries it must give, written in the form
// Describe produces.
struct ReadCase {
    const char* title;
    std::string bytes;
    std::vector<std::string> entries;
};

// Some expected values need working out. Node numbers keep their low 16 bits: 999999999 is 15258 *
// 65536 + 51711, so it becomes 51711, and -1 becomes 65535. 2147483649 doesn't fit 32 signed bits,
// so its conversion fails and gives 0. After a blank line, the next line ",2,B,L,S,P,300" is read
// as the rest of that entry: the empty text before its comma is the node number, 2 the name, P the
// speed, and 300 an unknown flag. Speeds keep five characters, so 115200 shows as 11520 and
// "-Unpublished-" as "-Unpu".
const ReadCase ReadCases[] = {
    {"empty file", "", {}},
    {"Ctrl-Z first", "\x1aZone,2,A,B,C,D,9600\r\n", {}},
    {"only comments", ";A list\r\n;S\r\n\x1a", {}},
    {"five addresses",
     "Zone,2,Z,L,S,P,9600\r\n,5,N,L,S,P,9600\r\nHost,100,H,L,S,P,9600\r\nHub,200,U,L,S,P,9600\r\n"
     ",7,O,L,S,P,9600\r\n\x1a",
     {"Zone 2:2/0 Z|L|S|P|9600", "Node 2:0/5 N|L|S|P|9600", "Host 2:100/0 H|L|S|P|9600",
      "Hub 2:100/200 U|L|S|P|9600", "Node 2:100/7 O|L|S|P|9600"}},
    {"entries before any Zone or Host line get zone 0 and net 0",
     ",3,A,L,S,P,300\r\nHost,9,H,L,S,P,300\r\n,4,B,L,S,P,300\r\n",
     {"Node 0:0/3 A|L|S|P|300", "Host 0:9/0 H|L|S|P|300", "Node 0:9/4 B|L|S|P|300"}},
    {"a Zone line resets the net",
     HostLine + ZoneLine + ",8,A,L,S,P,300\r\n",
     {"Host 0:100/0 Net Host|Townsend|Bo Host|555-0101|2400",
      "Zone 2:2/0 Europe Zone|Cityville|Ann Coord|555-0100|9600 CM", "Node 2:0/8 A|L|S|P|300"}},
    {"underscores are blanks, commas split",
     ",1,Name,Big_City,_ST,555-0100,9600\r\n",
     {"Node 0:0/1 Name|Big City| ST|555-0100|9600"}},
    {"long texts are cut",
     ",1," + std::string(60, 'N') + "," + std::string(45, 'L') + "," + std::string(40, 'S') + "," +
         std::string(36, 'P') + ",115200\r\n",
     {"Node 0:0/1 " + std::string(50, 'N') + "|" + std::string(40, 'L') + "|" + std::string(35, 'S') + "|" +
      std::string(35, 'P') + "|11520"}},
    {"HST then V32B", ",1,A,L,S,P,9600,HST,V32B\r\n", {"Node 0:0/1 A|L|S|P|9600 m4"}},
    {"V32B then HST", ",1,A,L,S,P,9600,V32B,HST\r\n", {"Node 0:0/1 A|L|S|P|9600 m2"}},
    {"each modem flag",
     ",1,A,L,S,P,9600,DS\r\n,2,A,L,S,P,9600,V32\r\n,3,A,L,S,P,9600,V32b\r\n,4,A,L,S,P,9600,HAY\r\n",
     {"Node 0:0/1 A|L|S|P|9600 m1", "Node 0:0/2 A|L|S|P|9600 m3", "Node 0:0/3 A|L|S|P|9600 m4",
      "Node 0:0/4 A|L|S|P|9600 m5"}},
    {"V42B alone is compression only", ",1,A,L,S,P,9600,V42B\r\n", {"Node 0:0/1 A|L|S|P|9600 CP"}},
    {"MNP and V42b, CM last", ",1,A,L,S,P,9600,XA,MNP,V42b,CM\r\n", {"Node 0:0/1 A|L|S|P|9600 CM EC CP"}},
    {"V42 is error correction; flags compare exactly",
     ",1,A,L,S,P,9600,V42,cm,hst,V32B \r\n",
     {"Node 0:0/1 A|L|S|P|9600 EC"}},
    {"of a bis flag only the final b may be small",
     ",1,A,L,S,P,9600,v32B,V32b:1,v42b,V42bb\r\n",
     {"Node 0:0/1 A|L|S|P|9600"}},
    {"comment lines before, between and last",
     ";A head\r\n" + ZoneLine + ";S between\r\n" + HostLine + ";E last",
     {"Zone 2:2/0 Europe Zone|Cityville|Ann Coord|555-0100|9600 CM",
      "Host 2:100/0 Net Host|Townsend|Bo Host|555-0101|2400"}},
    {"a semicolon inside a field is text",
     ",1,A,L,S,P,1200,WK:6p-8a;WE:,CM\r\n,2,B,L,S,P,1200,RE;\r\n",
     {"Node 0:0/1 A|L|S|P|1200 CM", "Node 0:0/2 B|L|S|P|1200"}},
    {"a comment line inside a short line's entry",
     ",1,A,L\r\n;S note\r\nS,P,300\r\n",
     {"Node 0:0/1 A|L|S|P|300"}},
    {"a node number with a letter is 0",
     HostLine + ",12a,A,L,S,P,300\r\n",
     {"Host 0:100/0 Net Host|Townsend|Bo Host|555-0101|2400", "Node 0:100/0 A|L|S|P|300"}},
    {"node numbers are read as numbers are, then cut to 16 bits",
     ",65535,A,L,S,P,300\r\n,65537,B,L,S,P,300\r\n,999999999,C,L,S,P,300\r\n,2147483649,D,L,S,P,300\r\n"
     ",_7,E,L,S,P,300\r\n,$1F,F,L,S,P,300\r\n,-1,G,L,S,P,300\r\n,+3,H,L,S,P,300\r\n,007,I,L,S,P,300\r\n"
     ",,J,L,S,P,300\r\n",
     {"Node 0:0/65535 A|L|S|P|300", "Node 0:0/1 B|L|S|P|300", "Node 0:0/51711 C|L|S|P|300",
      "Node 0:0/0 D|L|S|P|300", "Node 0:0/7 E|L|S|P|300", "Node 0:0/31 F|L|S|P|300",
      "Node 0:0/65535 G|L|S|P|300", "Node 0:0/3 H|L|S|P|300", "Node 0:0/7 I|L|S|P|300",
      "Node 0:0/0 J|L|S|P|300"}},
    {"keywords in another case make no entry",
     "zone,3,A,L,S,P,300\r\nHOST,5,B,L,S,P,300\r\n,1,C,L,S,P,300\r\n",
     {"Node 0:0/1 C|L|S|P|300"}},
    {"Region, Pvt, Hold and Down lines make no entry, with or without a trailing comma",
     HostLine + "Region,10,R,L,S,-Unpublished-,300,\r\n,1,A,L,S,P,300\r\nPvt,27,,L,S,-Unpublished-,9600,\r\n"
                "Hold,3,B,L,S,P,300\r\nDown,4,C,L,S,P,300,\r\n,2,D,L,S,P,300\r\n",
     {"Host 0:100/0 Net Host|Townsend|Bo Host|555-0101|2400", "Node 0:100/1 A|L|S|P|300",
      "Node 0:100/2 D|L|S|P|300"}},
    {"a word alone on its line", "Boss\r\n,1,A,L,S,P,300\r\n", {"Node 0:0/1 A|L|S|P|300"}},
    {"a blank line takes its fields from the next line",
     ",1,A,L,S,P,300\r\n\r\n,2,B,L,S,P,300\r\n",
     {"Node 0:0/1 A|L|S|P|300", "Node 0:0/0 2|B|L|S|P"}},
    {"a blank line before a Pvt line takes the Pvt line whole",
     HostLine + "\r\nPvt,27,Name,Town,Op,-Unpublished-,9600,\r\n,3,C,L,S,P,300\r\n",
     {"Host 0:100/0 Net Host|Townsend|Bo Host|555-0101|2400", "Node 0:100/0 27|Name|Town|Op|-Unpu",
      "Node 0:100/3 C|L|S|P|300"}},
    {"a short line takes its missing fields from the next line",
     ",1,A,L\r\n,2,B,C,D,E,F\r\n",
     {"Node 0:0/1 A|L||2|B"}},
    {"a line ending right after its speed",
     ",1,A,L,S,P,300\r\n,2,B,L,S,P,300,CM\r\n",
     {"Node 0:0/1 A|L|S|P|300", "Node 0:0/2 B|L|S|P|300 CM"}},
    {"line feeds alone end lines",
     "Zone,2,A,L,S,P,9600\n,5,B,L,S,P,9600,HST\n",
     {"Zone 2:2/0 A|L|S|P|9600", "Node 2:0/5 B|L|S|P|9600 m2"}},
    {"carriage returns alone end no line",
     "Zone,2,A,L,S,P,9600\r,5,B,L,S,P,9600,CM\r",
     {"Zone 2:2/0 A|L|S|P|9600 CM"}},
    {"line end and Ctrl-Z",
     ZoneLine + "\x1a",
     {"Zone 2:2/0 Europe Zone|Cityville|Ann Coord|555-0100|9600 CM"}},
    {"Ctrl-Z before the last line end",
     ZoneLine + "\x1a\r\n",
     {"Zone 2:2/0 Europe Zone|Cityville|Ann Coord|555-0100|9600 CM"}},
    {"a blank last line", ZoneLine + "\r\n", {"Zone 2:2/0 Europe Zone|Cityville|Ann Coord|555-0100|9600 CM"}},
    {"two blank last lines and Ctrl-Z",
     ZoneLine + "\r\n\r\n\x1a",
     {"Zone 2:2/0 Europe Zone|Cityville|Ann Coord|555-0100|9600 CM"}},
    {"a last line cut short keeps what it has",
     ZoneLine + ",7,Cut_Sh",
     {"Zone 2:2/0 Europe Zone|Cityville|Ann Coord|555-0100|9600 CM", "Node 2:0/7 Cut Sh||||"}},
    {"a last line without its line end keeps its flags",
     ",1,A,L,S,P,9600,HST,CM",
     {"Node 0:0/1 A|L|S|P|9600 m2 CM"}},
    {"a keyword alone at the very end gives nothing",
     ZoneLine + "Host",
     {"Zone 2:2/0 Europe Zone|Cityville|Ann Coord|555-0100|9600 CM"}},
    {"Ctrl-Z inside a field ends the reading",
     ",1,Name\x1a,More,X\r\n,2,B,L,S,P,300\r\n",
     {"Node 0:0/1 Name||||"}},
    {"the end inside a comment",
     ZoneLine + ";S no line end",
     {"Zone 2:2/0 Europe Zone|Cityville|Ann Coord|555-0100|9600 CM"}},
    {"the end inside a passed-over line",
     ZoneLine + "Pvt,3,X,Y",
     {"Zone 2:2/0 Europe Zone|Cityville|Ann Coord|555-0100|9600 CM"}},
};

// GoogleTest finds this through the namespace of ReadCase and uses it to print a parameter;
// without it a failing case would be shown as raw bytes. It has to stay in the same namespace as
// the type.
void PrintTo(const ReadCase& readCase, std::ostream* out) {
    *out << readCase.title;
}

// Empty, because the cases need no shared set-up; the class only gives both parameterised tests
// the same table, so a new row is checked read whole and read in pieces.
class ReadNodelistCases : public ::testing::TestWithParam<ReadCase> {};

// Leaves the piece size at 0, so each case passes through LoadNodelist with its default settings.
TEST_P(ReadNodelistCases, GivesTheEntriesOfItsLines) {
    EXPECT_EQ(LoadEntries(GetParam().bytes), GetParam().entries);
}

// Cut after every line that may end a piece, and after a few: zone and net pass from piece to piece,
// and the lines that run on into the next stay whole.
TEST_P(ReadNodelistCases, GivesTheSameEntriesReadInPieces) {
    // Ten readings for each case. The small sizes ask for far shorter pieces than a line, the
    // larger ones let a few lines share a piece. One helper and three must give the same list, so
    // the order in which pieces are finished may not show in the result.
    for (const std::size_t pieceBytes : {1, 2, 9, 40, 120}) {
        for (const unsigned helpers : {1u, 3u}) {
            EXPECT_EQ(LoadEntries(GetParam().bytes, pieceBytes, helpers), GetParam().entries)
                << pieceBytes << " bytes a piece, " << helpers << " helpers";
        }
    }
}

// The titles hold blanks and punctuation, which GoogleTest doesn't accept in a test name, hence
// the conversion by CaseName. Names within a suite must also be unique, so give a new row a title
// of its own.
INSTANTIATE_TEST_SUITE_P(Nodelist, ReadNodelistCases, ::testing::ValuesIn(ReadCases),
                         [](const auto& info) { return test::CaseName(info.param.title); });

// The result of ReadNodelistField tells what ended the field: false for a comma, true for the end
// of the line. Of the 60 characters the first 50 are kept and the other ten are read past, which
// the second call proves by giving "rest" and not the left-over x's.
TEST(Nodelist, FieldTextHoldsFiftyCharacters) {
    ScratchDir dir;
    dir.write("QUORLIST.001", std::string(60, 'x') + ",rest\r\n");
    RunScripted({}, [] {
        NodelistReader reader;
        AssignFile(reader.file, "QUORLIST.001");
        ASSERT_EQ(OpenForReading(reader.file), 0);
        EXPECT_FALSE(ReadNodelistField(reader));
        EXPECT_EQ(reader.fieldText.view(), std::string(50, 'x'));
        EXPECT_TRUE(ReadNodelistField(reader));
        EXPECT_EQ(reader.fieldText.view(), "rest");
    });
}

// Runs the same failure with Retry and with Ignore, then once with 'a', which ends the program.
// Retry must lose nothing; Ignore must leave a proper list that is a beginning of the full one.
TEST(Nodelist, NoMemoryForEntriesIsReportedAndIgnoreStopsTheReadingWithWhatItHas) {
    // Enough lines for several blocks of entries; the second block cannot be had at first.
    std::string bytes;
    // Built along with the text, one expected string for each line, so that a list cut short can
    // be compared with the first part of it.
    std::vector<std::string> all;
    for (int node = 1; node <= 5000; ++node) {
        bytes += "," + std::to_string(node) + ",A,L,S,P,300\r\n";
        all.push_back("Node 0:0/" + std::to_string(node) + " A|L|S|P|300");
    }
    for (KeyEvent key : {KeyEvent{'r'}, KeyEvent{'i'}}) {
        ScratchDir dir;
        dir.write("QUORLIST.001", bytes);
        // One allocation succeeds and the following one is refused, so the first block of entries
        // exists when the dialog appears. The single screen shot expected below shows that the
        // attempt after Retry goes through.
        test::nothrowAllocationsBeforeFailure = 1;
        NodeList list;
        test::RunResult run = RunScripted({key}, [&] { list = LoadNodelist(); });
        // Switched off right after the run, ahead of the assertions, because an ASSERT leaves the
        // test at once and would otherwise carry the setting into the tests that follow.
        test::nothrowAllocationsBeforeFailure = -1;
        ASSERT_TRUE(run.returned);
        ASSERT_EQ(Script().shots.size(), 1u);
        // The dialog shows the operation in row 12 and the reason in row 14; the other dialog
        // checks in these tests look in the same rows.
        EXPECT_NE(RowText(Script().shots[0].screen, 12).find("Reading FIDO node listing"), std::string::npos);
        EXPECT_NE(RowText(Script().shots[0].screen, 14).find("Insufficient memory"), std::string::npos);
        const std::vector<std::string> read = DescribeList(list);
        if (key == 'r') {
            EXPECT_EQ(read, all);
        } else {
            // At least the first block must have been kept, and something must be absent, or the
            // failure didn't happen. Checking this first also keeps the iterator arithmetic below
            // within the expected vector.
            ASSERT_FALSE(read.empty());
            ASSERT_LT(read.size(), all.size());
            EXPECT_EQ(read, std::vector<std::string>(all.begin(), all.begin() + std::ssize(read)));
        }
        ReleaseNodelist(list);
    }
    ScratchDir dir;
    dir.write("QUORLIST.001", bytes);
    // With 0 the very first allocation is refused, so there isn't yet an entry when the dialog
    // asks. The answer 'a' ends the program with exit code 0, and LoadNodelist doesn't return, so
    // there is no list to release.
    test::nothrowAllocationsBeforeFailure = 0;
    test::RunResult run = RunScripted({'a'}, [] { LoadNodelist(); });
    test::nothrowAllocationsBeforeFailure = -1;
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0);
}

// Differs from the test above in that nobody is asked: LoadEntries scripts no keys and fails if a
// dialog wants one. The refused block must be made up for quietly, with the entries complete and
// in order.
TEST(Nodelist, NoMemoryForAHelpersEntryIsTriedAgainHereAndTheReadingGoesOn) {
    std::string bytes = ZoneLine + HostLine;
    std::vector<std::string> all = {"Zone 2:2/0 Europe Zone|Cityville|Ann Coord|555-0100|9600 CM",
                                    "Host 2:100/0 Net Host|Townsend|Bo Host|555-0101|2400"};
    // The lines come to roughly 94,000 bytes, about six pieces of 16 KB, so pieces remain both
    // before and after the one that fails.
    for (int node = 1; node <= 5000; ++node) {
        bytes += "," + std::to_string(node) + ",A,L,S,P,300\r\n";
        all.push_back("Node 2:100/" + std::to_string(node) + " A|L|S|P|300");
    }
    // One helper makes every block, in the order of the pieces: the second one fails, in a piece
    // after the first, whose zone and net the rest read here must take.
    test::nothrowAllocationsBeforeFailure = 1;
    const std::vector<std::string> read = LoadEntries(bytes, 16 * 1024, 1);
    test::nothrowAllocationsBeforeFailure = -1;
    EXPECT_EQ(read, all);
}

// Guards the memory layout, as a full nodelist holds very many entries. The expected distance
// between two entries is the fixed part plus the stored characters, rounded up to the alignment.
TEST(Nodelist, AnEntryTakesItsFixedPartAndItsCharactersOnly) {
    EXPECT_LE(sizeof(NodeEntry), 40u);
    const std::pair<std::string, std::size_t> cases[] = {
        {",,,,,,\r\n", 0},
        {",1,Name,Town,Op,555-0100,9600,CM,XA\r\n", 4 + 4 + 2 + 8 + 4 + 5},
        {",1," + std::string(60, 'N') + "," + std::string(45, 'L') + ",S,P,115200\r\n", 50 + 40 + 1 + 1 + 5},
    };
    for (const auto& [line, characters] : cases) {
        // Entries follow one another in memory: the second begins where the first one's characters
        // end, at the next multiple of the fixed part's alignment.
        ScratchDir dir;
        // The line is written twice because an entry's size is only seen from where the next one
        // starts.
        dir.write("QUORLIST.001", line + line);
        NodeList list;
        ASSERT_TRUE(RunScripted({}, [&] { list = LoadNodelist(); }).returned);
        ASSERT_NE(list.head, nullptr) << line;
        ASSERT_NE(list.head->next, nullptr) << line;
        const std::size_t alignment = alignof(NodeEntry);
        // Adding alignment - 1 before the whole-number division rounds up. With a fixed part of
        // 32, 27 characters and an alignment of 8, this would be 66 / 8 * 8, which is 64; a sum
        // that is already a multiple stays as it is.
        const std::size_t expected = (sizeof(NodeEntry) + characters + alignment - 1) / alignment * alignment;
        EXPECT_EQ(reinterpret_cast<const char*>(list.head->next) - reinterpret_cast<const char*>(list.head),
                  static_cast<std::ptrdiff_t>(expected))
            << line;
        ReleaseNodelist(list);
    }
}

// The flags are stored as text besides being turned into modem type and switches, so flags the
// reader doesn't know, such as INA, are kept too. Underscores become blanks here as in other
// fields, and a comma at the end of the line stays, as an empty last flag.
TEST(Nodelist, KeepsTheFlagsAsTheLineGaveThem) {
    // Each flag is a field, cut to 50 characters like every field; the flags together to 255.
    std::string many;
    // Each round adds ten characters, so with the leading CM the text is 402 long and must be cut
    // to 255, even in the middle of a flag.
    for (int i = 0; i < 40; ++i) many += ",IBN:2455" + std::to_string(i % 10);
    // 60 characters in one flag: the field limit cuts it to 50, and the flag after it must still
    // follow in full.
    const std::string long60 = "INA:" + std::string(56, 'h');
    const std::pair<std::string, std::string> cases[] = {
        {",1,N,L,S,P,300\r\n", ""},
        {",1,N,L,S,P,300,CM,IBN:24555,INA:bbs.example.org,U,ENC\r\n",
         "CM,IBN:24555,INA:bbs.example.org,U,ENC"},
        {",1,N,L,S,P,300,CM,\r\n", "CM,"},
        {",1,N,L,S,P,300,XA,U_NC_NEC\n", "XA,U NC NEC"},
        {",1,N,L,S,P,300,CM" + many + "\r\n", ("CM" + many).substr(0, 255)},
        {",1,N,L,S,P,300," + long60 + ",MO\r\n", long60.substr(0, 50) + ",MO"},
    };
    for (const auto& [line, flags] : cases) {
        ScratchDir dir;
        dir.write("QUORLIST.001", line);
        NodeList list;
        ASSERT_TRUE(RunScripted({}, [&] { list = LoadNodelist(); }).returned);
        ASSERT_NE(list.head, nullptr) << line;
        EXPECT_EQ(list.head->flags(), flags) << line;
        // The speed is stored next to the flags, so this checks that the two texts keep their own
        // bounds.
        EXPECT_EQ(list.head->speed(), "300") << line;
        ReleaseNodelist(list);
    }
}

// No key is scripted and the flag is raised before the load begins, so the reading itself must
// notice it. The program then ends with 255, unlike the 0 that follows an 'a' in a dialog.
TEST(Nodelist, TheBreakKeyEndsALongLoad) {
    std::string bytes;
    for (int node = 1; node <= 5000; ++node)
        bytes += "," + std::to_string(node) + ",System,Town,Op,555-0100,9600\r\n";
    ScratchDir dir;
    dir.write("QUORLIST.001", bytes);
    test::RunResult run = RunScripted({}, [] {
        BreakFlag = 1;
        LoadNodelist();
    });
    EXPECT_TRUE(run.ended) << "taken at a fetch, not at the next key wait";
    EXPECT_EQ(run.exitCode, 255);
}

// One text with its expected result; where ok is false the value must be 0, which callers such as
// the node number field rely on.
struct NumberCase {
    const char* text;
    int32_t value;
    bool ok;
};

// The rows fix these rules: leading blanks are passed over but trailing ones are an error, one
// sign may come first, and $ after it starts hexadecimal digits. Decimal numbers stop at
// 2147483647, while hexadecimal ones may fill 32 bits, so $FFFFFFFF is -1. Leading zeros don't
// count towards the size.
TEST(TextToNumber, ConvertsAsTheTableSays) {
    const NumberCase cases[] = {
        {"0", 0, true},
        {"123", 123, true},
        {"   42", 42, true},
        {"+7", 7, true},
        {"-7", -7, true},
        {"$1F", 31, true},
        {"$ff", 255, true},
        {"-$10", -16, true},
        {"2147483647", 2147483647, true},
        {"2147483648", 0, false},
        {"$FFFFFFFF", -1, true},
        {"$100000000", 0, false},
        {"", 0, false},
        {"   ", 0, false},
        {"-", 0, false},
        {"$", 0, false},
        {"12a", 0, false},
        {"12 ", 0, false},
        {"1 2", 0, false},
        {"$G", 0, false},
        {"BAK", 0, false},
        {"+-1", 0, false},
        {"00000000000000000000012", 12, true},
    };
    for (const NumberCase& c : cases) {
        NumberConversion number = TextToNumber(c.text);
        EXPECT_EQ(number.value, c.value) << '"' << c.text << '"';
        EXPECT_EQ(number.ok, c.ok) << '"' << c.text << '"';
    }
}

// The extension goes through the same number conversion, and the result is cut to 16 bits: "-1"
// gives 65535 and "$1F" gives 31. "1.2" isn't a number, so it gives 0, just as BAK does. A name
// without a dot is read from its start, so "12345" gives 123.
TEST(NodelistNumber, TakesUpToThreeCharactersAfterTheFirstDot) {
    const std::pair<const char*, uint16_t> cases[] = {
        {"QUORLIST.007", 7}, {"QUORLIST.123", 123}, {"QUORLIST.BAK", 0},    {"QUORLIST.1234", 123},
        {"QUORLIST.", 0},    {"QUORLIST.1.2", 0},   {"QUORLIST.-1", 65535}, {"QUORLIST.$1F", 31},
        {"123", 123},        {"12345", 123},
    };
    for (const auto& [name, number] : cases) EXPECT_EQ(NodelistNumber(name), number) << name;
}

// Only the first three digits are written, so the extension keeps its length: 1234 gives 123 and
// 65535 gives 655. Numbers above 999 therefore don't lead back to the file they came from.
TEST(NodelistFileName, WritesThreeDigitsWithLeadingZeros) {
    const std::pair<uint16_t, const char*> cases[] = {
        {0, "QUORLIST.000"},   {7, "QUORLIST.007"},    {42, "QUORLIST.042"},
        {123, "QUORLIST.123"}, {1234, "QUORLIST.123"}, {65535, "QUORLIST.655"},
    };
    for (const auto& [number, name] : cases) EXPECT_EQ(NodelistFileName(number).view(), name) << number;
}

// The same files are created in three orders, since the order in which a directory lists its files
// isn't to be relied on.
TEST(FindNewestNodelist, TakesTheHighestNumberWhateverTheOrder) {
    const std::vector<std::vector<std::string>> orders = {
        {"QUORLIST.007", "QUORLIST.012", "QUORLIST.009", "QUORLIST.BAK"},
        {"QUORLIST.BAK", "QUORLIST.009", "QUORLIST.012", "QUORLIST.007"},
        {"QUORLIST.012", "QUORLIST.BAK", "QUORLIST.007", "QUORLIST.009"},
    };
    for (const std::vector<std::string>& order : orders) {
        ScratchDir dir;
        // "QUORLIST." is nine characters long, so substr(9) is the extension, used here as the net
        // number. The entry read then tells which file was opened: net 12 can only come from
        // QUORLIST.012.
        for (const std::string& name : order) dir.write(name, "Host," + name.substr(9) + ",N,L,S,P,300\r\n");
        NodeList list;
        test::RunResult run = RunScripted({}, [&] { list = LoadNodelist(); });
        ASSERT_TRUE(run.returned);
        EXPECT_EQ(DescribeList(list), std::vector<std::string>{"Host 0:12/0 N|L|S|P|300"});
        ReleaseNodelist(list);
    }
}

// A file whose extension isn't a number still counts as found, so the search shows no dialog and
// gives 0. LoadNodelist then tries to open the list numbered 0, which isn't in the directory, and
// the error appears at the opening instead.
TEST(FindNewestNodelist, OnlyBakGivesZeroAndTheOpenFails) {
    ScratchDir dir;
    dir.write("QUORLIST.BAK", "Host,5,N,L,S,P,300\r\n");
    // Starts at a value the search can't give here, so that the 0 checked below must have been
    // assigned.
    uint16_t number = 99;
    RunScripted({}, [&] { number = FindNewestNodelist(); });
    EXPECT_EQ(number, 0);

    // Ignore on the open goes on with an empty list after that one dialog.
    NodeList list;
    test::RunResult run = RunScripted({'i'}, [&] { list = LoadNodelist(); });
    ASSERT_TRUE(run.returned);
    ASSERT_EQ(Script().shots.size(), 1u);
    EXPECT_NE(RowText(Script().shots[0].screen, 12).find("Opening FIDO node listing"), std::string::npos);
    EXPECT_NE(RowText(Script().shots[0].screen, 14).find("File not found"), std::string::npos);
    EXPECT_EQ(list.head, nullptr);
}

// Sets a file's modification time to noon of the day of the year.
void SetChangeTime(const char* name, int year, int month, int day) {
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so January 2026 is stored as 126 and 0.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = 12;
    // A negative value lets mktime work out whether summer time applies. With noon as the hour, a
    // shift of an hour still leaves the file on the intended day.
    local.tm_isdst = -1;
    const auto when = std::chrono::system_clock::from_time_t(std::mktime(&local));
    // Takes the form of last_write_time that reports through an error code, so a failure becomes a
    // test failure with its message and not an exception.
    std::error_code error;
    std::filesystem::last_write_time(name, std::chrono::file_clock::from_sys(when), error);
    ASSERT_FALSE(error) << error.message();
}

// A December list numbered 362 against a January list numbered 4, each with a first line and a
// change time, and the number that must win.
struct YearCase {
    const char* what;
    std::string december;  // QUORLIST.362's first line
    int decemberYear;      // the year of its last change
    std::string january;   // QUORLIST.004's first line
    int januaryYear;
    uint16_t newest;
};

// Each list's year comes from its first line if that holds a date, otherwise from its change time,
// and the day number decides only between equal years. In the third row the change times, 2026
// against 2025, would favour 362, but the first lines say 2025 against 2027, so 4 wins. In the
// fourth row both years are 2026, so 362 beats 4.
TEST(FindNewestNodelist, ComparesTheYearBeforeTheDay) {
    const std::string december = ";A Friday, December 28, 2025 -- Day number 362 : 11111\r\n";
    const std::string january = ";A Friday, January 2, 2026 -- Day number 004 : 22222\r\n";
    const std::string undated = ";A Quorvix nodelist\r\n";
    const YearCase cases[] = {
        {"dated lists across the year's turn", december, 2026, january, 2026, 4},
        {"undated lists by their change times", undated, 2025, undated, 2026, 4},
        {"a dated list beats the change time", december, 2026, ";A Monday, January 4, 2027 -- Day", 2025, 4},
        {"lists of one year by their day", undated, 2026, undated, 2026, 362},
        {"the date of the first line wins over the change time",
         ";A Sunday, December 28, 2031 -- Day number 362 : 1\r\n", 2025, january, 2026, 362},
    };
    for (const YearCase& c : cases) {
        ScratchDir dir;
        dir.write("QUORLIST.362", c.december + ",1,A,L,S,P,300\r\n");
        dir.write("QUORLIST.004", c.january + ",1,A,L,S,P,300\r\n");
        dir.write("QUORLIST.BAK", "");
        SetChangeTime("QUORLIST.362", c.decemberYear, 12, 28);
        SetChangeTime("QUORLIST.004", c.januaryYear, 1, 2);
        // The latest change time of the three belongs to the file without a number, so a search
        // that compared years alone would pick it and give 0.
        SetChangeTime("QUORLIST.BAK", 2040, 1, 1);
        uint16_t number = 0;
        ASSERT_TRUE(RunScripted({}, [&] { number = FindNewestNodelist(); }).returned) << c.what;
        EXPECT_EQ(number, c.newest) << c.what;
    }
}

// The date counts only on a line that starts with ";A", has a four-digit year and goes on with the
// "--" part; blanks after the commas may be absent. Otherwise the result is 0, meaning that the
// line gives no year.
TEST(NodelistHeaderYear, TakesTheYearOfTheDateOnTheFirstLine) {
    const std::pair<const char*, int> cases[] = {
        {";A Friday, January 2, 2026 -- Day number 002 : 12345", 2026},
        {";A Saturday, December 31, 1994 -- Day number 365 : 07777", 1994},
        {";A Friday,January 2,2026 -- Day number 002 : 12345", 2026},
        {";A Quorvix nodelist -- Day number 002 : 12345", 0},
        {";A Friday, January 2, 26 -- Day number 002 : 12345", 0},
        {";S Friday, January 2, 2026 -- Day number 002 : 12345", 0},
        {";A Friday, January 2, 2026", 0},
        {"", 0},
    };
    for (const auto& [line, year] : cases) EXPECT_EQ(NodelistHeaderYear(line), year) << line;
}

// OTHER.001 keeps the directory from being empty, so the search must really go by the name. Retry
// searches again and fails again, hence two dialogs; Ignore then ends it with 0.
TEST(FindNewestNodelist, NoFileShowsTheSearchDialogAndIgnoreGivesZero) {
    ScratchDir dir;
    dir.write("OTHER.001", "");
    uint16_t number = 99;
    test::RunResult run = RunScripted({'r', 'i'}, [&] { number = FindNewestNodelist(); });
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(number, 0);
    ASSERT_EQ(Script().shots.size(), 2u);
    for (const ScreenShot& shot : Script().shots) {
        EXPECT_NE(RowText(shot.screen, 12).find("Searching for latest QUORLIST.??? file"), std::string::npos);
    }
}

TEST(FindNewestNodelist, AFailedNextStepIsShownAndRetried) {
    ScratchDir dir;
    dir.write("QUORLIST.003", "");
    dir.write("QUORLIST.004", "");
    ClearFileFaults();
    // The fault hits the second Find operation, after a first file has been found, and its code 5
    // shows up in the dialog as "Access denied". Retry must go on to the remaining file, so the
    // result is 4.
    InjectFileFault(FileOp::Find, 2, 5);  // the first next step
    uint16_t number = 0;
    test::RunResult run = RunScripted({'r'}, [&] { number = FindNewestNodelist(); });
    ClearFileFaults();
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(number, 4);
    ASSERT_EQ(Script().shots.size(), 1u);
    EXPECT_NE(RowText(Script().shots[0].screen, 14).find("Access denied"), std::string::npos);

    // Set again because the faults were cleared after the first run; this time the search is given
    // up at the same step.
    InjectFileFault(FileOp::Find, 2, 5);
    run = RunScripted({'i'}, [&] { number = FindNewestNodelist(); });
    ClearFileFaults();
    EXPECT_EQ(Script().shots.size(), 1u);
    EXPECT_TRUE(number == 3 || number == 4);  // Ignore ends the search with what was found first
}

// Opens the reader by hand, so that the fault can be set between opening and reading and its count
// starts with the first character of the text. The two rounds answer the same failure with Retry
// and then with Ignore.
TEST(ReadNodelist, RetryRereadsAndIgnoreKeepsCtrlZ) {
    const std::string bytes = ",1,Name,L,S,P,300\r\n,2,B,L,S,P,300\r\n";
    for (int attempt = 0; attempt < 2; ++attempt) {
        ScratchDir dir;
        dir.write("QUORLIST.001", bytes);
        NodelistReader reader;
        AssignFile(reader.file, "QUORLIST.001");
        ASSERT_EQ(OpenForReading(reader.file), 0);
        ClearFileFaults();
        // The count goes by characters: the comma, the 1 and the next comma are the first three
        // reads, which makes N the fourth.
        InjectFileFault(FileOp::Read, 4, 154);  // the read of the "N" of Name
        NodeList list;
        test::RunResult run = RunScripted({attempt == 0 ? 'r' : 'i'}, [&] { list = ReadNodelist(reader); });
        ClearFileFaults();
        std::vector<std::string> entries = DescribeList(list);
        ReleaseNodelist(list);
        ASSERT_TRUE(run.returned);
        ASSERT_EQ(Script().shots.size(), 1u);
        EXPECT_NE(RowText(Script().shots[0].screen, 12).find("Reading FIDO node listing"), std::string::npos);
        ASSERT_EQ(entries.size(), 2u);
        // Ignore puts a Ctrl-Z in place of the failed read, and the N is then read as the next
        // character. Unlike a Ctrl-Z in the file itself, this one doesn't end the reading: the
        // name goes on and the second entry still follows.
        EXPECT_EQ(entries[0], attempt == 0 ? "Node 0:0/1 Name|L|S|P|300" : "Node 0:0/1 \x1aName|L|S|P|300");
    }
}

#ifdef _WIN32
// A Windows board has libarchive only where the sysop put its DLL: without it an archived list is
// reported as on Linux without the library, the box naming the DLL, and Ignore goes on with the plain
// list. (The POSIX build's own test of this reads the archive once the library is there.)
TEST(ArchivedList, WithoutTheDllAnArchiveIsReportedAndIgnored) {
    ScratchDir dir;
    dir.write("QUORLIST.003",
              ";A Friday, January 3, 2025 -- Day number 003 : 00000\r\n,1,Real_BBS,L,S,P,300\r\n");
    dir.write("QUORLIST.Z10", "PK\x03\x04 never unpacked without the library");
    // The library name is a global setting, so it is saved here and put back straight after the
    // load, before an ASSERT can leave the test.
    const char* const saved = ArchiveLibraryName;
    ArchiveLibraryName = "quorvix-no-such-archive.dll";
    NodeList list;
    const test::RunResult run = RunScripted({'i'}, [&] { list = LoadNodelist(); });
    ArchiveLibraryName = saved;
    const std::vector<std::string> entries = DescribeList(list);
    ReleaseNodelist(list);
    ASSERT_TRUE(run.returned);
    ASSERT_EQ(Script().shots.size(), 1u);
    const ScreenBuffer& box = Script().shots[0].screen;
    EXPECT_NE(RowText(box, 12).find("Reading nodelist archive QUORLIST.Z10"), std::string::npos)
        << RowText(box, 12);
    // Looks for the tail of the name set above, which shows that the box takes its text from
    // ArchiveLibraryName.
    EXPECT_NE(RowText(box, 14).find("archive.dll is missing"), std::string::npos) << RowText(box, 14);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0], "Node 0:0/1 Real BBS|L|S|P|300");
}
#endif

}  // namespace
// Reads the bytes, as a file or as a text in memory (an archive's member), in pieces of pieceBytes on
// three helpers; the keys answer the dialogs.
std::vector<std::string> ReadInPieces(std::string_view bytes, bool inMemory, std::size_t pieceBytes,
                                      std::vector<KeyEvent> keys = {}) {
    ScratchDir dir;
    dir.write("QUORLIST.001", bytes);
    NodeList list;
    RunScripted(std::move(keys), [&] {
        NodelistReader reader;
        if (inMemory) {
            // The reader gets a vector of its own, so the text in memory doesn't depend on the
            // caller's bytes.
            OpenFromMemory(reader.file, std::vector<uint8_t>(bytes.begin(), bytes.end()));
        } else {
            AssignFile(reader.file, "QUORLIST.001");
            ASSERT_EQ(OpenForReading(reader.file), StatusSuccess);
        }
        reader.pieceBytes = pieceBytes;
        reader.helpers = 3;
        list = ReadNodelist(reader);
        CloseFile(reader.file);
    });
    std::vector<std::string> described = DescribeList(list);
    ReleaseNodelist(list);
    return described;
}

TEST(Nodelist, LinesThatEndNoEntryForLongAreReadOnToTheEndOfTheText) {
    // Over a megabyte of comments, which end no piece, between entries: the rest is read as one
    // reading reads it, from the file or from memory alike.
    std::string bytes = ZoneLine + HostLine + ",1,First,L,S,P,300\r\n";
    // Each comment is 63 bytes with its line end, so the 20,000 of them make 1,260,000 bytes, more
    // than 300 times the piece size of 4096 used below.
    for (int line = 0; line < 20000; ++line) bytes += ";" + std::string(60, 'c') + "\r\n";
    for (int node = 2; node <= 3000; ++node) bytes += "," + std::to_string(node) + ",A,L,S,P,300,CM\r\n";
    const std::vector<std::string> whole = LoadEntries(bytes);
    // The zone, the host and 3000 nodes. Without this check, two readings that both stopped early
    // at the same place would pass as equal.
    ASSERT_EQ(whole.size(), 3002u);
    for (const bool inMemory : {false, true}) {
        EXPECT_EQ(ReadInPieces(bytes, inMemory, 4096), whole) << (inMemory ? "in memory" : "a file");
    }
}

TEST(Nodelist, NoMemoryForEntriesAnywhereInAReadingInPiecesKeepsTheEntriesInTheirOrder) {
    // Each system carries a user flag of its own, so that the helpers' tables of them grow too.
    std::string bytes = ZoneLine + HostLine;
    for (int node = 1; node <= 20000; ++node) {
        bytes += "," + std::to_string(node) + ",A,L,S,P,300,U,X" + std::to_string(node) + "\r\n";
    }
    // Read with no fault set and without a piece size, so it can serve as the measure for the
    // readings below.
    const std::vector<std::string> all = LoadEntries(bytes);
    // The blocks of entries, made here and by the helpers in no set order: the failing one is one of
    // them, wherever it falls. Retry reads them all; Ignore, where the dialog comes here, the first
    // ones, none lost, none twice.
    for (int failing = 0; failing < 24; failing += 3) {
        for (const KeyEvent key : {KeyEvent{'r'}, KeyEvent{'i'}}) {
            test::nothrowAllocationsBeforeFailure = failing;
            // The key is given twice, so a second dialog would get the same answer.
            const std::vector<std::string> read = ReadInPieces(bytes, false, 16 * 1024, {key, key});
            test::nothrowAllocationsBeforeFailure = -1;
            // Must come before the comparison, which takes as many expected entries as were read;
            // a longer result would run past the end of the vector.
            ASSERT_LE(read.size(), all.size()) << failing;
            EXPECT_EQ(read, std::vector<std::string>(all.begin(), all.begin() + std::ssize(read))) << failing;
            if (key == 'r') {
                EXPECT_EQ(read.size(), all.size()) << failing;
            }
        }
    }
}

}  // namespace quorvix
