/*
 * Turns the 80 x 25 screen buffer into a grid of console cells as large as the window. ComposeGrid
 * starts from a blank grid, copies each screen cell to its centred place through HidesGlyph,
 * ConsoleGlyph and ConsoleAttribute, then places the cursor. NoticeGrid builds the alternative, a
 * centred size message wrapped to the window's width. Neither keeps state between calls, and the
 * choice between them is the caller's.
 */
#include "console/console_cells.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "console/cp437.h"

namespace quorvix {

namespace {

constexpr uint16_t Grey = 0x07;

ConsoleGrid BlankGrid(int width, int height, uint16_t attribute) {
    ConsoleGrid grid;
    grid.width = width;
    grid.height = height;
    grid.cells.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                      ConsoleCell{u' ', attribute});
    return grid;
}

// The DOS cursor's scan lines as the console's percentage of the cell: the underline of lines 6-7 a
// quarter, the block the whole cell.
int CursorSize(CursorShape shape) {
    // The clamp matters for CursorHidden, whose end lies below its start: 0 - 32 + 1 = -31 becomes
    // one line, or 12 percent.
    const int lines = std::clamp(shape.end - shape.start + 1, 1, 8);
    return lines * 100 / 8;
}

// A line no wider than the window, broken between words where it can be, within a word where one is wider.
std::vector<std::string_view> Wrapped(std::string_view line, std::size_t width) {
    std::vector<std::string_view> lines;
    while (line.size() > width) {
        // The search includes the character just past the width, so a word that ends exactly at
        // the edge stays whole: at width 13, "Quorvix needs" fits on one line.
        const std::size_t blank = line.rfind(' ', width);
        // A blank at position 0 would cut nothing and loop for ever, so the line is cut at the
        // full width instead. For the same reason width must be at least 1.
        const std::size_t cut = blank == std::string_view::npos || blank == 0 ? width : blank;
        lines.push_back(line.substr(0, cut));
        line.remove_prefix(cut);
        while (line.starts_with(' ')) line.remove_prefix(1);
    }
    lines.push_back(line);
    return lines;
}

}  // namespace

char16_t ConsoleGlyph(uint8_t code) {
    if (code == 0x00 || code == 0x20 || code == 0xFF) return u' ';
    return static_cast<char16_t>(Cp437Glyphs[code]);
}

bool HidesGlyph(uint8_t attribute, bool monochrome) {
    const int foreground = attribute & 0x07;
    const int background = (attribute >> 4) & 0x07;
    return monochrome && foreground == 0 && background != 7;
}

uint16_t ConsoleAttribute(uint8_t attribute, bool monochrome) {
    if (!monochrome) return attribute;
    const int foreground = attribute & 0x07;
    const int background = (attribute >> 4) & 0x07;
    const uint16_t blink = attribute & 0x80;
    const uint16_t bright = attribute & 0x08;
    // The monochrome look drops other backgrounds: 0x1F becomes 0x0F, and 0x01 becomes 0x8007 with
    // the underline.
    if (foreground == 0 && background == 7) return static_cast<uint16_t>(0x70 | bright | blink);
    if (foreground == 0) return Grey;
    const uint16_t underline = foreground == 1 ? ConsoleUnderscore : 0;
    return static_cast<uint16_t>(Grey | bright | blink | underline);
}

ConsoleGrid ComposeGrid(const Console& shown, int width, int height, bool monochrome) {
    ConsoleGrid grid = BlankGrid(width, height, 0x00);
    // A window of 100 x 30 gives left 10 and top 2, so the screen's first cell lands at index 2 *
    // 100 + 10 = 210. A window smaller than the screen would make these negative.
    const int left = (width - ScreenColumns) / 2;
    const int top = (height - ScreenRows) / 2;
    for (int row = 0; row < ScreenRows; ++row) {
        for (int column = 0; column < ScreenColumns; ++column) {
            const int offset = CellOffset(column + 1, row + 1);
            const uint8_t attribute = shown.screen[static_cast<std::size_t>(offset + 1)];
            const uint8_t character =
                HidesGlyph(attribute, monochrome) ? ' ' : shown.screen[static_cast<std::size_t>(offset)];
            grid.cells[static_cast<std::size_t>((top + row) * width + left + column)] = {
                ConsoleGlyph(character), ConsoleAttribute(attribute, monochrome)};
        }
    }
    const bool hidden = shown.cursorShape.hidden();
    const int column = hidden ? shown.readerColumn : shown.cursorX;
    const int row = hidden ? shown.readerRow : shown.cursorY;
    // Screen cells count from 1, so a 0 means no reader cell and the grid keeps its -1 and -1.
    if (column != 0 && row != 0) {
        grid.cursorColumn = left + column - 1;
        grid.cursorRow = top + row - 1;
    }
    grid.cursorVisible = !hidden;
    grid.cursorSize = CursorSize(shown.cursorShape);
    return grid;
}

std::string ConsoleSizeNotice(int width, int height) {
    char words[128];
    std::snprintf(words, sizeof words, "Quorvix needs a console window of at least %d x %d (now %d x %d)",
                  ScreenColumns, ScreenRows, width, height);
    return words;
}

ConsoleGrid NoticeGrid(int width, int height) {
    ConsoleGrid grid = BlankGrid(width, height, Grey);
    // The wrapped lines are views into this string, so it has to live until they are copied.
    const std::string notice = ConsoleSizeNotice(width, height);
    const std::vector<std::string_view> lines = Wrapped(notice, static_cast<std::size_t>(std::max(width, 1)));
    // Three lines in a height of 20 start at row 10 - 2 = 8; a small height starts at row 0, and
    // lines past the bottom are dropped.
    int row = std::max(height / 2 - (static_cast<int>(lines.size()) - 1), 0);
    for (const std::string_view line : lines) {
        const int length = static_cast<int>(line.size());
        for (int i = 0; i < length && row < height; ++i)
            grid.cells[static_cast<std::size_t>(row * width + (width - length) / 2 + i)].glyph =
                static_cast<char16_t>(line[static_cast<std::size_t>(i)]);
        ++row;
    }
    return grid;
}

}  // namespace quorvix
