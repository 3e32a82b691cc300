// The terminal's side of the screen: cells as the terminal shows them, what the terminal can do, and the
// writer that turns the cells last shown into the next ones with as few bytes as it can. The writer knows
// nothing of the console's attribute bytes or of code pages: a front end maps those to cells first.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvix {

enum class ColourKind : uint8_t { Default, Indexed, Rgb };

struct TerminalColour {
    ColourKind kind = ColourKind::Default;
    uint32_t value = 0;  // the palette index 0-255, or 0xRRGGBB
    bool operator==(const TerminalColour&) const = default;
};

struct Pen {
    TerminalColour foreground;
    TerminalColour background;
    bool bold = false;
    bool dim = false;
    bool underline = false;
    bool blink = false;
    bool reverse = false;
    bool operator==(const Pen&) const = default;
};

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

// What the terminal can do and how, as terminfo writes it: parameters in its % language, padding
// removed. An empty string means the terminal lacks the capability, and the writer takes a plainer way.
struct Capabilities {
    std::string cursorAddress;              // cup: required
    std::string columnAddress, rowAddress;  // hpa, vpa
    std::string right, left, up, down;      // cuf, cub, cuu, cud with a count
    std::string right1, left1, up1, down1;  // cuf1, cub1, cuu1, cud1
    std::string carriageReturn;             // cr
    std::string nextLine;                // to the first column of the next row; terminfo's nel is not trusted
    std::string home, clearScreen;       // home, clear (which also homes the cursor)
    std::string clearToEnd, eraseChars;  // el, ech
    std::string repeat;                  // rep: the character and the count
    std::string scrollRegion;            // csr; the cursor is lost after it
    std::string scrollForward, scrollReverse;   // ind, ri
    std::string autoMarginsOff, autoMarginsOn;  // rmam, smam
    std::string reset;                          // sgr0
    std::string setForeground, setBackground;   // setaf, setab
    std::string bold, dim, underline, blink, reverse;
    std::string alternateOn, alternateOff;  // smacs, rmacs
    std::string lineDrawing;                // acsc: pairs of a VT100 line-drawing name and its byte
    int colours = 0;                        // 0: no colour at all
    bool directColour = false;              // setaf and setab take 0xRRGGBB
    bool ansiSgr = false;                   // SGR parameters may be combined in one sequence
    bool sgrOffCodes = false;               // and 22/24/25/27/39/49 turn single attributes off
    bool autoMargins = false;               // am
    bool lateWrap = false;                  // xenl: writing the last column does not wrap yet
    bool backgroundErase = false;           // bce: erasing fills with the current background
};

// From the terminal that setupterm last set up.
Capabilities CapabilitiesFromTerminfo();

// A string capability of that terminal without its padding; empty when the terminal lacks it.
std::string TerminfoString(const char* name);

// The fixed set of a BBS client speaking ANSI-BBS: no terminfo, eight colours, bold for bright.
Capabilities AnsiBbsCapabilities();

// The byte for a VT100 line-drawing name ('q' the horizontal line...), or 0 when the terminal has none.
char LineDrawingByte(const Capabilities& capabilities, char name);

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
};

// After a resize or anything else that wrote to the terminal behind the writer's back.
void ForgetTerminal(WriterState& state);

// Appends to `out` the bytes that turn the terminal from state.shown into `next`, and updates the state.
// The pen stays as the last cell left it; the cursor ends where `next` says. Cursor visibility and shape
// are the caller's.
void WriteFrame(WriterState& state, const TerminalScreen& next, const Capabilities& capabilities,
                std::string& out);

}  // namespace quorvix
