// How a terminal shows the PC's cells: the glyph of each character, the look of each attribute (its pen)
// and the terminal's colour for each of the PC's sixteen. Pure functions of the cell and of what the
// terminal can do; both front ends take their pens from here.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/pen.h"

namespace quorvix {

// What the terminal can show: no colour (the monochrome adapter's look), 8 colours (bright ones as
// bold), 16 ANSI colours, the fixed colours of a 256-colour palette, or any red, green and blue.
enum class ColourMode { None, Eight, Sixteen, Palette256, Direct };

// The mode for a terminal with colours colours and, with directColour, colour numbers that are
// red << 16 | green << 8 | blue.
ColourMode ChooseColourMode(int colours, bool directColour);

struct Rgb {
    int r, g, b;
    friend bool operator==(Rgb, Rgb) = default;
};

// The VGA text palette's value of a PC colour (0-15), brown included.
Rgb VgaColour(int pc);
// The fixed colours 16-255 of xterm's palette.
Rgb XtermColour(int index);
// The nearest of the fixed xterm colours; 0-15 are left out because themes change them.
int NearestXtermColour(Rgb wanted);
// The PC numbers its colours blue-green-red from bit 0, ANSI red-green-blue.
int AnsiColour(int pc);
// The terminal's colour number for a PC colour in a colour mode.
int TerminalColourNumber(int pc, ColourMode mode);

// How a cell of an attribute is drawn; blank hides the cell's glyph.
struct CellLook {
    Pen pen;
    bool blank = false;
    friend bool operator==(const CellLook&, const CellLook&) = default;
};

// With eight colours, bright colours are bold, and black on black is a blank in light grey on black;
// dark grey on black is a dim light grey where the terminal can dim (dims), elsewhere a bold black,
// which the consoles and BBS clients of eight colours show as dark grey.
CellLook LookOf(uint8_t attribute, ColourMode mode, bool dims = true);

// Every attribute's look, for a front end to index by the attribute byte.
using LookTable = std::array<CellLook, 256>;
LookTable LooksOf(ColourMode mode, bool dims);

// The glyph of a character in a Unicode locale: its code page 437 glyph, a blank for 00, 20 and FF,
// and the ASCII stand-in where the locale's font would give the glyph other than one column (never on
// the Windows console, which shows them all).
wchar_t WideGlyph(uint8_t code);
// Plain ASCII for a character whose glyph the terminal cannot show.
char AsciiStandIn(uint8_t code);
// The VT100 line-drawing character (the letter curses' ACS names stand for) of a box or shade
// character, double lines as single ones; 0 for the others.
char LineDrawing(uint8_t code);

// Whether the terminal takes DECSCUSR (CSI n SP q), which sets the cursor's shape: where its terminfo
// entry says so (Ss), and in the families known to take it whose entries often lack Ss: the terminal
// types xterm, rxvt-unicode, vte, tmux and screen (the type tmux gives itself), with or without a
// suffix after "-" or ".". Others (the Linux console among them) may print the sequence.
bool TakesCursorStyle(std::string_view terminalType, bool terminfoSetsIt);
// DECSCUSR for a style: 0 the user's own shape, 1 a blinking block, 3 a blinking underline.
std::string CursorStyleBytes(int style);

}  // namespace quorvix
