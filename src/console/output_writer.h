// The frame writer, the last of the writer's three pieces (capabilities.h, pen.h): cells as the terminal
// shows them, and the writer that turns the cells last shown into the next ones with as few bytes as it
// can. It knows nothing of the console's attribute bytes or of code pages: a front end maps those to
// cells first.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/capabilities.h"
#include "console/pen.h"

namespace quorvix {

// One cell, its glyph already encoded for the terminal: UTF-8, a single code page byte, or with
// `alternate` the byte that stands for the glyph in the terminal's line-drawing set (see LineDrawingByte).
// Every glyph takes one column. A length of 0 marks a cell whose content the writer does not know.
struct TerminalCell {
    std::array<char, 4> glyph{' '};
    uint8_t length = 1;
    bool alternate = false;
    Pen pen;
    bool operator==(const TerminalCell&) const = default;
};

TerminalCell MakeCell(std::string_view glyph, const Pen& pen, bool alternate = false);

// The whole terminal window, row by row; a front end that centres a smaller screen fills the margin itself.
struct TerminalScreen {
    int width = 0;
    int height = 0;
    std::vector<TerminalCell> cells;
    int cursorRow = 0;  // where the cursor is left, visible or not; outside the screen: wherever it falls
    int cursorColumn = 0;

    TerminalCell& at(int row, int column) { return cells[static_cast<std::size_t>(row * width + column)]; }
    const TerminalCell& at(int row, int column) const {
        return cells[static_cast<std::size_t>(row * width + column)];
    }
};

TerminalScreen BlankScreen(int width, int height, const TerminalCell& blank = {});

// What the writer knows of the terminal between frames.
struct WriterState {
    TerminalScreen shown;  // size 0 x 0: nothing known, the next frame clears and repaints
    Pen pen;
    bool penKnown = false;
    bool alternate = false;
    bool alternateKnown = false;
    int row = 0;
    int column = 0;
    bool cursorKnown = false;
    // The terminal's scrolling region, kept between frames so that a list moving by a line costs a line
    // feed; a bottom of -1 is the last row. ReleaseTerminal gives the whole screen back.
    int regionTop = 0;
    int regionBottom = -1;
};

// After a resize or anything else that wrote to the terminal behind the writer's back.
void ForgetTerminal(WriterState& state);

// Appends to `out` the bytes that undo what the writer leaves set between frames (the scrolling region),
// for whatever writes to the terminal next; the state is forgotten.
void ReleaseTerminal(WriterState& state, const Capabilities& capabilities, std::string& out);

// The bytes that make the whole screen of `height` rows the scrolling region; with the ANSI form they
// do not depend on the height.
std::string WholeScreenRegion(const Capabilities& capabilities, int height);

// Appends to `out` the bytes that turn the terminal from state.shown into `next`, and updates the state.
// The pen stays as the last cell left it; the cursor ends where `next` says. Cursor visibility and shape
// are the caller's.
void WriteFrame(WriterState& state, const TerminalScreen& next, const Capabilities& capabilities,
                std::string& out);

}  // namespace quorvix
