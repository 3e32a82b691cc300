/*
 * Drives the global console through its window, text, key, mouse and sound functions, with a
 * scripted front end in place of a real one. StartScriptedConsole gives a fresh console and a list
 * of input, and Script() keeps what the front end saw: a shot of the screen at a wait for a key,
 * bells, tones and flushes. The console is shared state, so a test starts it anew before use,
 * through ConsoleTest or by its own call. The tests of the break key run their code inside
 * test::Continue, which reports how it ended.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <climits>
#include <utility>

#include "console/crunched.h"
#include "console/scripted_frontend.h"
#include "support/test_support.h"

namespace quorvix {
namespace {

using test::AttrAt;
using test::CharAt;

class ConsoleTest : public ::testing::Test {
   protected:
    // An empty script is enough here, as the tests of this class read no keys.
    void SetUp() override { StartScriptedConsole({}); }
};

struct WindowCase {
    uint8_t x1, y1, x2, y2;
    bool accepted;
};

// An accepted window puts the cursor in its top left cell, while a refused one leaves both window
// and cursor alone. A single cell is a valid window; crossed edges, a 0 and anything beyond 80 x
// 25 are not.
TEST_F(ConsoleTest, SetWindowRefusesImpossibleWindows) {
    const WindowCase cases[] = {
        {2, 2, 79, 24, true},  {1, 1, 80, 25, true},  {5, 5, 5, 5, true},
        {10, 5, 5, 20, false}, {1, 9, 80, 8, false},  {0, 1, 80, 25, false},
        {1, 0, 80, 25, false}, {1, 1, 81, 25, false}, {1, 1, 80, 26, false},
    };
    for (const WindowCase& c : cases) {
        StartScriptedConsole({});
        SetWindow(3, 3, 30, 10);
        MoveCursor(4, 5);
        SetWindow(c.x1, c.y1, c.x2, c.y2);
        const Window expected = c.accepted ? Window{c.x1, c.y1, c.x2, c.y2} : Window{3, 3, 30, 10};
        EXPECT_EQ(GetWindow(), expected)
            << int(c.x1) << "," << int(c.y1) << "," << int(c.x2) << "," << int(c.y2);
        // In the window from 3, 3 the move to 4, 5 lands on 3 + 4 - 1 = 6 and 3 + 5 - 1 = 7, which
        // is where a refusal must leave it.
        EXPECT_EQ(console.cursorX, c.accepted ? c.x1 : 6);
        EXPECT_EQ(console.cursorY, c.accepted ? c.y1 : 7);
    }
}

TEST_F(ConsoleTest, CursorMovesAreRelativeToTheWindowAndStayInsideIt) {
    SetWindow(2, 2, 79, 24);
    MoveCursor(1, 1);
    EXPECT_EQ(console.cursorX, 2);
    EXPECT_EQ(console.cursorY, 2);
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_EQ(CursorRow(), 1);
    // The window is 78 columns by 23 rows, so 79 and 24 lie just outside. A refused move is
    // dropped and not clamped, or the first entry would end in column 78.
    const uint8_t refused[][2] = {{79, 1}, {0, 1}, {1, 0}, {1, 24}};
    for (auto [column, row] : refused) {
        MoveCursor(column, row);
        EXPECT_EQ(CursorColumn(), 1) << int(column) << "," << int(row);
        EXPECT_EQ(CursorRow(), 1);
    }
    MoveCursor(78, 23);
    EXPECT_EQ(console.cursorX, 79);
    EXPECT_EQ(console.cursorY, 24);
}

// Unlike SetWindow, RestoreWindow does not home the cursor. It stays at 10 + 3 - 1 = 12 on the
// screen, and CursorColumn now counts from the wider window.
TEST_F(ConsoleTest, RestoreWindowLeavesTheCursorWhereItIs) {
    SetWindow(10, 10, 20, 20);
    MoveCursor(3, 4);
    RestoreWindow(FullScreen);
    EXPECT_EQ(console.cursorX, 12);
    EXPECT_EQ(console.cursorY, 13);
    EXPECT_EQ(CursorColumn(), 12);
}

TEST_F(ConsoleTest, ClearWindowFillsOnlyTheWindow) {
    test::FillScreen('.', 0x5A);
    SetWindow(3, 4, 10, 6);
    MoveCursor(5, 2);
    console.textAttribute = 0x1F;
    ClearWindow();
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const bool inside = column >= 3 && column <= 10 && row >= 4 && row <= 6;
            // ASSERT stops at the first wrong cell, which spares up to 2000 messages.
            ASSERT_EQ(CharAt(console.screen, column, row), inside ? ' ' : '.') << column << "," << row;
            ASSERT_EQ(AttrAt(console.screen, column, row), inside ? 0x1F : 0x5A);
        }
    }
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_EQ(CursorRow(), 1);
}

// The window holds 4 x 2 cells, so h is the eighth character. The scroll comes with that write and
// does not wait for a ninth, and the fresh row takes the current attribute.
TEST_F(ConsoleTest, WritingTheBottomRightCellScrollsTheWindowAtOnce) {
    test::FillScreen('.', 0x5A);
    SetWindow(2, 2, 5, 3);
    console.textAttribute = 0x1E;
    PutText("abcdefg");  // row 2 "abcd", row 3 "efg"
    PutChar('h');        // the last cell: the window scrolls
    EXPECT_EQ(test::TextAt(console.screen, 2, 2, 4), "efgh");
    EXPECT_EQ(test::TextAt(console.screen, 2, 3, 4), "    ");
    EXPECT_EQ(AttrAt(console.screen, 2, 3), 0x1E);
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_EQ(CursorRow(), 2);
    EXPECT_EQ(CharAt(console.screen, 1, 2), '.');  // cells outside the window never change
    EXPECT_EQ(CharAt(console.screen, 6, 3), '.');
    EXPECT_EQ(CharAt(console.screen, 2, 4), '.');
}

// Backspace, line feed, carriage return and bell act, and the other control codes tried here are
// stored as glyphs. Backspace stops at the window's left edge, and line feed keeps the column.
TEST_F(ConsoleTest, ControlCharactersActOrAreStored) {
    SetWindow(2, 2, 79, 24);
    PutChar(0x08);  // at the left edge: stays
    EXPECT_EQ(CursorColumn(), 1);
    PutText("ab");
    PutChar(0x08);
    EXPECT_EQ(CursorColumn(), 2);
    PutChar(0x0A);
    EXPECT_EQ(CursorColumn(), 2);
    EXPECT_EQ(CursorRow(), 2);
    PutChar(0x0D);
    EXPECT_EQ(CursorColumn(), 1);
    const ScreenBuffer before = console.screen;
    PutChar(0x07);
    EXPECT_EQ(Script().bells, 1);
    EXPECT_EQ(console.screen, before);
    EXPECT_EQ(CursorColumn(), 1);
    for (uint8_t stored : {0x00, 0x01, 0x09, 0x0B, 0x0C, 0x0E, 0x1A, 0x1B, 0x1F}) {
        PutChar(stored);
        // PutChar has already moved on, so the stored byte is one cell to the left of the cursor.
        // The nine codes take the cursor from column 1 to 10.
        EXPECT_EQ(console.screen[CellOffset(console.cursorX - 1, console.cursorY)], stored);
    }
    EXPECT_EQ(CursorColumn(), 10);
}

// The second NewLine finds the cursor on the last row of the window and moves "bottom" up over
// "top".
TEST_F(ConsoleTest, LineFeedOnTheBottomRowScrolls) {
    SetWindow(1, 1, 80, 2);
    PutText("top");
    NewLine();
    PutText("bottom");
    NewLine();
    EXPECT_EQ(test::TextAt(console.screen, 1, 1, 6), "bottom");
    EXPECT_EQ(CursorRow(), 2);
    EXPECT_EQ(CursorColumn(), 1);
}

TEST_F(ConsoleTest, PutNumberWritesPlainDecimal) {
    // INT32_MIN has no positive counterpart in 32 bits, so negating it as an int32_t before
    // writing the digits would overflow.
    const std::pair<int32_t, const char*> cases[] = {
        {0, "0"}, {7, "7"}, {-5, "-5"}, {65535, "65535"}, {-128, "-128"}, {INT32_MIN, "-2147483648"}};
    for (auto [number, text] : cases) {
        StartScriptedConsole({});
        PutNumber(number);
        EXPECT_EQ(test::TextAt(console.screen, 1, 1, 12).substr(0, std::string(text).size()), text);
        // The cursor column catches extra digits, which the cut-off comparison above can't see.
        EXPECT_EQ(CursorColumn(), std::string(text).size() + 1);
    }
}

TEST_F(ConsoleTest, ForegroundAndBackgroundChangeTheirBits) {
    struct Case {
        uint8_t before;
        bool foreground;
        uint8_t colour, after;
    };
    // SetForeground replaces the blink bit too: 14 turns 0x9F into 0x1E, and 16 + 4 sets blink
    // with colour 4. SetBackground keeps blink and uses the low three bits of its colour, so 9
    // acts as 1.
    const Case cases[] = {
        {0x9F, true, 14, 0x1E}, {0x07, true, 15, 0x0F}, {0x07, true, 16 + 4, 0x84},
        {0x8E, false, 2, 0xAE}, {0x1E, false, 9, 0x1E}, {0x0E, false, 7, 0x7E},
    };
    for (const Case& c : cases) {
        console.textAttribute = c.before;
        c.foreground ? SetForeground(c.colour) : SetBackground(c.colour);
        EXPECT_EQ(console.textAttribute, c.after) << std::hex << int(c.before) << " " << int(c.colour);
    }
}

TEST_F(ConsoleTest, PaintAttributeChangesOnlyAttributes) {
    test::FillScreen('.', 0x5A);
    // The row comes before the column here, and the count is in cells: 78 from column 2 end at
    // column 79.
    PaintAttribute(8, 2, 78, 0x70);
    for (int column = 1; column <= 80; ++column) {
        EXPECT_EQ(AttrAt(console.screen, column, 8), column >= 2 && column <= 79 ? 0x70 : 0x5A);
        EXPECT_EQ(CharAt(console.screen, column, 8), '.');
    }
    EXPECT_EQ(AttrAt(console.screen, 1, 9), 0x5A);
    PaintAttribute(14, 1, 880, 0x07);  // runs on over eleven rows
    EXPECT_EQ(AttrAt(console.screen, 80, 24), 0x07);
    EXPECT_EQ(AttrAt(console.screen, 1, 25), 0x5A);
}

TEST_F(ConsoleTest, SavedBytesComeBack) {
    test::FillScreen('.', 0x5A);
    uint8_t saved[1120];
    // Offsets and counts are in bytes, 160 to a row. Byte 1280 starts row 9 and 1120 bytes are
    // seven rows, so row 16 stays blank after the restore.
    SaveScreenBytes(1280, 1120, saved);
    ClearWindow();
    RestoreScreenBytes(1280, saved, 1120);
    EXPECT_EQ(test::RowText(console.screen, 9), std::string(80, '.'));
    EXPECT_EQ(test::RowText(console.screen, 16), std::string(80, ' '));
}

// One extended key takes two calls, and a shot is taken per wait, so the second call must add
// none.
TEST(GetKeyTest, ExtendedKeysComeAsZeroThenTheirScanCode) {
    StartScriptedConsole({KeyDown, 'a'});
    EXPECT_EQ(GetKey(), 0);
    EXPECT_EQ(GetKey(), 80);
    EXPECT_EQ(Script().shots.size(), 1u);  // the scan code came without a wait
    EXPECT_EQ(GetKey(), 'a');
    EXPECT_EQ(Script().shots.size(), 2u);
}

// PeekScan gives 0 unless the first half of an extended key has been read and its scan code is
// still due.
TEST(GetKeyTest, PeekScanShowsTheWaitingScanCodeWithoutTakingIt) {
    StartScriptedConsole({KeyDown, 'a'});
    EXPECT_EQ(PeekScan(), 0);
    EXPECT_EQ(GetKey(), 0);
    EXPECT_EQ(PeekScan(), 80);
    EXPECT_EQ(PeekScan(), 80);
    EXPECT_EQ(GetKey(), 80);
    EXPECT_EQ(PeekScan(), 0);
    EXPECT_EQ(GetKey(), 'a');
    EXPECT_EQ(PeekScan(), 0) << "an ordinary key leaves none waiting";
}

TEST(GetKeyTest, TheScreenIsShownInItsStateAtTheWait) {
    StartScriptedConsole({'x'});
    PutText("hi");
    SetCursorShape(CursorBlock);
    GetKey();
    const ScreenShot& shot = Script().shots.back();
    EXPECT_EQ(test::TextAt(shot.screen, 1, 1, 2), "hi");
    EXPECT_EQ(shot.cursorX, 3);
    EXPECT_EQ(shot.cursorShape, CursorBlock);
}

TEST(BreakTest, TheBreakKeyEndsWithCaretCAndCode255) {
    StartScriptedConsole({'a', 'b', 'c'});
    // Waits count from 0, so the break comes at the second GetKey, after "xy" is on the screen.
    Script().breakAtWait = 1;
    const test::RunResult result = test::Continue({}, [] {
        MoveCursor(5, 3);
        GetKey();
        PutText("xy");
        GetKey();
    });
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_EQ(test::TextAt(console.screen, 5, 3, 4), "xy^C");
    EXPECT_EQ(CursorRow(), 4);
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_EQ(Script().flushes, 1);  // keys typed ahead are thrown away
    // The unread b and c count as consumed.
    EXPECT_EQ(Script().nextKey, Script().keys.size());
}

// With the flag set between two writes and no key read, PutText itself must end the run before
// "cd" appears, and clear the flag.
TEST(BreakTest, TextOutputFindsTheBreakFlag) {
    StartScriptedConsole({});
    const test::RunResult result = test::Continue({}, [] {
        PutText("ab");
        BreakFlag = 1;
        PutText("cd");
    });
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_EQ(test::TextAt(console.screen, 1, 1, 4), "ab^C");
    EXPECT_EQ(BreakFlag, 0);
}

TEST(MouseTest, AClickArrivesWithItsCellAndAPasteWithItsText) {
    StartScriptedConsole({ClickAt(12, 7), PasteOf("Ann\x82"), KeyWheelUp});
    EXPECT_EQ(GetKey(), 0);
    EXPECT_EQ(GetKey(), ScanMouseClick);
    // The arguments are first column, row and width: 10 with width 3 covers 10 to 12 and takes in
    // the click, and width 2 stops at 11.
    EXPECT_TRUE(ClickedWithin(10, 7, 3));
    EXPECT_FALSE(ClickedWithin(10, 7, 2));
    EXPECT_FALSE(ClickedWithin(13, 7, 5));
    EXPECT_FALSE(ClickedWithin(12, 8, 1));
    EXPECT_EQ(GetKey(), 0);
    EXPECT_EQ(GetKey(), ScanPaste);
    EXPECT_EQ(console.pastedText, "Ann\x82");
    EXPECT_EQ(GetKey(), 0);
    EXPECT_EQ(GetKey(), ScanWheelUp);
    EXPECT_TRUE(ClickedWithin(12, 7, 1)) << "a wheel step in the script leaves the last click as it was";
}

TEST(MouseTest, ACellOffTheScreenIsOnNoRowOfIt) {
    StartScriptedConsole({});
    for (const auto& [column, row] : {std::pair{0, 5}, {-3, 5}, {81, 5}, {5, 0}, {5, 26}}) {
        NoteMouse(column, row);
        // Asking for the full width on each row would reveal a point clamped to an edge or a click
        // left from before.
        for (uint8_t r = 1; r <= ScreenRows; ++r)
            EXPECT_FALSE(ClickedWithin(1, r, 80)) << column << "," << row;
    }
}

TEST(ReaderCursorTest, EveryDrawnImageClearsIt) {
    StartScriptedConsole({});
    SetReaderCursor(20, 9);
    EXPECT_EQ(console.readerColumn, 20);
    EXPECT_EQ(console.readerRow, 9);
    ClearWindow();
    PutText("text output keeps it");
    EXPECT_EQ(console.readerRow, 9);
    // One literal is the smallest image that draws, and that is enough to clear the reader cell.
    const uint8_t box[] = {'A'};
    DrawCrunched(box, CellOffset(40, 12), sizeof box);
    EXPECT_EQ(console.readerColumn, 0);
    EXPECT_EQ(console.readerRow, 0);
}

TEST(ToneTest, LowFrequenciesAreIgnoredAndTheBeepIsOneTone) {
    StartScriptedConsole({});
    StartTone(18);
    StartTone(0);
    EXPECT_TRUE(Script().tones.empty());
    ErrorBeep();
    ASSERT_EQ(Script().tones.size(), 1u);
    EXPECT_EQ(Script().tones[0], 100);
    EXPECT_EQ(Script().stopTones, 1);
}

}  // namespace
}  // namespace quorvix
