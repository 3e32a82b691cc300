/*
 * Checks how a session lays out its screen and how it waits for a key, without a real terminal.
 * SessionOf builds a session of a given size, ComposeScreen or NoticeScreen turns it into a grid
 * of cells, and the tests read that grid back through GlyphAt and RowText. The key wait is driven
 * through the session's own hooks, which stand in for signals and idle time. Console positions
 * count from one and grid positions from zero, hence the differences of one in the expected
 * values.
 */
#include "console/session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/terminal_signals.h"

namespace quorvix {
namespace {

// A session of one byte a glyph, in eight colours.
Session SessionOf(int width, int height, bool centred) {
    Session session;
    session.width = width;
    session.height = height;
    session.centred = centred;
    for (int code = 0; code < 256; ++code) {
        const char glyph = static_cast<char>(code);
        // The length is given as 1, so code 0 also makes a glyph of one byte rather than an empty
        // text.
        session.glyphs[static_cast<std::size_t>(code)] = MakeCell(std::string_view(&glyph, 1), {});
    }
    session.looks = LooksOf(ColourMode::Eight, true);
    return session;
}

// Looks at the first byte only, which is the whole glyph as long as the session comes from
// SessionOf.
char GlyphAt(const TerminalScreen& screen, int row, int column) {
    return screen.at(row, column).glyph[0];
}

std::string RowText(const TerminalScreen& screen, int row) {
    std::string text;
    for (int column = 0; column < screen.width; ++column) text += GlyphAt(screen, row, column);
    return text;
}

TEST(Session, TheScreenStandsCentredOrInTheCornerWithTheCursorWhereItBelongs) {
    Console shown;
    // CellOffset takes the column first, then the row. The character sits at the offset and its
    // colour attribute in the byte after it.
    shown.screen[CellOffset(1, 1)] = 'A';
    shown.screen[CellOffset(1, 1) + 1] = 0x1E;
    shown.screen[CellOffset(80, 25)] = 'Z';
    shown.screen[CellOffset(80, 25) + 1] = 0x00;  // black on black: a blank
    shown.cursorX = 5;
    shown.cursorY = 3;
    struct PlaceCase {
        int width, height;
        bool centred;
        int left, top;
    };
    // At 101 x 30 the spare 21 columns and 5 rows are halved rounding down, so the screen starts
    // at column 10 and row 2; the odd column and row go to the right and the bottom.
    const PlaceCase cases[] = {{80, 25, true, 0, 0}, {101, 30, true, 10, 2}, {101, 30, false, 0, 0}};
    // A dash, unlike the blanks of an empty screen, shows where the margin begins.
    const TerminalCell margin = MakeCell("-", {});
    for (const PlaceCase& c : cases) {
        const Session session = SessionOf(c.width, c.height, c.centred);
        const TerminalScreen screen = ComposeScreen(session, shown.screen, shown, margin);
        const std::string where = std::to_string(c.width) + " x " + std::to_string(c.height);
        EXPECT_EQ(GlyphAt(screen, c.top, c.left), 'A') << where;
        EXPECT_EQ(screen.at(c.top, c.left).pen, session.looks[0x1E].pen) << where;
        EXPECT_EQ(GlyphAt(screen, c.top + 24, c.left + 79), ' ') << where;
        EXPECT_EQ(screen.cursorColumn, c.left + 4) << where;
        EXPECT_EQ(screen.cursorRow, c.top + 2) << where;
        // Only a screen moved to the right has a cell on its left to look at; without this check
        // the column would be -1.
        if (c.left > 0) {
            EXPECT_EQ(screen.at(c.top, c.left - 1), margin) << where;
        }
        if (c.width > 80) {
            EXPECT_EQ(screen.at(c.height - 1, c.width - 1), margin) << where;
        }
    }
}

TEST(Session, AHiddenCursorIsLeftOnTheCellAScreenReaderSpeaks) {
    Console shown;
    shown.cursorShape = CursorHidden;
    const Session session = SessionOf(100, 27, true);
    TerminalScreen screen = ComposeScreen(session, shown.screen, shown, {});
    EXPECT_EQ(screen.cursorRow, -1) << "nowhere in particular without one";
    // With the cursor still hidden, the reader's position takes over. At 100 x 27 the margins are
    // 10 and 1, so column 20 and row 8 land on 29 and 8.
    shown.readerColumn = 20;
    shown.readerRow = 8;
    screen = ComposeScreen(session, shown.screen, shown, {});
    EXPECT_EQ(screen.cursorColumn, 10 + 19);
    EXPECT_EQ(screen.cursorRow, 1 + 7);
}

TEST(Session, TheNoticeLinesAreCentredTheLastOnTheMiddleRowAndALongWordGoesOn) {
    const Session session = SessionOf(40, 11, false);
    EXPECT_EQ(SizeNeeded(session, "screen", "yours is"),
              "Quorvix needs a screen of at least 80 x 25 (yours is 40 x 11)");
    // Wider than the 40 columns, so it is cut into 40 and 10. That makes four lines, which fill
    // rows 2 to 5; row 5 is the middle of 11.
    const std::string wide(50, 'w');
    const TerminalScreen screen = NoticeScreen(session, {"one", wide, "two!"}, {});
    EXPECT_EQ(RowText(screen, 1), std::string(40, ' '));
    EXPECT_EQ(RowText(screen, 2), std::string(18, ' ') + "one" + std::string(19, ' '));
    EXPECT_EQ(RowText(screen, 3), std::string(40, 'w'));
    EXPECT_EQ(RowText(screen, 4), std::string(15, ' ') + std::string(10, 'w') + std::string(15, ' '));
    EXPECT_EQ(RowText(screen, 5), std::string(18, ' ') + "two!" + std::string(18, ' '));
    EXPECT_EQ(RowText(screen, 6), std::string(40, ' '));
    EXPECT_EQ(screen.cursorRow, -1);
}

int waitsStarted = 0;

// The break key arrives while the signals are taken, after its wake was emptied: the key wait sees it
// without waiting for a key first.
TEST(Session, ABreakThatArrivesWhileTheSignalsAreTakenEndsTheKeyWaitAtOnce) {
    Session session;
    // The flag is set after TakeArrivedSignals, so a wait that relied on the wake alone would miss
    // it. The false returned here leaves the flag as the only sign of the break.
    session.takeSignals = [] {
        TakeArrivedSignals();
        BreakFlag = 1;
        return false;
    };
    session.idleWait = [] {
        ++waitsStarted;
        return 0;
    };
    waitsStarted = 0;
    EXPECT_EQ(WaitForKey(session), KeyNone);
    EXPECT_EQ(waitsStarted, 0);
    // The flag is global and would otherwise end key waits in tests that run later.
    BreakFlag = 0;
}

// The size notice in narrow windows: broken between words, each line centred, the last on the middle row.
TEST(Session, TheNoticeBreaksBetweenWordsAndCentresEachLine) {
    struct NarrowCase {
        int width, height;
        std::vector<std::string> rows;  // from the top row of the notice, without their margins
        int top;
    };
    // In 40 columns the first line takes 39, and " x" would make it 41. In 20 columns the last two
    // lines fit exactly. The last line stands on row height / 2: 6 of 12, and 3 of 6.
    const NarrowCase cases[] = {
        {40, 12, {"Quorvix needs a terminal of at least 80", "x 25 (now 40 x 12)"}, 5},
        {20, 6, {"Quorvix needs a", "terminal of at least", "80 x 25 (now 20 x 6)"}, 1},
    };
    for (const NarrowCase& c : cases) {
        const Session session = SessionOf(c.width, c.height, true);
        const TerminalScreen screen = NoticeScreen(session, {SizeNeeded(session, "terminal", "now")}, {});
        const std::string where = std::to_string(c.width) + " x " + std::to_string(c.height);
        for (std::size_t i = 0; i < c.rows.size(); ++i) {
            const std::string& words = c.rows[i];
            // Rounds down, so an odd spare column goes to the right: 15 letters in 20 columns
            // leave 2 before and 3 after.
            const std::size_t left = (static_cast<std::size_t>(c.width) - words.size()) / 2;
            const std::string row =
                std::string(left, ' ') + words + std::string(c.width - left - words.size(), ' ');
            EXPECT_EQ(RowText(screen, c.top + static_cast<int>(i)), row) << where << " row " << i;
        }
    }
}

}  // namespace
}  // namespace quorvix
