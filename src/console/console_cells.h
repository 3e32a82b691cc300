// The console's screen as the Windows console's window shows it: a grid of UTF-16 glyphs and console
// attributes the size of the window, the 80 x 25 screen centred in it or the size notice in its place,
// and the cursor. The console's attribute is the PC's own (four bits of foreground, four of background,
// blink as the bright background the console shows for it). Pure functions, built and tested everywhere.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"

namespace quorvix {

// COMMON_LVB_UNDERSCORE: the monochrome adapter's underline.
inline constexpr uint16_t ConsoleUnderscore = 0x8000;

struct ConsoleCell {
    char16_t glyph = u' ';
    uint16_t attribute = 0x07;
    friend bool operator==(ConsoleCell, ConsoleCell) = default;
};

struct ConsoleGrid {
    int width = 0;
    int height = 0;
    std::vector<ConsoleCell> cells;  // row by row
    // Where the cursor is left, 0-based in the window; -1 and -1 for nowhere in particular.
    int cursorColumn = -1;
    int cursorRow = -1;
    bool cursorVisible = false;
    int cursorSize = 25;  // percent of the cell, from the bottom, as the console takes it

    const ConsoleCell& at(int column, int row) const {
        return cells[static_cast<std::size_t>(row * width + column)];
    }
};

// The glyph of a code page 437 character: 00, 20 and FF blank.
char16_t ConsoleGlyph(uint8_t code);

// The console attribute of the PC's attribute; monochrome as the monochrome adapter shows it: light grey
// (bright: white) on black, black on light grey reversed, blue as underlined light grey, black on
// anything else as a blank.
uint16_t ConsoleAttribute(uint8_t attribute, bool monochrome);
// Whether the PC's attribute hides the cell's glyph in the monochrome look.
bool HidesGlyph(uint8_t attribute, bool monochrome);

// The console's screen centred in a window of width x height (at least 80 x 25), the margin blank in the
// screen's black. The cursor where the console has it, in its shape; while hidden, on the cell a screen
// reader should speak, where there is one.
ConsoleGrid ComposeGrid(const Console& shown, int width, int height, bool monochrome);

// "Quorvix needs a console window of at least 80 x 25 (now W x H)", grey on black in the middle of the
// window, broken between words where the window is narrower; no cursor.
std::string ConsoleSizeNotice(int width, int height);
ConsoleGrid NoticeGrid(int width, int height);

}  // namespace quorvix
