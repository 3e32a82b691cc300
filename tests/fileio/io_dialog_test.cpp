/*
 * Checks how CheckIo and CheckedFileStep turn a failed file operation into a dialog and an answer.
 * A test sets IoStatus or injects a fault, plays keys and clicks through RunScripted, then
 * compares the last screen shot, the recorded tones and the console's state with what is expected.
 * The answer comes back through RetryRequested, or the script ends instead of returning when the
 * operation is aborted. The later tests run real opens in a scratch folder, so that the status
 * comes from the file layer and not from the test.
 */
#include "fileio/io_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "console/console.h"
#include "fileio/files.h"
#include "screens/catalogue.h"
#include "support/test_support.h"

namespace quorvix {
namespace {

using test::AttrAt;
using test::LastShot;
using test::RowText;
using test::RunResult;
using test::RunScripted;
using test::TextAt;

constexpr std::string_view Heading = "The error that occurred was:";

// The text of a box row inside its border, blanks at both ends cut away.
std::string BoxRow(const ScreenBuffer& screen, int row) {
    // Columns 12 to 71. A text that reaches beyond them comes back cut, so longer rows have to be
    // read with TextAt.
    std::string text = TextAt(screen, 12, row, 60);
    const auto first = text.find_first_not_of(' ');
    // A blank row is an expected result, for a status without a message; substr would throw on
    // npos.
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

int Beeps() {
    return static_cast<int>(std::count(Script().tones.begin(), Script().tones.end(), 100));
}

// A screen full of varied cells, a small window, an attribute and a cursor that the box must put back.
void PaintBusyScreen() {
    // A cell is two bytes, the character and then its attribute, and i / 2 is the cell's index.
    // Cell 100 gets '!' + 10, which is '+', and attribute 100. The cycles of 90 and 128 differ
    // from the row length of 80, so a cell put back one row off shows up in the comparison.
    for (int i = 0; i < ScreenBytes; i += 2) {
        console.screen[i] = static_cast<uint8_t>('!' + (i / 2) % 90);
        console.screen[i + 1] = static_cast<uint8_t>(i / 2 % 128);
    }
    SetWindow(2, 2, 79, 24);
    console.textAttribute = 0x1E;
    MoveCursor(5, 7);
}

class IoDialogTest : public ::testing::Test {
   protected:
    // Both variables outlive a test, so a status or an answer left by one would otherwise reach
    // the next.
    void SetUp() override {
        IoStatus = 0;
        RetryRequested = false;
    }
    // A fault that a test injected but never ran into must not strike an open in a later test.
    void TearDown() override { ClearFileFaults(); }
};

TEST_F(IoDialogTest, SuccessDrawsNothingAndClearsRetry) {
    // Starts as true, so that the check for false below proves CheckIo cleared it.
    RetryRequested = true;
    RunResult result = RunScripted({}, [] {
        PaintBusyScreen();
        const ScreenBuffer before = console.screen;
        CheckIo("Opening QUORVIX.CNF", FindMode::Normal);
        EXPECT_EQ(console.screen, before);
    });
    EXPECT_TRUE(result.returned);
    EXPECT_FALSE(RetryRequested);
    EXPECT_TRUE(Script().shots.empty());
}

TEST_F(IoDialogTest, BoxShowsLabelHeadingAndMessage) {
    IoStatus = 2;
    RunScripted({'I'}, [] { CheckIo("Opening QUORVIX.CNF", FindMode::Normal); });
    const ScreenShot& shot = LastShot();
    EXPECT_EQ(TextAt(shot.screen, 17, 10, 48), "An input/output error has occurred at this point");
    // Rows 12 to 14 are centred on column 42: a text starts at 42 minus half its length, rounded
    // down. The 19 characters here give 42 - 9 = 33, the heading's 28 give 28 and the message's 14
    // give 35, the columns where the attributes are read.
    EXPECT_EQ(TextAt(shot.screen, 42 - 9, 12, 19), "Opening QUORVIX.CNF");
    EXPECT_EQ(AttrAt(shot.screen, 33, 12), 0x2E);
    EXPECT_EQ(TextAt(shot.screen, 42 - 14, 13, 28), Heading);
    EXPECT_EQ(AttrAt(shot.screen, 28, 13), 0x2F);
    EXPECT_EQ(TextAt(shot.screen, 42 - 7, 14, 14), "File not found");
    EXPECT_EQ(AttrAt(shot.screen, 35, 14), 0x2E);
    EXPECT_EQ(shot.cursorX, 49);
    EXPECT_EQ(shot.cursorY, 18);
    EXPECT_EQ(shot.cursorShape, CursorNormal) << "the dialog never changes the cursor shape";
}

// The centring at its limit: 8 + 67 = 75 characters start at 42 - 37 = 5 and end at 79. BoxRow
// would cut this label, so TextAt reads it.
TEST_F(IoDialogTest, LabelOf75CharactersSpansColumns5To79) {
    IoStatus = 5;
    const std::string label = "Opening " + std::string(67, 'N');
    RunScripted({'I'}, [&] { CheckIo(label, FindMode::Normal); });
    EXPECT_EQ(TextAt(LastShot().screen, 5, 12, 75), label);
    EXPECT_EQ(BoxRow(LastShot().screen, 13), Heading);
}

// One status can have a different text in each mode, or a text in only one. An empty message means
// that the mode has none for that status.
struct MessageCase {
    uint16_t status;
    FindMode mode;
    std::string_view message;
};

TEST_F(IoDialogTest, MessagesComeFromTheTableOfTheMode) {
    const MessageCase cases[] = {
        {6, FindMode::Normal, "Invalid file handle - TERMINATE IMMEDIATELY!"},
        {6, FindMode::Find, "Invalid handle - POSSIBLE DOS/SYSTEM ERROR"},
        {4, FindMode::Normal, "Too many open files"},
        {4, FindMode::Find, ""},
        {18, FindMode::Find, "No more files - Check CONFIG.SYS"},
        {18, FindMode::Normal, ""},
        {8, FindMode::Find, "Not enough memory"},
        {8, FindMode::Normal, "Insufficient memory"},
        {107, FindMode::Normal, "New file written, but it cannot replace the old one"},
        {108, FindMode::Normal, "File too large - more than 4 GB cannot be shown"},
        {112, FindMode::Normal, "Too large for a nodelist - more than 256 MB cannot be read"},
        {104, FindMode::Normal, "File not open for input"},
        {155, FindMode::Normal, "Bad drv. req. struc. len. - POSSIBLE DOS/SYSTEM ERROR"},
        {162, FindMode::Normal, "Hardware failure"},
        {7, FindMode::Normal, ""},
        {7, FindMode::Find, ""},
    };
    for (const MessageCase& c : cases) {
        IoStatus = c.status;
        RunResult result = RunScripted({'I'}, [&] { CheckIo("Searching", c.mode); });
        EXPECT_TRUE(result.returned);
        // The lookup and the drawn row are checked separately. The longest message here has 58
        // characters, which centred fill columns 13 to 70 and still fit what BoxRow reads.
        EXPECT_EQ(IoMessage(c.status, c.mode), c.message);
        EXPECT_EQ(BoxRow(LastShot().screen, 14), c.message)
            << c.status << (c.mode == FindMode::Find ? " find" : "");
        // The heading stands even when the message row below it is blank.
        EXPECT_EQ(BoxRow(LastShot().screen, 13), Heading);
    }
}

struct KeyCase {
    const char* what;
    std::vector<KeyEvent> keys;
    bool retry;  // false: ignore
    bool aborts;
    int beeps;
};

TEST_F(IoDialogTest, KeysChooseRetryIgnoreOrAbort) {
    const KeyEvent f1 = Extended(ScanF1);
    const KeyCase cases[] = {
        {"R", {'R'}, true, false, 0},
        {"r", {'r'}, true, false, 0},
        {"I", {'I'}, false, false, 0},
        {"i", {'i'}, false, false, 0},
        {"A", {'A'}, false, true, 0},
        {"a", {'a'}, false, true, 0},
        {"wrong keys first", {'x', KeyEnter, KeyEsc, 'R'}, true, false, 3},
        {"Ins is R", {KeyIns}, true, false, 1},
        {"PgUp is I", {KeyPgUp}, false, false, 1},
        {"F7 is A", {Extended(ScanF7)}, false, true, 1},
        {"F1 beeps twice", {f1, 'i'}, false, false, 2},
        // The answers' words take clicks: "<R>etry the operation" on row 15 from column 27, and so on.
        {"a click on <R>", {ClickAt(27, 15)}, true, false, 0},
        {"a click on the end of Retry's words", {ClickAt(47, 15)}, true, false, 0},
        {"a click on Ignore", {ClickAt(30, 16)}, false, false, 0},
        {"a click on the end of Ignore's words", {ClickAt(45, 16)}, false, false, 0},
        {"a click on Abort", {ClickAt(28, 18)}, false, true, 0},
        // Clicks beside the words, on the "or" between them, the wheel and a paste ask nothing and
        // make no sound.
        {"clicks beside the answers",
         {ClickAt(26, 15), ClickAt(48, 15), ClickAt(46, 16), ClickAt(28, 17), ClickAt(28, 14),
          ClickAt(28, 19), 'i'},
         false,
         false,
         0},
        {"the wheel and a paste", {KeyWheelUp, KeyWheelDown, PasteOf("R"), 'i'}, false, false, 0},
    };
    for (const KeyCase& c : cases) {
        IoStatus = 5;
        // Set to the opposite of the expected answer, so that a dialog that leaves it alone fails.
        RetryRequested = !c.retry;
        RunResult result = RunScripted(c.keys, [] { CheckIo("Opening QUORVIX.CNF", FindMode::Normal); });
        EXPECT_EQ(result.ended, c.aborts) << c.what;
        EXPECT_EQ(result.returned, !c.aborts) << c.what;
        // After an abort nobody is left to read the answer, so it is not checked.
        if (!c.aborts) {
            EXPECT_EQ(RetryRequested, c.retry) << c.what;
        }
        EXPECT_EQ(Beeps(), c.beeps) << c.what;
        // Each tone must also be stopped, or it would go on sounding.
        EXPECT_EQ(Script().stopTones, c.beeps) << c.what;
        // The dialog must take the whole script: stopping early would mean that a wrong key or a
        // click beside the words had counted as an answer.
        EXPECT_EQ(Script().nextKey, c.keys.size()) << c.what;
    }
}

TEST_F(IoDialogTest, AbortClearsTheScreenAndEndsWithCodeZero) {
    IoStatus = 2;
    RunResult result = RunScripted({'A'}, [] {
        PaintBusyScreen();
        CheckIo("Opening QUORVIX.CNF", FindMode::Normal);
    });
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.lastWords, "Program aborted.");
    // The message is 16 characters, and 64 blanks fill the row to 80.
    EXPECT_EQ(RowText(console.screen, 1), "Program aborted." + std::string(64, ' '));
    for (int row = 2; row <= ScreenRows; ++row) EXPECT_EQ(RowText(console.screen, row), std::string(80, ' '));
    // The busy screen's window leaves out the border cells, so the two opposite corners show that
    // the clearing reached beyond that window.
    EXPECT_EQ(AttrAt(console.screen, 1, 1), 0x07);
    EXPECT_EQ(AttrAt(console.screen, 80, 25), 0x07);
    EXPECT_EQ(console.window, FullScreen);
    EXPECT_EQ(console.cursorY, 2);
}

TEST_F(IoDialogTest, RetryAndIgnoreRestoreScreenWindowAttributeAndCursor) {
    for (KeyEvent key : {KeyEvent{'R'}, KeyEvent{'I'}}) {
        IoStatus = 150;
        RunScripted({key}, [] {
            PaintBusyScreen();
            const ScreenBuffer before = console.screen;
            CheckIo("Writing application file", FindMode::Normal);
            EXPECT_EQ(console.screen, before);
            EXPECT_EQ(console.window, (Window{2, 2, 79, 24}));
            EXPECT_EQ(console.textAttribute, 0x1E);
            EXPECT_EQ(CursorColumn(), 5);
            EXPECT_EQ(CursorRow(), 7);
        });
        // Proves that the box was drawn at all; without it, a dialog that did nothing would pass
        // the restore checks above.
        EXPECT_EQ(BoxRow(LastShot().screen, 14), "Diskette is write-protected");
    }
}

TEST_F(IoDialogTest, MonochromeShowsTheBandInNormalText) {
    IoStatus = 2;
    // Kept outside the script because the comparison goes on after it has ended.
    ScreenBuffer before{};
    RunScripted(
        {'i'},
        [&] {
            PaintBusyScreen();
            before = console.screen;
            CheckIo("Opening QUORVIX.BBS", FindMode::Normal);
        },
        true);
    const ScreenShot& shot = LastShot();
    for (int row = 9; row <= 19; ++row) {
        for (int column = 1; column <= 80; ++column) ASSERT_EQ(AttrAt(shot.screen, column, row), 0x07);
    }
    // The row just above the band keeps its colours.
    EXPECT_EQ(AttrAt(shot.screen, 1, 8), AttrAt(before, 1, 8));
    // Outside the saved run the attributes stay normal text; the characters and all else come back.
    ScreenBuffer expected = before;
    // The saved run goes cell by cell from column 11 of row 9 to column 72 of row 19, taking in
    // the full rows between. Of the band's 11 * 80 = 880 cells only these 10 + 8 = 18 stay
    // changed, and only in their attribute byte, hence the + 1.
    for (int column = 1; column <= 10; ++column) expected[CellOffset(column, 9) + 1] = 0x07;
    for (int column = 73; column <= 80; ++column) expected[CellOffset(column, 19) + 1] = 0x07;
    EXPECT_EQ(console.screen, expected);
    EXPECT_EQ(console.textAttribute, 0x1E);
}

// One step of the caller protocol, counting its attempts.
int OpenUnderRetry(TextFile& file, uint16_t* status = nullptr) {
    int attempts = 0;
    // CheckedFileStep calls the lambda again for each retry, so the count is one more than the
    // number of R answers.
    const uint16_t last = CheckedFileStep("Opening QUORVIX.CNF", FindMode::Normal, [&] {
        ++attempts;
        return OpenForReading(file);
    });
    if (status != nullptr) *status = last;
    return attempts;
}

TEST_F(IoDialogTest, RetryRepeatsTheOperationAndIgnoreGoesOn) {
    test::ScratchDir dir;
    dir.write("QUORVIX.CNF", "x");
    TextFile file;
    AssignFile(file, "QUORVIX.CNF");
    // Only the first open fails: attempt 1 gives 161, R repeats the step, and attempt 2 opens the
    // file.
    InjectFileFault(FileOp::Open, 1, 161);
    int attempts = 0;
    RunScripted({'R'}, [&] { attempts = OpenUnderRetry(file); });
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(file.mode, FileMode::Input);
    CloseFile(file);

    // The first fault is used up, so the ignore case needs its own.
    InjectFileFault(FileOp::Open, 1, 161);
    uint16_t status = 0;
    RunScripted({'I'}, [&] { attempts = OpenUnderRetry(file, &status); });
    EXPECT_EQ(attempts, 1);
    EXPECT_EQ(file.mode, FileMode::Closed);
    EXPECT_EQ(status, 161) << "the step gives the failure that was ignored";
    // Ignoring does not clear the status, so later code can still see that the open failed.
    EXPECT_EQ(IoStatus, 161);
}

struct HostFaultCase {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture and get the folder as
    // an argument.
    void (*prepare)(const test::ScratchDir& dir);
    std::string_view message;
};

TEST_F(IoDialogTest, HostFaultsShowTheirMessages) {
    const HostFaultCase cases[] = {
        {"missing file", [](const test::ScratchDir&) {}, "File not found"},
        {"directory",
         [](const test::ScratchDir& dir) { std::filesystem::create_directory(dir.path() / "QUORVIX.CNF"); },
         "Access denied"},
    // Windows has no mode that keeps a file from its owner (the file tests hold one open unshared there).
#ifndef _WIN32
        {"unreadable file",
         [](const test::ScratchDir& dir) {
             dir.write("QUORVIX.CNF", "x");
             chmod("QUORVIX.CNF", 0);
         },
         "Access denied"},
#endif
    };
    for (const HostFaultCase& c : cases) {
        test::ScratchDir dir;
        c.prepare(dir);
        // Root may open a file whose mode is 0, so the open has to run as an ordinary user.
        // Declared after the folder and its preparation, this object is also destroyed before the
        // folder is.
        const test::AsOrdinaryUser ordinaryUser;
        TextFile file;
        AssignFile(file, "QUORVIX.CNF");
        RunScripted({'I'}, [&] { OpenUnderRetry(file); });
        EXPECT_EQ(BoxRow(LastShot().screen, 12), "Opening QUORVIX.CNF") << c.what;
        EXPECT_EQ(BoxRow(LastShot().screen, 14), c.message) << c.what;
    }
}

}  // namespace
}  // namespace quorvix
