/*
 * Checks how the PC screen in a Console turns into a ConsoleGrid of glyphs and attributes for a
 * real window. The first tests take the attribute and glyph mappings alone; the later ones compose
 * whole grids from MarkedConsole, whose marked corners make a shift by one cell show. Positions in
 * a Console are 1-based and positions in a grid 0-based, so the expected numbers differ by one
 * before a margin is added.
 */
#include "console/console_cells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace quorvix {
namespace {

// The colour look passes the attribute through and hides nothing. The monochrome look keeps blink
// and brightness, so 0xCF becomes 0x8F, keeps dark text on light grey, and turns blue on black
// into an underline.
TEST(ConsoleCells, AttributesAreThePcsOwnOrTheMonochromeLook) {
    struct Case {
        const char* what;
        uint8_t attribute;
        uint16_t colour;
        uint16_t monochrome;
        bool hidden;  // in the monochrome look
    };
    const Case cases[] = {
        {"grey on black", 0x07, 0x07, 0x07, false},
        {"white on blue", 0x1F, 0x1F, 0x0F, false},
        {"yellow on red", 0x4E, 0x4E, 0x0F, false},
        {"blinking white on red: a bright background", 0xCF, 0xCF, 0x8F, false},
        {"black on light grey: the bar", 0x70, 0x70, 0x70, false},
        {"bright black on light grey", 0x78, 0x78, 0x78, false},
        {"blue on black: underlined", 0x01, 0x01, 0x07 | ConsoleUnderscore, false},
        {"bright blue on black", 0x09, 0x09, 0x0F | ConsoleUnderscore, false},
        {"black on black", 0x00, 0x00, 0x07, true},
        {"black on cyan", 0x30, 0x30, 0x07, true},
        {"dark grey on black", 0x08, 0x08, 0x07, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConsoleAttribute(c.attribute, false), c.colour) << c.what;
        EXPECT_EQ(ConsoleAttribute(c.attribute, true), c.monochrome) << c.what;
        // The hidden cases still expect attribute 0x07, so the attribute alone can't tell that a
        // glyph must be blanked.
        EXPECT_EQ(HidesGlyph(c.attribute, true), c.hidden) << c.what;
        EXPECT_FALSE(HidesGlyph(c.attribute, false)) << c.what;
    }
}

TEST(ConsoleCells, GlyphsAreTheCodePagesWithThreeBlanks) {
    EXPECT_EQ(ConsoleGlyph('A'), u'A');
    EXPECT_EQ(ConsoleGlyph(0xC9), u'\u2554');
    EXPECT_EQ(ConsoleGlyph(0xB0), u'\u2591');
    EXPECT_EQ(ConsoleGlyph(0x01), u'\u263A');
    EXPECT_EQ(ConsoleGlyph(0x82), u'\u00E9');
    // A uint8_t would print as a character, so int{blank} is used to show the number.
    for (const uint8_t blank : {0x00, 0x20, 0xFF}) EXPECT_EQ(ConsoleGlyph(blank), u' ') << int{blank};
}

Console MarkedConsole() {
    Console shown;
    // A cell is two bytes, the character at the even offset and its attribute after it.
    for (int offset = 0; offset < ScreenBytes; offset += 2) {
        shown.screen[static_cast<std::size_t>(offset)] = '.';
        shown.screen[static_cast<std::size_t>(offset + 1)] = 0x1E;
    }
    // Only the character byte changes here, so this corner keeps attribute 0x1E, while the
    // opposite one gets its own 0x4F.
    shown.screen[CellOffset(1, 1)] = 0xC9;
    shown.screen[CellOffset(80, 25)] = 'Z';
    shown.screen[CellOffset(80, 25) + 1] = 0x4F;
    return shown;
}

TEST(ConsoleCells, TheScreenStandsCentredInALargerWindow) {
    struct Case {
        int width, height;
        int left, top;
    };
    // The margin is half the spare room, rounded down: 133 - 80 = 53 gives 26, and 50 - 25 = 25
    // gives 12. At 81 x 26 the odd column and row go to the right and the bottom.
    for (const Case c :
         {Case{80, 25, 0, 0}, Case{100, 30, 10, 2}, Case{81, 26, 0, 0}, Case{133, 50, 26, 12}}) {
        const std::string what = std::to_string(c.width) + " x " + std::to_string(c.height);
        const ConsoleGrid grid = ComposeGrid(MarkedConsole(), c.width, c.height, false);
        ASSERT_EQ(grid.cells.size(), static_cast<std::size_t>(c.width * c.height)) << what;
        EXPECT_EQ(grid.at(c.left, c.top), (ConsoleCell{u'\u2554', 0x1E})) << what;
        EXPECT_EQ(grid.at(c.left + 79, c.top + 24), (ConsoleCell{u'Z', 0x4F})) << what;
        EXPECT_EQ(grid.at(c.left + 1, c.top), (ConsoleCell{u'.', 0x1E})) << what;
        const ConsoleCell margin{u' ', 0x00};
        // With no margin, max keeps the index at 0 and the probe hits the corner marker, which
        // must not equal a margin cell.
        EXPECT_EQ(grid.at(std::max(c.left - 1, 0), c.top) == margin, c.left > 0)
            << what << ": the margin beside";
        EXPECT_EQ(grid.at(c.left, std::max(c.top - 1, 0)) == margin, c.top > 0)
            << what << ": the margin above";
        EXPECT_EQ(grid.at(c.width - 1, c.height - 1).attribute, c.width == 80 && c.height == 25 ? 0x4F : 0x00)
            << what;
    }
}

TEST(ConsoleCells, MonochromeBlanksTheCellsItCannotShow) {
    Console shown = MarkedConsole();
    // Cell (2, 1) of the screen is (1, 0) of the grid.
    shown.screen[CellOffset(2, 1) + 1] = 0x00;
    const ConsoleGrid grid = ComposeGrid(shown, 80, 25, true);
    EXPECT_EQ(grid.at(1, 0), (ConsoleCell{u' ', 0x07}));
    EXPECT_EQ(grid.at(2, 0), (ConsoleCell{u'.', 0x0F}));
}

TEST(ConsoleCells, TheCursorKeepsItsPlaceAndShape) {
    struct Case {
        const char* what;
        CursorShape shape;
        int readerColumn, readerRow;
        bool visible;
        int column, row;  // in the 100 x 30 window, 0-based
        int size;
    };
    // A visible cursor at 12, 5 lands at margin plus 11, 4. A hidden one goes to the reader cell
    // instead, 20, 8 giving 19, 7 plus the margin, or to -1 when that cell is 0, 0.
    const Case cases[] = {
        {"the underline", CursorNormal, 0, 0, true, 10 + 11, 2 + 4, 25},
        {"the block of insert mode", CursorBlock, 0, 0, true, 10 + 11, 2 + 4, 100},
        {"hidden, on the cell a screen reader speaks", CursorHidden, 20, 8, false, 10 + 19, 2 + 7, 12},
        {"hidden with no such cell", CursorHidden, 0, 0, false, -1, -1, 12},
    };
    for (const Case& c : cases) {
        Console shown = MarkedConsole();
        shown.cursorX = 12;
        shown.cursorY = 5;
        shown.cursorShape = c.shape;
        shown.readerColumn = static_cast<uint8_t>(c.readerColumn);
        shown.readerRow = static_cast<uint8_t>(c.readerRow);
        const ConsoleGrid grid = ComposeGrid(shown, 100, 30, false);
        EXPECT_EQ(grid.cursorVisible, c.visible) << c.what;
        EXPECT_EQ(grid.cursorColumn, c.column) << c.what;
        EXPECT_EQ(grid.cursorRow, c.row) << c.what;
        if (c.visible) {
            EXPECT_EQ(grid.cursorSize, c.size) << c.what;
        }
    }
}

std::string Row(const ConsoleGrid& grid, int row) {
    std::string text;
    for (int column = 0; column < grid.width; ++column) text += static_cast<char>(grid.at(column, row).glyph);
    return text;
}

TEST(ConsoleCells, TheSizeNoticeStandsInTheMiddleBrokenBetweenWords) {
    EXPECT_EQ(ConsoleSizeNotice(80, 24), "Quorvix needs a console window of at least 80 x 25 (now 80 x 24)");
    const ConsoleGrid wide = NoticeGrid(80, 24);
    // The notice has 64 characters, which leaves 8 blanks on either side of 80.
    EXPECT_EQ(Row(wide, 12),
              "        Quorvix needs a console window of at least 80 x 25 (now 80 x 24)        ");
    EXPECT_EQ(wide.at(0, 12).attribute, 0x07);
    EXPECT_EQ(wide.cursorColumn, -1);
    EXPECT_FALSE(wide.cursorVisible);

    const ConsoleGrid narrow = NoticeGrid(40, 12);
    EXPECT_EQ(Row(narrow, 4), std::string(40, ' '));
    // Adding "least" would make 42 characters, so the line breaks before it. The second line has
    // 27, and the odd blank goes to its right.
    EXPECT_EQ(Row(narrow, 5), "  Quorvix needs a console window of at  ");
    EXPECT_EQ(Row(narrow, 6), "      least 80 x 25 (now 40 x 12)       ");

    const ConsoleGrid tiny = NoticeGrid(6, 2);
    EXPECT_EQ(tiny.cells.size(), 12u);
    // The first word is longer than the six columns and is cut.
    EXPECT_EQ(Row(tiny, 0), "Quorvi");
}

}  // namespace
}  // namespace quorvix
