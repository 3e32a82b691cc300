#include "listings/listing_viewer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/crunched.h"
#include "fileio/files.h"
#include "screens/catalogue.h"
#include "support/test_support.h"

namespace quorvix {
namespace {

using test::LastShot;
using test::RowText;
using test::RunResult;
using test::RunScripted;
using test::ScratchDir;
using test::TextAt;

constexpr int PageRows = 23;

// The 23 rows of the page inside the frame, blanks at the end cut away.
std::vector<std::string> PageOf(const ScreenShot& shot) {
    std::vector<std::string> rows;
    for (int row = 2; row <= 24; ++row) {
        std::string text = TextAt(shot.screen, 2, row, 78);
        // For a blank row find_last_not_of gives npos, and npos + 1 wraps round to 0, so the whole
        // row is erased and compares equal to "".
        text.erase(text.find_last_not_of(' ') + 1);
        rows.push_back(text);
    }
    return rows;
}

// The page a listing of numbered lines shows from line top, with lineCount lines in all.
std::vector<std::string> NumberedPage(int top, int lineCount) {
    std::vector<std::string> rows;
    for (int line = top; line < top + PageRows; ++line) {
        rows.push_back(line < lineCount ? "Line " + std::to_string(line) : "");
    }
    return rows;
}

std::string NumberedLines(int count, std::string_view end = "\r\n") {
    std::string text;
    for (int line = 1; line <= count; ++line) text += "Line " + std::to_string(line) + std::string(end);
    return text;
}

std::vector<std::string> Blank() {
    return std::vector<std::string>(PageRows, "");
}

std::vector<std::string> Rows(std::vector<std::string> first) {
    // Fills up with empty rows to the 23 that PageOf returns, so a test names just the rows that
    // hold text.
    first.resize(PageRows);
    return first;
}

class ListingViewerTest : public ::testing::Test {
   protected:
    // Faults are kept outside the fixture, so one that a test did not use up would otherwise
    // strike in the next test.
    void TearDown() override { ClearFileFaults(); }

    // Writes the file and then runs the viewer on it until the keys are used or the viewer ends.
    // The lambda holds name by reference, which is sound because RunScripted has finished with it
    // before View returns.
    RunResult View(std::string_view contents, std::vector<KeyEvent> keys, std::string name = "QUORVIX.CNF") {
        dir.write(name, contents);
        return RunScripted(std::move(keys), [&name] { ListingViewer(name); });
    }

    // Shot n is the screen at key wait n, counted from 0, so Page(0) is what was drawn before the
    // first key was taken. An index past the last shot throws instead of reading outside the
    // vector.
    std::vector<std::string> Page(std::size_t shot) const { return PageOf(Script().shots.at(shot)); }

    ScratchDir dir;
};

TEST_F(ListingViewerTest, ShowsTheFileInItsFrameAndReturnsWithTheFullScreen) {
    RunResult result = View("first\r\nsecond\r\n", {KeyEsc});
    ASSERT_TRUE(result.returned);
    const ScreenShot& shot = LastShot();
    EXPECT_EQ(TextAt(shot.screen, 19, 1, 45), "Conference Listing (available in QUORVIX.CNF)");
    EXPECT_EQ(test::AttrAt(shot.screen, 19, 1), 0x0E);
    EXPECT_EQ(Page(0), Rows({"first", "second"}));
    EXPECT_EQ(test::AttrAt(shot.screen, 2, 2), 0x0E);
    EXPECT_TRUE(shot.cursorShape.hidden());

    // These look at the live console after the viewer has returned, not at a captured shot.
    EXPECT_EQ(console.window, FullScreen);
    EXPECT_EQ(console.cursorShape, CursorHidden);
    EXPECT_EQ(console.textAttribute, 0x0E);
}

TEST_F(ListingViewerTest, FrameDependsOnTheExactName) {
    View("x\r\n", {KeyEsc}, "QUORVIX.BBS");
    EXPECT_EQ(TextAt(LastShot().screen, 23, 1, 38), "BBS Listing (available in QUORVIX.BBS)");

    // In small letters the name gets no titled frame: the "Reading" message stays in row 1, 25
    // characters and 55 blanks making up the 80 columns. The text itself still begins at column 2
    // of row 2.
    View("x\r\n", {KeyEsc}, "quorvix.cnf");
    EXPECT_EQ(RowText(LastShot().screen, 1), "Reading quorvix.cnf . . ." + std::string(55, ' '));
    EXPECT_EQ(TextAt(LastShot().screen, 2, 2, 1), "x");
}

struct PageCase {
    const char* what;
    std::string contents;
    std::vector<KeyEvent> keys;                   // Esc follows
    // There is one page more than there are keys, since the wait that takes the added Esc has its
    // shot too.
    std::vector<std::vector<std::string>> pages;  // one per key wait
};

TEST_F(ListingViewerTest, PagesShowTheLinesAsStored) {
    // A line without a line end is not drawn, which is why "three" and the "b" before a Ctrl-Z are
    // missing. A lone CR goes back to the left edge without moving down, so in "AB\rCD" the CD
    // covers the AB; yet it also begins a new line two characters on, so the next Down shows "D".
    // In "A\r\rB" the starts are 0, 3 and 4, which gives "B" twice and then an empty row.
    const PageCase cases[] = {
        {"empty file", "", {KeyDown, KeyPgDn}, {Blank(), Blank(), Blank()}},
        {"no CR", "just text", {KeyDown}, {Blank(), Blank()}},
        {"Ctrl-Z at the start",
         "\x1A"
         "a\r\nb\r\n",
         {},
         {Blank()}},
        {"text after Ctrl-Z", "a\r\nb\x1A\r\nc\r\n", {}, {Rows({"a"})}},
        {"last line without CR LF", "one\r\ntwo\r\nthree", {}, {Rows({"one", "two"})}},
        {"CR without LF",
         "AB\rCD\r\nEF\r\n",
         {KeyDown, KeyDown, KeyDown},
         {Rows({"CD", "EF"}), Rows({"D", "EF"}), Rows({"EF"}), Blank()}},
        {"CR after CR",
         "A\r\rB\r\nC\r\n",
         {KeyDown, KeyDown},
         {Rows({"B", "C"}), Rows({"B", "C"}), Rows({"", "C"})}},
        {"LF only",
         "alpha\nbeta\n\ngamma\n",
         {KeyDown},
         {Rows({"alpha", "beta", "", "gamma"}), Rows({"beta", "", "gamma"})}},
        {"mixed line ends", "a\r\nb\nc\r\n", {}, {Rows({"a", "b", "c"})}},
        {"other keys redraw",
         "a\r\nb\r\n",
         {'x', KeyLeft, KeyEnter},
         {Rows({"a", "b"}), Rows({"a", "b"}), Rows({"a", "b"}), Rows({"a", "b"})}},
        {"Up at the top",
         "a\r\nb\r\n",
         {KeyUp, KeyDown, KeyUp},
         {Rows({"a", "b"}), Rows({"a", "b"}), Rows({"b"}), Rows({"a", "b"})}},
        {"wide line wraps",
         std::string(80, 'w') + "\r\nnext\r\n",
         {},
         {Rows({std::string(78, 'w'), "ww", "next"})}},
    };
    for (const PageCase& c : cases) {
        std::vector<KeyEvent> keys = c.keys;
        keys.push_back(KeyEsc);
        RunResult result = View(c.contents, keys);
        ASSERT_TRUE(result.returned) << c.what;
        // This has to stop the test when it fails, because the loop below takes one shot for each
        // expected page.
        ASSERT_EQ(Script().shots.size(), c.pages.size()) << c.what;
        for (std::size_t i = 0; i < c.pages.size(); ++i)
            EXPECT_EQ(Page(i), c.pages[i]) << c.what << " page " << i;
    }
}

TEST_F(ListingViewerTest, BellBeepsAtEveryDraw) {
    View("ding\a\r\nx\r\n", {'x', KeyDown, KeyEsc});
    // The first page and the redraw after 'x' both hold the bell character. Down moves the line
    // with it off the page, so the third draw is silent.
    EXPECT_EQ(Script().bells, 2);
}

struct TopCase {
    std::vector<KeyEvent> keys;
    std::vector<int> tops;  // at each key wait after the first page
};

TEST_F(ListingViewerTest, PagingOfAHundredLines) {
    const std::string contents = NumberedLines(99);  // line 100 is the empty one after the last CR LF
    const TopCase cases[] = {
        {{KeyPgDn, KeyPgDn, KeyPgDn, KeyPgDn, KeyPgDn}, {24, 47, 70, 93, 93}},
        {{KeyPgDn, KeyDown, KeyPgUp}, {24, 25, 2}},
        {{KeyPgDn, KeyPgUp}, {24, 1}},
        {{KeyPgUp, KeyUp}, {1, 1}},
        {{KeyWheelDown, KeyWheelDown, KeyWheelUp, KeyWheelUp, KeyWheelUp}, {2, 3, 2, 1, 1}},
        {{ClickAt(10, 10), PasteOf("\x1b"), KeyDown}, {1, 1, 2}},
    };
    for (const TopCase& c : cases) {
        std::vector<KeyEvent> keys = c.keys;
        keys.push_back(KeyEsc);
        View(contents, keys);
        EXPECT_EQ(Page(0), NumberedPage(1, 100));
        for (std::size_t i = 0; i < c.tops.size(); ++i)
            EXPECT_EQ(Page(i + 1), NumberedPage(c.tops[i], 100)) << i;
    }
}

TEST_F(ListingViewerTest, ShortListingsDoNotPageDown) {
    View(NumberedLines(24), {KeyPgDn, KeyDown, KeyEsc});
    EXPECT_EQ(Page(0), NumberedPage(1, 25));
    EXPECT_EQ(Page(1), NumberedPage(1, 25));
    EXPECT_EQ(Page(2), NumberedPage(2, 25));
}

TEST_F(ListingViewerTest, LargeListingsPageCorrectlyToTheirEnd) {
    // Far past the 32,768 characters and 500 lines of the old stores and past 16-bit line numbers.
    constexpr int lines = 100000;
    const std::vector<KeyEvent> pageDowns(4347, KeyPgDn);
    std::vector<KeyEvent> keys = pageDowns;
    keys.insert(keys.end(), {KeyPgDn, KeyDown});
    // The Down before these reached 99983. The 18th of them reaches 100001, the empty last line,
    // and the 19th has nowhere to go.
    keys.insert(keys.end(), 19, KeyDown);
    keys.insert(keys.end(), {KeyUp, KeyEsc});
    for (std::string_view end : {"\r\n", "\n"}) {
        View(NumberedLines(lines, end), keys);
        const std::size_t atEnd = pageDowns.size();
        EXPECT_EQ(Page(atEnd - 1), NumberedPage(99959, lines + 1));
        EXPECT_EQ(Page(atEnd), NumberedPage(99982, lines + 1));
        EXPECT_EQ(Page(atEnd + 1), NumberedPage(99982, lines + 1)) << "PgDn stops";
        EXPECT_EQ(Page(atEnd + 2), NumberedPage(99983, lines + 1));
        EXPECT_EQ(Page(atEnd + 20), Blank()) << "the empty last line";
        EXPECT_EQ(Page(atEnd + 21), Blank()) << "Down stops";
        EXPECT_EQ(Page(atEnd + 22), Rows({"Line 100000"}));
    }
}

TEST_F(ListingViewerTest, IgnoreAfterAFailedOpenShowsAnEmptyListing) {
    // No file was written, so the first wait is the error dialog. Down and Esc then go to the
    // empty listing, which makes three shots in all.
    RunResult result = RunScripted({'I', KeyDown, KeyEsc}, [] { ListingViewer("QUORVIX.CNF"); });
    ASSERT_TRUE(result.returned) << "one dialog, then the empty listing, and Esc leaves";
    ASSERT_EQ(Script().shots.size(), 3u);
    const ScreenBuffer& first = Script().shots[0].screen;
    EXPECT_EQ(RowText(first, 1).substr(0, 25), "Reading QUORVIX.CNF . . .");
    EXPECT_EQ(TextAt(first, 33, 12, 19), "Opening QUORVIX.CNF");
    EXPECT_EQ(TextAt(first, 35, 14, 14), "File not found");
    EXPECT_EQ(TextAt(Script().shots[1].screen, 19, 1, 45), "Conference Listing (available in QUORVIX.CNF)");
    EXPECT_EQ(Page(1), Blank());
    EXPECT_EQ(Page(2), Blank());
    EXPECT_EQ(console.window, FullScreen);

    // Abort ends the program from inside the viewer, so the run counts as ended and not as
    // returned, with exit code 0.
    result = RunScripted({'A'}, [] { ListingViewer("QUORVIX.CNF"); });
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.lastWords, "Program aborted.");
}

TEST_F(ListingViewerTest, LabelsAreCutTo75Characters) {
    const std::string name(80, 'N');
    RunScripted({'A'}, [&] { ListingViewer(name); });
    // "Opening " takes 8 of the 75 characters, which leaves 67 of the 80 in the name.
    EXPECT_EQ(TextAt(LastShot().screen, 5, 12, 75), "Opening " + std::string(67, 'N'));
}

TEST_F(ListingViewerTest, RetriedOpenAndReadLoseNothing) {
    // The second argument says which call of that kind fails. Both faults strike on a first call,
    // so the open dialog and the read dialog come one after the other and the third shot is the
    // page.
    InjectFileFault(FileOp::Open, 1, 2);
    InjectFileFault(FileOp::Read, 1, 161);
    View("one\r\ntwo\r\n", {'R', 'R', KeyEsc});
    ASSERT_EQ(Script().shots.size(), 3u);
    EXPECT_EQ(TextAt(Script().shots[1].screen, 33, 12, 19), "Reading QUORVIX.CNF");
    EXPECT_EQ(Page(2), Rows({"one", "two"}));

    // A read that fails between two fetches of a long file.
    const std::string text = NumberedLines(10000);
    dir.write("QUORVIX.CNF", text);
    InjectFileFault(FileOp::Read, 2, 161);
    Listing listing;
    RunScripted({'R'}, [&] { LoadListing("QUORVIX.CNF", listing); });
    ASSERT_EQ(Script().shots.size(), 1u);
    // The text is compared by its size, as the listing holds bytes with a length and not a C
    // string.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(listing.text), listing.size), text);
    EXPECT_EQ(listing.lineCount, 10001u);
}

struct PieceCase {
    const char* what;
    std::size_t ctrlZ;  // where a Ctrl-Z stands in place of a character, or npos
    int failingRead;    // 0 for none; Retry follows
};

// A file of many read pieces, long enough for its pages to be made ready ahead of the reading, is read
// whole; a Ctrl-Z past the first piece ends the text there, and a read that fails in a later piece and
// is retried loses nothing.
TEST_F(ListingViewerTest, AListingOfManyPiecesIsReadWhole) {
    const std::string text = NumberedLines(800000);
    ASSERT_GT(text.size(), std::size_t{9} << 20);
    const PieceCase cases[] = {
        {"the whole file", std::string::npos, 0},
        {"a Ctrl-Z in the third piece", 2500001, 0},
        {"a Ctrl-Z on a CR", text.find('\r', 5000000), 0},
        {"a failed read in the fifth piece", std::string::npos, 5},
    };
    for (const PieceCase& c : cases) {
        std::string contents = text;
        if (c.ctrlZ != std::string::npos) contents[c.ctrlZ] = '\x1a';
        // With npos, substr gives the whole text. Otherwise the Ctrl-Z itself is left out along
        // with what follows it.
        const std::string expected = contents.substr(0, c.ctrlZ);
        dir.write("QUORVIX.CNF", contents);
        if (c.failingRead != 0) InjectFileFault(FileOp::Read, c.failingRead, 161);
        Listing listing;
        RunResult result =
            RunScripted(c.failingRead != 0 ? std::vector<KeyEvent>{'R'} : std::vector<KeyEvent>{},
                        [&] { LoadListing("QUORVIX.CNF", listing); });
        ASSERT_TRUE(result.returned) << c.what;
        // A plain truth test keeps a failure from printing two texts of some ten million
        // characters; the size is reported instead.
        EXPECT_TRUE(std::string_view(reinterpret_cast<const char*>(listing.text), listing.size) == expected)
            << c.what << ": " << listing.size << " characters";
        // The 1 is for the rest after the last CR, which counts as a line even when it is empty.
        const auto lines = static_cast<std::size_t>(std::count(expected.begin(), expected.end(), '\r')) + 1;
        ASSERT_EQ(listing.lineCount, lines) << c.what;
        // Lines are numbered from 1, so this is the last line that has its line end. The one after
        // it may be empty or cut short by the Ctrl-Z.
        const std::size_t last = lines - 1;
        EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(listing.text) + LineStart(listing, last),
                                   LineEnd(listing, last) - LineStart(listing, last)),
                  "Line " + std::to_string(last))
            << c.what;
    }
}

#ifdef __linux__
// A file whose size the host cannot tell (/proc's files say 0) is read whole all the same: the text
// grows as it is read.
TEST_F(ListingViewerTest, AFileOfUnknownSizeIsReadWhole) {
    std::ifstream in("/proc/self/mountinfo", std::ios::binary);
    // The extra brackets round the first iterator keep the line from being read as the declaration
    // of a function.
    const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (expected.empty()) GTEST_SKIP() << "no /proc/self/mountinfo to read";
    // The link has the name the viewer is given, so the load opens it like an ordinary file and
    // ends up at one whose reported size is no help.
    std::filesystem::create_symlink("/proc/self/mountinfo", "QUORVIX.CNF");
    Listing listing;
    RunResult result = RunScripted({}, [&] { LoadListing("QUORVIX.CNF", listing); });
    ASSERT_TRUE(result.returned);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(listing.text), listing.size), expected);
    EXPECT_EQ(listing.lineCount,
              static_cast<std::size_t>(std::count(expected.begin(), expected.end(), '\n')) + 1);
}
#endif

TEST_F(ListingViewerTest, IgnoredReadKeepsTheCtrlZ) {
    InjectFileFault(FileOp::Read, 1, 161);
    View("ab\r\n", {'I', KeyEsc});
    // The ignored read leaves a Ctrl-Z in the text, and this one does not end the listing: reading
    // goes on and "ab" follows it. The literal is in two parts because "\x1Aab" would be taken as
    // one long hex escape.
    EXPECT_EQ(Page(1), Rows({"\x1A"
                             "ab"}));
}

struct MemoryCase {
    const char* what;
    // Counts the allocations that still succeed before the failing one, so 4 lets the text, the
    // table and two blocks through and refuses the third block.
    int failingAllocation;  // 0: the text, 1: the table of line blocks, 2 on: the blocks of line starts
    KeyEvent key;
    std::size_t lineCount;  // when the reading goes on
};

TEST_F(ListingViewerTest, MemoryRunningOutIsReportedAndTheReadingStopsWithWhatItHas) {
    constexpr int lines = 40000;  // three blocks of line starts
    // A block holds 16384 line starts and the first line needs none of them. Without any block the
    // count is therefore 1, and with two full blocks it is 2 * 16384 + 1 = 32769.
    const MemoryCase cases[] = {
        {"no room for the text, Retry", 0, 'R', lines + 1},
        {"no room for the text, Ignore", 0, 'I', 1},
        {"no room for the first block, Ignore", 2, 'I', 1},
        {"no room for the third block, Retry", 4, 'R', lines + 1},
        {"no room for the third block, Ignore", 4, 'I', 2 * 16384 + 1},
    };
    dir.write("QUORVIX.CNF", NumberedLines(lines));
    for (const MemoryCase& c : cases) {
        Listing listing;
        test::nothrowAllocationsBeforeFailure = c.failingAllocation;
        RunResult result = RunScripted({c.key}, [&] { LoadListing("QUORVIX.CNF", listing); });
        // Put back to -1, which lets allocations succeed, before the checks below run and take
        // memory of their own.
        test::nothrowAllocationsBeforeFailure = -1;
        ASSERT_TRUE(result.returned) << c.what;
        ASSERT_EQ(Script().shots.size(), 1u) << c.what;
        EXPECT_EQ(TextAt(LastShot().screen, 33, 12, 19), "Reading QUORVIX.CNF") << c.what;
        EXPECT_EQ(TextAt(LastShot().screen, 33, 14, 19), "Insufficient memory") << c.what;
        ASSERT_EQ(listing.lineCount, c.lineCount) << c.what;
        // With a count of 1 there is no ended line whose text could be compared.
        if (c.lineCount > 1) {
            const std::size_t last = c.lineCount - 1;
            const std::string lastLine(reinterpret_cast<const char*>(listing.text) + LineStart(listing, last),
                                       LineEnd(listing, last) - LineStart(listing, last));
            EXPECT_EQ(lastLine, "Line " + std::to_string(last)) << c.what;
        }
    }
    test::nothrowAllocationsBeforeFailure = 0;
    RunResult result = RunScripted({'A'}, [] { ListingViewer("QUORVIX.CNF"); });
    test::nothrowAllocationsBeforeFailure = -1;
    EXPECT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 0);
}

TEST_F(ListingViewerTest, AListingLongerThanItsPositionsIsRefusedNeverShownWrong) {
    dir.write("QUORVIX.CNF", NumberedLines(100));
    Listing listing;
    // The 100 lines take 892 characters: 9 lines of 8, 90 of 9 and one of 10. That is past the
    // limit on the first try and again after Retry, and Ignore then leaves an empty listing of one
    // line.
    listing.textLimit = 500;  // stands for the 4 GiB that 32-bit positions reach
    RunResult result = RunScripted({'R', 'I'}, [&] { LoadListing("QUORVIX.CNF", listing); });
    ASSERT_TRUE(result.returned);
    ASSERT_EQ(Script().shots.size(), 2u) << "Retry meets the same size again";
    EXPECT_EQ(TextAt(LastShot().screen, 19, 14, 47), "File too large - more than 4 GB cannot be shown");
    EXPECT_EQ(listing.size, 0u);
    EXPECT_EQ(listing.lineCount, 1u);

    // A file that grows past the limit while it is read keeps what fitted, whole lines only.
    Listing growing;
    growing.textLimit = 12;
    ASSERT_EQ(ReserveListing(growing, 8), 0);
    const std::string first = "one\r\ntwo";
    const auto* begin = reinterpret_cast<const uint8_t*>(first.data());
    EXPECT_EQ(AddListingText(growing, begin, begin + first.size()), 0);
    const std::string more = "\r\nthree\r\n";
    begin = reinterpret_cast<const uint8_t*>(more.data());
    // 8 characters are held and 9 more would make 17, past the limit of 12. The run is refused as
    // a whole, although its first 4 characters would have fitted, so the listing keeps its size
    // and its two lines.
    EXPECT_EQ(AddListingText(growing, begin, begin + more.size()), StatusFileTooLarge);
    EXPECT_EQ(begin, reinterpret_cast<const uint8_t*>(more.data())) << "nothing of the refused run was taken";
    EXPECT_EQ(growing.size, first.size());
    EXPECT_EQ(growing.lineCount, 2u);
}

TEST_F(ListingViewerTest, TheBreakKeyEndsALongLoad) {
    dir.write("QUORVIX.CNF", NumberedLines(20000));  // several fetches
    Listing listing;
    RunResult result = RunScripted({}, [&] {
        // No keys are scripted, so the load itself has to notice the flag and end the program.
        BreakFlag = 1;
        LoadListing("QUORVIX.CNF", listing);
    });
    EXPECT_TRUE(result.ended) << "taken at a fetch, not at the next key wait";
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_EQ(listing.size, 0u);
}

TEST_F(ListingViewerTest, AFailedCloseIsNotReported) {
    InjectFileFault(FileOp::Close, 1, 160);
    RunResult result = View("a\r\n", {KeyEsc});
    EXPECT_TRUE(result.returned);
    // A single shot means that no dialog came up for the failed close; the one key wait is that of
    // the listing.
    EXPECT_EQ(Script().shots.size(), 1u);
    EXPECT_EQ(Page(0), Rows({"a"}));
}

}  // namespace
}  // namespace quorvix
