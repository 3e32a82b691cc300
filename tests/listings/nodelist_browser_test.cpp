/*
 * Runs the nodelist browser from scripted key events and checks the screens it leaves behind. The
 * path is the same throughout: a small nodelist is written to a scratch directory, RunScripted
 * feeds the keys to ShowNodelist or PickNodelistSystem, and the shots recorded at the key waits
 * are then read from Script(). PageNames and TopName reduce a shot to entry names, so that the
 * table-driven suites can compare whole walks through a list. Script() holds the latest run only,
 * so a test must look at its shots before it starts another run. The other tests read exact rows,
 * attributes, the cursor and the tones.
 */
#include "listings/nodelist_browser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "console/crunched.h"
#include "fileio/files.h"
#include "fileio/io_dialog.h"
#include "screens/catalogue.h"
#include "support/test_support.h"

namespace quorvix {
namespace {

using test::AttrAt;
using test::CharAt;
using test::Keys;
using test::RowText;
using test::RunScripted;
using test::ScratchDir;
using test::TextAt;

// A list of nodes named "System A", "System B" ... under one host.
std::string Systems(int count) {
    // The zone line is entry one, so the loop adds count - 1 nodes. Systems(3) gives Zone Two,
    // System B as node 1 with phone 555-0110, and System C as node 2 with 555-0111. The search and
    // go-to cases rely on these numbers. Letters start at 'B', so a count above 26 would run past
    // 'Z'.
    std::string bytes = ";A test list\r\nZone,2,Zone_Two,Cityville,Ann_Coord,555-0100,9600\r\n";
    for (int i = 0; i < count - 1; ++i) {
        char letter = static_cast<char>('B' + i);
        bytes += std::string(",") + std::to_string(i + 1) + ",System_" + letter + ",Town,Sysop,555-01" +
                 std::to_string(10 + i) + ",2400\r\n";
    }
    // The list ends in a single 0x1A byte. A test that adds a line must insert it before that
    // byte, as the user flag test does with size() - 1.
    return bytes + "\x1a";
}

// A page as the names of its three entry blocks, "-" for a block left blank:
// "Zone Two|System B|System C". The rows between the blocks must be blank.
std::string PageNames(const ScreenShot& shot) {
    std::string names;
    for (int block = 0; block < 3; ++block) {
        // Blocks start at rows 2, 10 and 18: seven rows of text, then one separator row after the
        // first two blocks.
        const int firstRow = 2 + 8 * block;
        bool blank = true;
        for (int row = firstRow; row < firstRow + 7; ++row) {
            // Columns 0 and 78 onwards of the row string are left out, so the frame doesn't count
            // as content. A block is blank only if all seven rows are, hence an entry with an
            // empty name would give "" and not "-".
            blank = blank && RowText(shot.screen, row).substr(1, 77) == std::string(77, ' ');
        }
        std::string name = TextAt(shot.screen, 20, firstRow, 50);
        // On an all-blank name find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
        // string is erased.
        name.erase(name.find_last_not_of(' ') + 1);
        names += (block > 0 ? "|" : "") + (blank ? std::string("-") : name);
        if (block < 2) {
            // A stray character between blocks fails the calling test here but doesn't stop it, so
            // the names are still returned and compared.
            EXPECT_EQ(RowText(shot.screen, firstRow + 7).substr(1, 77), std::string(77, ' '));
        }
    }
    return names;
}

// Runs ShowNodelist over one list file and returns how the run ended. The directory must outlive
// RunScripted, because the browser looks for its list during the run. The shots stay readable
// through Script() after the return, and callers assert on returned before they index them.
test::RunResult Browse(std::string_view list, std::vector<KeyEvent> keys, bool monochrome = false) {
    ScratchDir dir;
    dir.write("QUORLIST.001", list);
    return RunScripted(std::move(keys), ShowNodelist, monochrome);
}

// One walk through a list. As Esc is added by the test and every key is preceded by a wait, pages
// must hold one more item than keys: the first page, then the page after each key.
struct PagingCase {
    const char* what;
    std::string list;
    std::vector<KeyEvent> keys;      // Esc follows
    std::vector<std::string> pages;  // one per key wait, as PageNames gives them
};

// Must stay above PagingCases, which copies it while being initialised. Within one source file
// such objects are built in the order of their definitions.
const std::string ZBC = "Zone Two|System B|System C";

// The top entry moves by three for a page and by one for Up, Down or the wheel, and is held
// between the first and the last entry. With five entries PgDn goes from index 0 to 3 and then to
// 4, not 6. PgUp from 4 gives 1, which is why the way back shows System B on top before Zone Two.
// An ignored key still adds a page, since the browser waits again.
const PagingCase PagingCases[] = {
    {"five entries by pages",
     Systems(5),
     {KeyPgDn, KeyPgDn, KeyPgDn, KeyPgUp, KeyPgUp},
     {ZBC, "System D|System E|-", "System E|-|-", "System E|-|-", "System B|System C|System D", ZBC}},
    {"seven entries by pages",
     Systems(7),
     {KeyPgDn, KeyPgDn, KeyPgUp, KeyPgUp},
     {ZBC, "System D|System E|System F", "System G|-|-", "System D|System E|System F", ZBC}},
    {"Up and Down move by one and other keys redraw",
     Systems(3),
     {KeyUp, KeyDown, KeyDown, KeyDown, 'x', KeyEnter, Extended(ScanF1), KeyUp},
     {ZBC, ZBC, "System B|System C|-", "System C|-|-", "System C|-|-", "System C|-|-", "System C|-|-",
      "System C|-|-", "System B|System C|-"}},
    {"the wheel moves by one, and clicks and pastes redraw",
     Systems(3),
     {KeyWheelDown, KeyWheelDown, ClickAt(10, 3), PasteOf("x"), KeyWheelUp},
     {ZBC, "System B|System C|-", "System C|-|-", "System C|-|-", "System C|-|-", "System B|System C|-"}},
    {"one entry stays put",
     Systems(1),
     {KeyDown, KeyPgDn, KeyUp, KeyPgUp},
     std::vector<std::string>(5, "Zone Two|-|-")},
    {"an empty list shows a blank page",
     ";A nothing but comments\r\nRegion,1,R,L,S,P,300\r\n",
     {KeyDown, KeyPgDn, KeyUp},
     std::vector<std::string>(4, "-|-|-")},
};

// The parameter's text becomes part of the test name through CaseName, and GoogleTest needs the
// names within one suite to differ, so every new row needs a text of its own.
class ShowNodelistPaging : public ::testing::TestWithParam<PagingCase> {};

TEST_P(ShowNodelistPaging, ShowsThePagesOfTheKeys) {
    const PagingCase& c = GetParam();
    std::vector<KeyEvent> keys = c.keys;
    keys.push_back(KeyEsc);
    ASSERT_TRUE(Browse(c.list, keys).returned);
    std::vector<std::string> pages;
    for (const ScreenShot& shot : Script().shots) pages.push_back(PageNames(shot));
    // Comparing whole vectors also checks the number of key waits: an extra dialog or a swallowed
    // key changes the length and fails the case.
    EXPECT_EQ(pages, c.pages);
}

INSTANTIATE_TEST_SUITE_P(Browser, ShowNodelistPaging, ::testing::ValuesIn(PagingCases),
                         [](const auto& info) { return test::CaseName(info.param.what); });

TEST(ShowNodelist, LeavesAScreenReaderOnTheTopEntry) {
    ASSERT_TRUE(Browse(Systems(3), {KeyDown, KeyEsc}).returned);
    for (const ScreenShot& shot : Script().shots) {
        EXPECT_EQ(shot.readerColumn, 2);
        // Column 2, row 2 is where the top entry's first label starts. It stays there after
        // KeyDown because the page moves under it, not the reader's position.
        EXPECT_EQ(shot.readerRow, 2);
        EXPECT_EQ(test::TextAt(shot.screen, 2, 2, 18), "System name     : ");
    }
    ASSERT_TRUE(Browse(";nothing\r\n", {KeyEsc}).returned);
    EXPECT_EQ(Script().shots[0].readerColumn, 0) << "with no entry there is nothing to read";
}

TEST(ShowNodelist, LaysOutAnEntryExactly) {
    // The addresses build up from line to line: zone 2 gives 2:2/0, the host then sets net 100 for
    // 2:100/0, and the hub below it becomes 2:100/200.
    const std::string list =
        "Zone,2,Zone_Two,Cityville,Ann_Coord,555-0100,9600,CM\r\n"
        "Host,100,Net_Hundred,Townsend,Bo_Host,555-0101,14400,V32B,MNP,V42B\r\n"
        "Hub,200,The_Hub,Hubton,Cy_Hub,555-0102,2400,HAY\r\n";
    ASSERT_TRUE(Browse(list, {KeyEsc}).returned);
    const ScreenBuffer& screen = Script().shots[0].screen;
    const std::vector<std::string> expected = {
        "System name     : Zone Two",
        "Telephone number: 555-0100",
        "Location        : Cityville",
        "System type     : Zone coordinator  Address: 2:2/0",
        "Sysop           : Ann Coord",
        "Modem speed: 9600   Error correction: No  Compression: No",
        "Modem type: Typical   Crash mail: Yes",
        "",
        "System name     : Net Hundred",
        "Telephone number: 555-0101",
        "Location        : Townsend",
        "System type     : Regional host  Address: 2:100/0",
        "Sysop           : Bo Host",
        "Modem speed: 14400   Error correction: Yes  Compression: Yes",
        "Modem type: CCITT V.32bis   Crash mail: No",
        "",
        "System name     : The Hub",
        "Telephone number: 555-0102",
        "Location        : Hubton",
        "System type     : Area hub  Address: 2:100/200",
        "Sysop           : Cy Hub",
        "Modem speed: 2400   Error correction: No  Compression: No",
        "Modem type: Hayes V-Series   Crash mail: No",
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const int row = static_cast<int>(i) + 2;
        // Each line is padded to the full 77 columns inside the frame, so leftovers to the right
        // of the text fail too. Index 0 is row 2 and index 22, the hub's last line, is row 24. The
        // empty strings check the separator rows 9 and 17.
        EXPECT_EQ(TextAt(screen, 2, row, 77), expected[i] + std::string(77 - expected[i].size(), ' ')) << row;
    }
    EXPECT_NE(RowText(screen, 1).find("Quorvix FIDO Systems Listing"), std::string::npos);
}

TEST(ShowNodelist, NamesTheKindsAndModemTypes) {
    const std::string list = ",1,A,L,S,P,300,DS\r\n,2,B,L,S,P,300,HST\r\n,3,C,L,S,P,300,V32\r\n";
    ASSERT_TRUE(Browse(list, {KeyEsc}).returned);
    const ScreenBuffer& screen = Script().shots[0].screen;
    // An empty first field makes the entry a plain node. Row 5 is the fourth line of the first
    // block; rows 8, 16 and 24 are the last lines of the three blocks.
    EXPECT_EQ(TextAt(screen, 2, 5, 31), "System type     : Node  Address");
    EXPECT_EQ(TextAt(screen, 2, 8, 19), "Modem type: USR D/S");
    EXPECT_EQ(TextAt(screen, 2, 16, 19), "Modem type: USR HST");
    EXPECT_EQ(TextAt(screen, 2, 24, 22), "Modem type: CCITT V.32");
}

TEST(ShowNodelist, AFiftyCharacterNameFitsOnItsLine) {
    const std::string name(50, 'N');
    ASSERT_TRUE(Browse(",1," + name + ",L,S,P,300\r\n", {KeyEsc}).returned);
    const ScreenBuffer& screen = Script().shots[0].screen;
    // The label takes 18 columns and the name 50, so the 69 columns read here end with one blank.
    // The next check shows that the following label still starts on row 3, so the name hasn't
    // wrapped.
    EXPECT_EQ(TextAt(screen, 2, 2, 69), "System name     : " + name + " ");
    EXPECT_EQ(TextAt(screen, 2, 3, 18), "Telephone number: ");
}

TEST(ShowNodelist, ColoursTheNameLineByScreen) {
    for (bool monochrome : {false, true}) {
        ASSERT_TRUE(Browse(Systems(2), {KeyEsc}, monochrome).returned);
        const ScreenBuffer& screen = Script().shots[0].screen;
        const uint8_t nameAttribute = monochrome ? 0x07 : 0x0F;
        // Columns 2, 20 and 27 are the start of the label and the first and last letters of "Zone
        // Two", so label and name share one attribute.
        for (int column : {2, 20, 27}) EXPECT_EQ(AttrAt(screen, column, 2), nameAttribute) << column;
        for (int row : {3, 5, 8}) EXPECT_EQ(AttrAt(screen, 2, row), 0x0E) << row;
        EXPECT_EQ(AttrAt(screen, 2, 10), nameAttribute);
        EXPECT_EQ(AttrAt(screen, 2, 11), 0x0E);
        // Row 20 lies in the third block, which a list of two entries leaves empty.
        EXPECT_EQ(AttrAt(screen, 40, 20), 0x0E);  // the cleared page is yellow on black
    }
}

TEST(ShowNodelist, LeavesTheFullScreenWindow) {
    // Cleared before and after, so that this test neither inherits a file fault nor hands its own
    // to the next one.
    ClearFileFaults();
    InjectFileFault(FileOp::Close, 1, 160);
    ASSERT_TRUE(Browse(Systems(4), {KeyPgDn, KeyEsc}).returned);
    ClearFileFaults();
    // One wait for PgDn and one for Esc. A dialog about the close would need a key of its own and
    // so add a shot.
    EXPECT_EQ(Script().shots.size(), 2u) << "the failed close of the list that was read is not reported";
    EXPECT_EQ(GetWindow(), FullScreen);
    EXPECT_EQ(console.textAttribute, 0x0E);
}

TEST(ShowNodelist, EachVisitReadsTheNewestListAfresh) {
    // Browse isn't used here because it makes a new directory for every call, and both runs must
    // see the same one with a second file added in between.
    ScratchDir dir;
    dir.write("QUORLIST.001", Systems(2));
    ASSERT_TRUE(RunScripted({KeyEsc}, ShowNodelist).returned);
    EXPECT_EQ(PageNames(Script().shots[0]), "Zone Two|System B|-");
    dir.write("QUORLIST.002", ",1,Newer_One,L,S,P,300\r\n");
    ASSERT_TRUE(RunScripted({KeyEsc}, ShowNodelist).returned);
    EXPECT_EQ(PageNames(Script().shots[0]), "Newer One|-|-");
}

TEST(ShowNodelist, MissingNodelistShowsTheSearchDialogOverTheFrame) {
    ScratchDir dir;
    // Ignoring the failed search leads on to a second dialog for the failed opening. Answering
    // that one with 'a' ends the program, so ended is checked here and not returned.
    test::RunResult run = RunScripted({'i', 'a'}, ShowNodelist);
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(Script().shots.size(), 2u);
    const ScreenBuffer& search = Script().shots[0].screen;
    EXPECT_NE(RowText(search, 12).find("Searching for latest QUORLIST.??? file"), std::string::npos);
    EXPECT_NE(RowText(search, 1).find("Quorvix FIDO Systems Listing"), std::string::npos);
    EXPECT_NE(RowText(Script().shots[1].screen, 12).find("Opening FIDO node listing"), std::string::npos);

    // Ignore at both gives the empty browser, and Esc goes back to the menu.
    run = RunScripted({'i', 'i', KeyDown, KeyEsc}, ShowNodelist);
    ASSERT_TRUE(run.returned);
    ASSERT_EQ(Script().shots.size(), 4u);
    // Shots 0 and 1 are the two dialogs again, so the empty browser is seen in shots 2 and 3,
    // before and after KeyDown.
    for (std::size_t shot = 2; shot < 4; ++shot) {
        EXPECT_EQ(PageNames(Script().shots[shot]), "-|-|-");
        EXPECT_NE(RowText(Script().shots[shot].screen, 1).find("Quorvix FIDO Systems Listing"),
                  std::string::npos);
    }
    EXPECT_EQ(GetWindow(), FullScreen);
}

// The browser's own lists of the entries, read whole, take memory as big as the list: where it cannot
// be had the dialog says so, Ignore gives the empty browser and Esc goes back; with room for all of
// them the list is shown.
TEST(ShowNodelist, MemoryShortForTheEntriesIsReportedAndIgnored) {
    // The two limits sit on either side of the need: for a list of five entries a room of 5 is
    // enough and 4 is not. A change in what the browser stores per entry can move this boundary.
    for (const std::size_t room : {std::size_t{4}, std::size_t{5}}) {
        SCOPED_TRACE(room);
        // The limit has to be in force while Browse runs, so the object must stay a named local;
        // an unnamed temporary would be gone before the next statement.
        const test::RoomLimited limited(room);
        const bool enough = room == 5;
        const std::vector<KeyEvent> keys =
            enough ? std::vector<KeyEvent>{KeyEsc} : std::vector<KeyEvent>{'i', KeyEsc};
        ASSERT_TRUE(Browse(Systems(5), keys).returned);
        ASSERT_EQ(Script().shots.size(), enough ? 1u : 2u);
        if (!enough) {
            const ScreenBuffer& box = Script().shots[0].screen;
            EXPECT_NE(RowText(box, 12).find("Reading FIDO node listing"), std::string::npos);
            EXPECT_NE(RowText(box, 14).find("Insufficient memory"), std::string::npos);
        }
        EXPECT_EQ(PageNames(test::LastShot()), enough ? "Zone Two|System B|System C" : "-|-|-");
        EXPECT_EQ(GetWindow(), FullScreen);
    }
}

// The table of the list's distinct user flags grows with the list: where memory for it cannot be had,
// the reading stops there as for an entry's memory, and Ignore shows the entries read so far.
TEST(ShowNodelist, MemoryShortForTheUserFlagsEndsTheReading) {
    std::string list = Systems(5);
    // Goes in before the closing 0x1A, so the flagged entry is the sixth and last. Its user flag
    // XYZ is the only one in the list.
    list.insert(list.size() - 1, ",9,Flagged_BBS,Town,Sysop,555-0199,2400,U,XYZ\r\n");
    const test::RoomLimited limited(63);
    ASSERT_TRUE(Browse(list, {'i', KeyPgDn, KeyEsc}).returned);
    ASSERT_EQ(Script().shots.size(), 3u);
    EXPECT_NE(RowText(Script().shots[0].screen, 12).find("Reading FIDO node listing"), std::string::npos);
    EXPECT_NE(RowText(Script().shots[0].screen, 14).find("Insufficient memory"), std::string::npos);
    // Five entries were kept. Had the flagged one been taken as well, the third block would read
    // "Flagged BBS" and not "-".
    EXPECT_EQ(PageNames(Script().shots[2]), "System D|System E|-");
}

constexpr KeyEvent KeyF2 = Extended(ScanF2);
constexpr KeyEvent KeyF3 = Extended(ScanF3);
constexpr KeyEvent KeyShiftF3 = Extended(ScanShiftF3);
constexpr KeyEvent KeyF4 = Extended(ScanF4);

// The name in the first block, or "-" for an empty page. It goes through PageNames, so the
// separator rows are checked as well.
std::string TopName(const ScreenShot& shot) {
    return PageNames(shot).substr(0, PageNames(shot).find('|'));
}

std::string Trimmed(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    // For blank text both searches find nothing. The min turns npos into the size, 0, since substr
    // throws when its start lies beyond the end.
    return text.substr(std::min(text.find_first_not_of(' '), text.size()));
}

TEST(NodelistBrowser, TheBottomBorderNamesTheKeysAndTheFilter) {
    // Shots 1 and 2 are the filter's box before and after the space marks the first choice, shot 3
    // is the filtered page and shot 4 the page after '*'. Only the zone entry passes the filter,
    // hence "1 of 5".
    ASSERT_TRUE(Browse(Systems(5), {KeyF4, ' ', KeyEnter, '*', KeyEsc}).returned);
    const auto& shots = Script().shots;
    const std::string plain = RowText(shots[0].screen, 25);
    EXPECT_EQ(plain.substr(0, 38), "\xC8\xCD / Find  G Go  F4 Filter  F2 Flags \xCD");
    // The key names fill the first 38 columns, and 41 line characters and the corner make up the
    // 80. With a filter on, its count takes the last 18 columns, from index 62.
    EXPECT_EQ(plain.substr(38), std::string(41, '\xCD') + "\xBC");
    EXPECT_EQ(AttrAt(shots[0].screen, 4, 25), 0x0E);
    EXPECT_EQ(AttrAt(shots[0].screen, 40, 25), 0x07);
    EXPECT_EQ(RowText(shots[3].screen, 25).substr(62), " Filter: 1 of 5 \xCD\xBC");
    EXPECT_EQ(RowText(shots[4].screen, 25), plain) << "* clears the filter";
}

// Each case runs on Systems(5). Shots taken inside a box are dropped before tops is compared, so
// typed letters add nothing to it, but a page seen again after a box closes counts once more.
struct BrowseCase {
    const char* what;
    std::vector<KeyEvent> keys;     // Esc follows
    std::vector<std::string> tops;  // the top entry at every key wait that is not in a prompt or box
    int beeps;
};

// A search starts at the entry after the top and wraps, trying the top itself last. From System D
// "sys" finds System E, then F3 goes round the end to System B, passing over Zone Two, which has
// no such text. A failed search beeps and leaves its prompt open, so those scripts need an Esc to
// close it before the final one. With the filter of nodes on, PgDn counts only nodes: from System
// B three on is System E.
const BrowseCase BrowseCases[] = {
    {"find a name", Keys({{'/'}, TypedKeys("system d"), {KeyEnter}}), {"Zone Two", "System D"}, 0},
    {"find from the entry after the top, round the end",
     Keys({{KeyPgDn, '/'}, TypedKeys("sys"), {KeyEnter, KeyF3, KeyF3, KeyShiftF3, KeyShiftF3, KeyShiftF3}}),
     {"Zone Two", "System D", "System E", "System B", "System C", "System B", "System E", "System D"},
     0},
    {"F3 opens the prompt when nothing was searched",
     Keys({{KeyF3}, TypedKeys("555-0111"), {KeyEnter}}),
     {"Zone Two", "System C"},
     0},
    {"not found says so and beeps, Esc closes",
     Keys({{KeyDown, '/'}, TypedKeys("Atlantis"), {KeyEnter, KeyEsc, KeyDown}}),
     {"Zone Two", "System B", "System B", "System C"},
     1},
    {"the top entry itself is found last",
     Keys({{'/'}, TypedKeys("cityville"), {KeyEnter, KeyF3}}),
     {"Zone Two", "Zone Two", "Zone Two"},
     0},
    {"F3 after a failed search beeps again",
     Keys({{'/'}, TypedKeys("zz"), {KeyEnter, KeyEsc, KeyF3}}),
     {"Zone Two", "Zone Two", "Zone Two"},
     2},
    {"go to net/node", Keys({{'g'}, TypedKeys("0/3"), {KeyEnter}}), {"Zone Two", "System D"}, 0},
    {"go to zone:net/node",
     Keys({{KeyPgDn, 'G'}, TypedKeys("2:2/0"), {KeyEnter}}),
     {"Zone Two", "System D", "Zone Two"},
     0},
    {"go nowhere",
     Keys({{'G'}, TypedKeys("9:9/9"), {KeyEnter}, TypedKeys("x"), {KeyEnter, KeyEsc}}),
     {"Zone Two", "Zone Two"},
     2},
    {"a filter of nodes, paged, found in",
     Keys({{KeyF4, KeyDown, KeyDown, KeyDown, ' ', KeyEnter, KeyPgDn, '/'},
           TypedKeys("system c"),
           {KeyEnter}}),
     {"Zone Two", "System B", "System E", "System C"},
     0},
    {"Esc in the filter's list leaves it",
     {KeyF4, ' ', KeyEsc, KeyDown},
     {"Zone Two", "Zone Two", "System B"},
     0},
};

class NodelistBrowserKeys : public ::testing::TestWithParam<BrowseCase> {};

// The shots of a box or prompt are told by their top-left corners: a prompt's at (11, 11), the tall
// boxes' at row 3.
bool InABox(const ScreenShot& shot) {
    // 0xC9 is the double-line top-left corner. On a plain page rows 3 and 11 hold telephone lines
    // or blanks, so the character can't stand there by itself. A box opened at another position
    // needs its corner added here, or its shots will be counted as pages.
    return CharAt(shot.screen, 11, 11) == 0xC9 || CharAt(shot.screen, 4, 3) == 0xC9 ||
           CharAt(shot.screen, 3, 3) == 0xC9;
}

TEST_P(NodelistBrowserKeys, MoveTheTopAsTheKeysSay) {
    const BrowseCase& c = GetParam();
    std::vector<KeyEvent> keys = c.keys;
    keys.push_back(KeyEsc);
    ASSERT_TRUE(Browse(Systems(5), keys).returned);
    std::vector<std::string> tops;
    for (const ScreenShot& shot : Script().shots) {
        if (!InABox(shot)) tops.push_back(TopName(shot));
    }
    EXPECT_EQ(tops, c.tops);
    // The beep for a failed search or go-to is the tone of value 100, and other tones are not
    // counted.
    EXPECT_EQ(std::count(Script().tones.begin(), Script().tones.end(), 100), c.beeps);
}

INSTANTIATE_TEST_SUITE_P(Browser, NodelistBrowserKeys, ::testing::ValuesIn(BrowseCases),
                         [](const auto& info) { return test::CaseName(info.param.what); });

TEST(NodelistBrowser, ThePromptIsASmallBoxWithTheFieldAndItsMessage) {
    // Shot 1 is the prompt just opened, shots 2 and 3 follow the two letters, shot 4 shows the
    // failed search and shot 5 the page after the first Esc. The second Esc leaves the browser.
    ASSERT_TRUE(Browse(Systems(3), Keys({{'/'}, TypedKeys("zz"), {KeyEnter, KeyEsc, KeyEsc}})).returned);
    const auto& shots = Script().shots;
    const ScreenBuffer& open = shots[1].screen;
    EXPECT_NE(TextAt(open, 11, 11, 60).find(" Find: name, location, sysop, phone or zone:net/node "),
              std::string::npos);
    EXPECT_EQ(AttrAt(open, 13, 12), 0x1E) << "the field editor's field";
    EXPECT_EQ(AttrAt(open, 12, 12), 0x70) << "the box";
    EXPECT_EQ(shots[1].cursorX, 13);
    EXPECT_EQ(shots[1].cursorY, 12);
    EXPECT_EQ(Trimmed(TextAt(shots[4].screen, 13, 13, 56)), "Not found");
    EXPECT_EQ(TextAt(shots[4].screen, 13, 12, 2), "zz") << "the text stays for another try";
    EXPECT_EQ(PageNames(shots[5]), ZBC) << "Esc closes the prompt";
    EXPECT_EQ(shots[5].cursorShape, shots[0].cursorShape);
}

TEST(NodelistBrowser, F2ShowsTheLineAndEveryFlagInWords) {
    // With no zone or host line before it the node's address is 0:0/1. The U gets no row of its
    // own: it marks the flags after it as user flags, which is how ENC is described.
    const std::string list = ",1,Birch_BBS,Tver,Dasha_Op,555-0103,9600,CM,IBN:24555,QQX,U,ENC\r\n";
    ASSERT_TRUE(Browse(list, {KeyF2, 'x', KeyEsc}).returned);
    const ScreenBuffer& box = Script().shots[1].screen;
    EXPECT_NE(RowText(box, 3).find(" Flags of 0:0/1 "), std::string::npos);
    const std::vector<std::string> expected = {
        "Nodelist line:",
        ",1,Birch_BBS,Tver,Dasha_Op,555-0103,9600,CM,IBN:24555,QQX,U,ENC",
        "",
        "Flags:",
        "CM            continuous mail: takes mail at any hour",
        "IBN:24555     binkp mail sessions over the internet, port 24555",
        "QQX           unknown flag",
        "ENC           user flag: takes encrypted mail",
        "",
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(Trimmed(TextAt(box, 5, static_cast<int>(4 + i), 72)), expected[i]) << i;
    }
    EXPECT_NE(RowText(box, 23).find(" Any key closes "), std::string::npos);
    EXPECT_EQ(PageNames(Script().shots[2]), "Birch BBS|-|-");
}

TEST(NodelistBrowser, AFlagsBoxWithMoreFlagsThanRowsTurnsItsPages) {
    // The box shows 19 rows a page, 4 to 22, so 24 hour flags can't fit on one and must run on to
    // a second.
    std::string flags;
    for (int hour = 0; hour < 24; ++hour)
        flags += ",#" + std::string(hour < 10 ? "0" : "") + std::to_string(hour);
    ASSERT_TRUE(
        Browse(",1,Clock,L,S,P,300" + flags + "\r\n", {KeyF2, KeyPgDn, KeyPgUp, KeyPgDn, KeyEnter, KeyEsc})
            .returned);
    const auto& shots = Script().shots;
    EXPECT_NE(RowText(shots[1].screen, 23).find("Page 1 of 2"), std::string::npos);
    std::vector<std::string> rows;
    // Shots 1 and 2 are the first and second page. Their rows are pooled, so the test doesn't
    // depend on where the page break falls.
    for (int shot : {1, 2}) {
        for (int row = 4; row <= 22; ++row) rows.push_back(Trimmed(TextAt(shots[shot].screen, 5, row, 72)));
    }
    for (int hour = 0; hour < 24; ++hour) {
        const std::string text = std::string(hour < 10 ? "0" : "") + std::to_string(hour);
        EXPECT_NE(std::find(rows.begin(), rows.end(),
                            "#" + text + "           mail hour: takes mail at " + text + ":00 UTC"),
                  rows.end())
            << "hour " << hour << " is on one of the pages";
    }
    // PgUp must bring back the first page exactly, with nothing left over from the second.
    EXPECT_EQ(shots[3].screen, shots[1].screen);
    EXPECT_EQ(PageNames(shots[5]), "Clock|-|-") << "Enter closes it";
}

TEST(NodelistBrowser, PickGivesTheTopHostOrHubOrNothing) {
    ScratchDir dir;
    dir.write("QUORLIST.001",
              "Zone,2,Zone_Two,L,S,P,300\r\n,1,Node_One,L,S,P,300\r\nHost,5,Net_Five,L,S,P,300\r\n");
    std::optional<std::string> picked;
    // The picker starts with its filter on, so one KeyDown goes from the zone straight to the
    // host, past Node One.
    ASSERT_TRUE(RunScripted({KeyDown, KeyEnter}, [&] { picked = PickNodelistSystem(); }).returned);
    EXPECT_EQ(picked, "Net Five (2:5/0)") << "the node is filtered out";
    EXPECT_NE(RowText(Script().shots[0].screen, 25).find(" Enter picks  / Find"), std::string::npos);
    EXPECT_NE(RowText(Script().shots[0].screen, 25).find("Filter: 2 of 3"), std::string::npos);
    ASSERT_TRUE(RunScripted({'*', KeyDown, KeyEsc}, [&] { picked = PickNodelistSystem(); }).returned);
    // picked still held "Net Five (2:5/0)" from the first run, so this shows that Esc returns an
    // empty value and that it was assigned.
    EXPECT_EQ(picked, std::nullopt);
    EXPECT_EQ(TopName(Script().shots[2]), "Node One") << "* clears the filter here too";
    EXPECT_EQ(GetWindow(), FullScreen);
}

}  // namespace
}  // namespace quorvix
