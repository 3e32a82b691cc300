/*
 * Tests the frame writer in two ways: tables of single frames compare its bytes with an exact
 * string, and the bytes of those tables and of seeded random sessions are replayed on Model and
 * compared with the wanted screen. A Case holds what the terminal shows before, the next screen
 * and the bytes expected; small helpers that take and return screens by value are nested to build
 * these. The random sessions keep one WriterState and one Model in step over several frames, so a
 * wrong belief of the writer about cursor, pen or region comes out as a wrong cell or cursor, if
 * not at once then in a later frame. Separate tests cover releasing and forgetting the terminal,
 * code page output and reading terminfo.
 */
#include "console/output_writer.h"

#include <curses.h>
#include <gtest/gtest.h>
#include <term.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "console/model_terminal.h"
#include "door/ansi_bbs.h"

namespace quorvix {
namespace {

// xterm-256color as its terminfo entry gives it, written out so that the tables need no database.
Capabilities Xterm() {
    Capabilities c;
    // The %i makes both parameters count from 1, so row 2, column 5 comes out as 3;6.
    c.cursorAddress = "\x1b[%i%p1%d;%p2%dH";
    c.columnAddress = "\x1b[%i%p1%dG";
    c.rowAddress = "\x1b[%i%p1%dd";
    c.right = "\x1b[%p1%dC";
    c.left = "\x1b[%p1%dD";
    c.up = "\x1b[%p1%dA";
    c.down = "\x1b[%p1%dB";
    c.right1 = "\x1b[C";
    c.left1 = "\b";
    c.up1 = "\x1b[A";
    // One byte, so it beats the counted move for short ways down, but at the bottom margin the
    // same byte scrolls. The region cases below turn on this.
    c.down1 = "\n";
    c.carriageReturn = "\r";
    c.home = "\x1b[H";
    c.clearScreen = "\x1b[H\x1b[2J";
    c.clearToEnd = "\x1b[K";
    c.eraseChars = "\x1b[%p1%dX";
    // The string sends the glyph itself and then a repeat of one less: ten x are an x and a repeat
    // of 9.
    c.repeat = "%p1%c\x1b[%p2%{1}%-%db";
    c.scrollRegion = "\x1b[%i%p1%d;%p2%dr";
    c.scrollForward = "\n";
    c.scrollReverse = "\x1bM";
    c.autoMarginsOff = "\x1b[?7l";
    c.autoMarginsOn = "\x1b[?7h";
    c.reset = "\x1b(B\x1b[m";
    // Three forms by index: 2 gives 32, 9 gives 91 (the index less 8), and 100 gives 38;5;100.
    c.setForeground = "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
    c.setBackground = "\x1b[%?%p1%{8}%<%t4%p1%d%e%p1%{16}%<%t10%p1%{8}%-%d%e48;5;%p1%d%;m";
    c.bold = "\x1b[1m";
    c.dim = "\x1b[2m";
    c.underline = "\x1b[4m";
    c.blink = "\x1b[5m";
    c.reverse = "\x1b[7m";
    c.alternateOn = "\x1b(0";
    c.alternateOff = "\x1b(B";
    // Pairs of bytes: the glyph's name in the line-drawing set, then the byte to send for it. Here
    // both are the same.
    c.lineDrawing = "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
    c.colours = 256;
    c.ansiSgr = true;
    c.sgrOffCodes = true;
    c.autoMargins = true;
    c.lateWrap = true;
    c.backgroundErase = true;
    return c;
}

// A terminal that can place the cursor and little else.
Capabilities Bare() {
    // What is not set here keeps the defaults of Capabilities, so the cases on this terminal show
    // what the writer does without colours, erases, repeats and relative moves.
    Capabilities c;
    c.cursorAddress = "\x1b[%i%p1%d;%p2%dH";
    c.carriageReturn = "\r";
    c.reset = "\x1b[m";
    return c;
}

// xterm's moves, but attributes and colours as separate terminfo strings, no REP, no bce, no margins
// control, and a wrap at once in the last column.
Capabilities Separate() {
    Capabilities c = Xterm();
    // The second byte switches the character set back, so a reset also ends line drawing.
    c.reset = "\x1b[m\x0f";
    // Puts the index after a single digit, which works for 0 to 7 only; hence the 8 colours below.
    c.setForeground = "\x1b[3%p1%dm";
    c.setBackground = "\x1b[4%p1%dm";
    c.alternateOn = "\x0e";
    c.alternateOff = "\x0f";
    c.colours = 8;
    c.ansiSgr = false;
    c.sgrOffCodes = false;
    // An empty string stands for something the terminal cannot do.
    c.repeat.clear();
    c.autoMarginsOff.clear();
    c.autoMarginsOn.clear();
    // A wrap at once, with no string to turn the margins off, leaves the bottom right cell
    // impossible to write without a scroll. LastCellUnwritable is true for this terminal.
    c.lateWrap = false;
    c.backgroundErase = false;
    return c;
}

TerminalColour Indexed(uint32_t index) {
    return {ColourKind::Indexed, index};
}

Pen Colours(TerminalColour foreground, TerminalColour background) {
    Pen pen;
    pen.foreground = foreground;
    pen.background = background;
    return pen;
}

// One cell for each byte, so the text has to be ASCII and has to fit in the row. Cases with longer
// glyphs set their cells themselves.
void Put(TerminalScreen& screen, int row, int column, std::string_view text, const Pen& pen = {}) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        screen.at(row, column + static_cast<int>(i)) = MakeCell(text.substr(i, 1), pen);
    }
}

// The number of strings gives the height; a row shorter than `width` is blank to its end.
TerminalScreen Lines(int width, const std::vector<std::string>& rows) {
    TerminalScreen screen = BlankScreen(width, static_cast<int>(rows.size()));
    for (std::size_t row = 0; row < rows.size(); ++row) Put(screen, static_cast<int>(row), 0, rows[row]);
    return screen;
}

// Row and column -1 put the cursor outside the screen, which tells the writer that its place does
// not matter.
TerminalScreen At(TerminalScreen screen, int row, int column) {
    screen.cursorRow = row;
    screen.cursorColumn = column;
    return screen;
}

// A terminal known to show `screen` with `pen` and the cursor where the screen has it.
WriterState Showing(const TerminalScreen& screen, const Pen& pen = {});

// With the scrolling region left at rows top..bottom by an earlier frame.
WriterState InRegion(WriterState state, int top, int bottom) {
    // Counted from 0 with both margins included, as in Model: 1 and 3 stand for the sequence 2;4r.
    state.regionTop = top;
    state.regionBottom = bottom;
    return state;
}

WriterState Showing(const TerminalScreen& screen, const Pen& pen) {
    WriterState state;
    state.shown = screen;
    state.pen = pen;
    // The known flags keep the writer from opening with a reset, a clear or a character-set
    // switch, so the expected strings hold just the change under test.
    state.penKnown = true;
    state.alternateKnown = true;
    state.row = screen.cursorRow;
    state.column = screen.cursorColumn;
    state.cursorKnown = true;
    return state;
}

// One frame to write. `capabilities` is a function so that a case can alter a terminal in a lambda
// on the spot. `name` also becomes the test's name through CaseName, so within a table names must
// differ in more than punctuation.
struct Case {
    const char* name;
    std::function<Capabilities()> capabilities;
    WriterState before;
    TerminalScreen next;
    std::string expected;
};

// The expected strings rest on this size: the last cell is row 4, column 19, and a row has room
// for twenty letters.
TerminalScreen Blank() {
    return BlankScreen(20, 5);
}

TerminalScreen With(TerminalScreen screen, int row, int column, std::string_view text, const Pen& pen = {}) {
    Put(screen, row, column, text, pen);
    return screen;
}

// The text at the top left, the cursor after it.
TerminalScreen First(std::string_view text, const Pen& pen = {}) {
    // With the cursor wanted right after the text, no move is due at the end and the expected
    // string stops at the last glyph.
    return At(With(Blank(), 0, 0, text, pen), 0, static_cast<int>(text.size()));
}

// Fills a row of Blank exactly, with no letter twice, so that no run in it can be repeated.
const std::string Alphabet = "abcdefghijklmnopqrst";

// The writer is expected to take the shortest bytes. From row 2, column 3 to column 10 a move
// right by 7 costs four bytes and the absolute address 3;11 seven. Over a gap of two letters that
// stay, writing them again costs two bytes and beats the move.
std::vector<Case> MoveAndRunCases() {
    const TerminalScreen letters = With(Blank(), 1, 0, Alphabet);
    // For the fifteen blue blanks, an erase costs five bytes and a space with a repeat of 14 six.
    // If a glyph follows them, the erase needs another five bytes to move right by 15, so the
    // repeat wins, six against ten.
    return {
        {"single cell", Xterm, Showing(Blank()), At(With(Blank(), 2, 5, "X"), 2, 6), "\x1b[3;6HX"},
        {"relative move beats absolute", Xterm, Showing(At(Blank(), 2, 3)),
         At(With(Blank(), 2, 10, "X"), 2, 11), "\x1b[7CX"},
        {"short gap rewritten", Xterm, Showing(At(With(Blank(), 1, 0, "hello"), 1, 2)),
         At(With(Blank(), 1, 0, "hellO"), 1, 5), "llO"},
        {"CR and LF", Xterm, Showing(At(Blank(), 1, 15)), At(With(Blank(), 2, 0, "X"), 2, 1), "\r\nX"},
        // A line feed at the region's bottom margin would scroll it, a counted move stops at a margin.
        {"no line feed out of the region", Xterm, InRegion(Showing(At(Blank(), 3, 0)), 1, 3),
         At(With(Blank(), 4, 0, "X"), 4, 1), "\x1b[5dX"},
        {"no move up out of the region", Xterm, InRegion(Showing(At(Blank(), 1, 4)), 1, 3), At(Blank(), 0, 4),
         "\x1b[1d"},
        {"relative moves inside the region", Xterm, InRegion(Showing(At(Blank(), 1, 4)), 1, 3),
         At(Blank(), 3, 4), "\n\n"},
        // Some terminals stop these at the margin they go away from as well.
        {"no line feed from below the region", Xterm, InRegion(Showing(At(Blank(), 3, 0)), 0, 1),
         At(With(Blank(), 4, 0, "X"), 4, 1), "\x1b[5dX"},
        {"no move up from above the region", Xterm, InRegion(Showing(At(Blank(), 1, 4)), 2, 3),
         At(Blank(), 0, 4), "\x1b[1d"},
        {"home", Xterm, Showing(At(Blank(), 3, 15)), At(First("X"), 0, 1), "\x1b[HX"},
        {"cursor back up", Xterm, Showing(At(Blank(), 3, 7)), At(Blank(), 1, 7), "\x1b[2A"},
        {"run repeated", Xterm, Showing(At(Blank(), 2, 0)), At(With(Blank(), 2, 0, "xxxxxxxxxx"), 2, 10),
         "x\x1b[9b"},
        // An erase leaves the cursor at the start of the blanks, which pays where the frame's cursor goes
        // there, or nowhere, once nothing else is left to change.
        {"last change erased for the cursor at its start", Xterm,
         Showing(At(With(Blank(), 1, 3, "abcdefghijklmno"), 0, 3)),
         At(With(Blank(), 1, 3, "               ", Colours({}, Indexed(4))), 1, 3), "\n\x1b[44m\x1b[15X"},
        {"last change erased for a cursor left off the screen", Xterm,
         Showing(At(With(Blank(), 1, 3, "abcdefghijklmno"), 0, 3)),
         At(With(Blank(), 1, 3, "               ", Colours({}, Indexed(4))), -1, -1), "\n\x1b[44m\x1b[15X"},
        {"blanks repeated where a change follows", Xterm,
         Showing(At(With(Blank(), 1, 3, "abcdefghijklmnop"), 0, 3)),
         At(With(With(Blank(), 1, 3, "               ", Colours({}, Indexed(4))), 1, 18, "X"), -1, -1),
         "\n\x1b[44m \x1b[14b\x1b[0mX"},
        {"UTF-8 glyph written out, not repeated", Xterm, Showing(At(Blank(), 2, 0)),
         At(
             [] {
                 TerminalScreen s = Blank();
                 // Three bytes a cell, eighteen in all. A repeat would be shorter, but the model
                 // faults a repeat of any glyph longer than one byte.
                 for (int c = 0; c < 6; ++c) s.at(2, c) = MakeCell("\xe2\x94\x80", {});
                 return s;
             }(),
             2, 6),
         "\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80"},
        {"blanks erased in place",
         [] {
             Capabilities c = Xterm();
             // With the repeat gone, an erase and a move right cost ten bytes together, which
             // still beats fifteen spaces.
             c.repeat.clear();
             return c;
         },
         Showing(At(letters, 1, 2)), At(With(letters, 1, 2, std::string(15, ' ')), 1, 17),
         "\x1b[15X\x1b[15C"},
        {"blanks that differ in their foreground alone left alone", Xterm,
         Showing(At(With(Blank(), 1, 2, "    ", Colours(Indexed(1), Indexed(4))), 1, 0)),
         At(With(Blank(), 1, 2, "    ", Colours(Indexed(2), Indexed(4))), 1, 0), ""},
        {"blanks to the end of the row", Xterm, Showing(At(letters, 1, 3)),
         At(With(letters, 1, 3, std::string(17, ' ')), 1, 3), "\x1b[K"},
        {"no erase of a coloured blank without bce",
         [] {
             // Without background erase the erased cells would have the default background, not
             // blue, so the spaces have to be written.
             Capabilities c = Separate();
             c.repeat.clear();
             return c;
         },
         Showing(At(letters, 1, 2)),
         At(With(letters, 1, 2, std::string(15, ' '), Colours({}, Indexed(4))), 1, 17),
         "\x1b[44m" + std::string(15, ' ')},
        {"line drawing in and out", Xterm, Showing(At(Blank(), 0, 0)),
         At(
             [] {
                 TerminalScreen s = Blank();
                 // Only the first cell comes from the line-drawing set, so the plain letter after
                 // it forces the switch back before it is written.
                 s.at(0, 0) = MakeCell("q", {}, true);
                 s.at(0, 1) = MakeCell("a", {});
                 return s;
             }(),
             0, 2),
         "\x1b(0q\x1b(Ba"},
    };
}

// What the pen already has is not sent again: going from red on blue to green on blue sends 32
// alone.
std::vector<Case> PenCases() {
    const Pen redOnBlue = Colours(Indexed(1), Indexed(4));
    Pen boldRed = Colours(Indexed(1), {});
    boldRed.bold = true;
    // Turning bold off by 22 takes five bytes and keeps the red, where a reset followed by red
    // takes seven. To reach the default pen the reset takes four bytes, where 22;39 would take
    // eight. In the last case, writing the rows from top to bottom would need two pen changes;
    // starting with the row that matches the pen in force needs one.
    return {
        {"only the foreground", Xterm, Showing(Blank(), redOnBlue),
         First("X", Colours(Indexed(2), Indexed(4))), "\x1b[32mX"},
        {"both colours in one sequence", Xterm, Showing(Blank()), First("X", redOnBlue), "\x1b[31;44mX"},
        {"bold off by its own code", Xterm, Showing(Blank(), boldRed), First("X", Colours(Indexed(1), {})),
         "\x1b[22mX"},
        {"a reset when it is shorter", Xterm, Showing(Blank(), boldRed), First("X"), "\x1b[0mX"},
        {"bright, 256 and RGB colours", Xterm, Showing(Blank()),
         At(With(First("X", Colours(Indexed(9), Indexed(100))), 0, 1, "Y",
                 Colours(Indexed(9), {ColourKind::Rgb, 0xAA5500})),
            0, 2),
         "\x1b[91;48;5;100mX\x1b[48;2;170;85;0mY"},
        {"separate strings", Separate, Showing(Blank(), Colours(Indexed(1), {})), First("X", boldRed),
         "\x1b[1mX"},
        {"separate strings reset to turn off", Separate, Showing(Blank(), boldRed), First("X", redOnBlue),
         "\x1b[m\x0f\x1b[31m\x1b[44mX"},
        {"without off codes a reset", AnsiBbsCapabilities, Showing(Blank(), boldRed),
         First("X", Colours(Indexed(1), {})), "\x1b[0;31mX"},
        // A blank shows only its background: the pen in use keeps its foreground and bold, unless a glyph
        // of the blank's own pen follows it.
        {"a blank takes only its background", Xterm, Showing(At(Blank(), 1, 0), boldRed),
         At(With(Blank(), 1, 0, "   ", Colours(Indexed(2), Indexed(4))), 1, 3), "\x1b[44m   "},
        {"a blank before a glyph of its pen takes the whole pen", Xterm, Showing(At(Blank(), 1, 0), boldRed),
         At(With(Blank(), 1, 0, "  X", Colours(Indexed(2), Indexed(4))), 1, 3), "\x1b[0;32;44m  X"},
        {"a reverse blank takes its own pen", Xterm, Showing(At(Blank(), 1, 0), redOnBlue),
         At(With(Blank(), 1, 0, " ",
                 [] {
                     // In reverse the foreground fills the cell, so the change from red to green
                     // shows even on a blank and has to be sent along with the reverse.
                     Pen pen = Colours(Indexed(2), Indexed(4));
                     pen.reverse = true;
                     return pen;
                 }()),
            1, 1),
         "\x1b[7;32m "},
        // A bar moving down: the row in the pen the terminal has first, then back up for the other.
        {"rows that trade looks from the one in the pen", Xterm,
         Showing(At(With(With(Blank(), 1, 0, "bar", redOnBlue), 2, 0, "bar"), 1, 3), redOnBlue),
         At(With(With(Blank(), 1, 0, "bar"), 2, 0, "bar", redOnBlue), -1, -1), "\r\nbar\r\x1bM\x1b[0mbar"},
    };
}

std::vector<Case> FallbackCases() {
    const TerminalScreen letters = With(Blank(), 1, 0, Alphabet);
    // The bottom right cell is the one place where a glyph can scroll the whole screen. The cursor
    // is wanted at the top left, so the expected strings also show the move made after it.
    const TerminalScreen lastCell = At(With(Blank(), 4, 19, "Z"), 0, 0);
    // The replay passes the wanted pens through Showable, so the case with dropped colours passes
    // there although its bytes hold no colour.
    return {
        {"absolute only", Bare, Showing(At(Blank(), 2, 3)), At(With(Blank(), 2, 10, "X"), 2, 11),
         "\x1b[3;11HX"},
        {"no repeat, no erase", Bare, Showing(At(letters, 1, 0)),
         At(With(letters, 1, 0, "xxxxxx      "), 1, 12), "xxxxxx      "},
        {"no colours dropped", Bare, Showing(Blank()), First("X", Colours(Indexed(1), Indexed(4))), "X"},
        {"last cell with a late wrap", Xterm, Showing(At(Blank(), 4, 19)), lastCell, "Z\x1b[H"},
        {"last cell with the margins off for it",
         [] {
             Capabilities c = Xterm();
             // Wrapping at once, this terminal would scroll on the last cell, but it has the
             // strings to turn the margins off, so the glyph is written between them.
             c.lateWrap = false;
             return c;
         },
         Showing(At(Blank(), 4, 19)), lastCell, "\x1b[?7lZ\x1b[?7h\x1b[H"},
        {"last cell left alone where it would scroll", Separate, Showing(At(Blank(), 4, 19)), lastCell,
         "\x1b[H"},
    };
}

// A column of numbers paged on, with text between that stays.
TerminalScreen Numbered(char digit, int rows) {
    TerminalScreen screen = BlankScreen(40, rows);
    for (int row = 0; row < rows; ++row) {
        // After this digit the cursor stands in column 2, so a line feed and a backspace reach the
        // next one below for two bytes.
        Put(screen, row, 1, std::string(1, digit));
        Put(screen, row, 4, "stays");
        // From column 2 a move right by 28 reaches this column.
        Put(screen, row, 30, std::string(1, digit));
    }
    return screen;
}

// A column of numbers paged on beside text that changes.
TerminalScreen ErasedColumn(char digit, std::string_view text, int rows) {
    TerminalScreen screen = BlankScreen(40, rows);
    for (int row = 0; row < screen.height; ++row) {
        Put(screen, row, 1, std::string(1, digit));
        // Twenty characters from column 10 on. The new text has nineteen blanks before its Z, long
        // enough for an erase to pay, and the Z lands in column 29.
        Put(screen, row, 10, text);
    }
    return screen;
}

std::vector<Case> OrderCases() {
    const Pen border = Colours(Indexed(7), Indexed(4));
    const Pen text = Colours(Indexed(11), Indexed(4));
    // Adds a row above and below and a border in columns 0 and 19, so rows[i] ends up in screen
    // row i + 1.
    const auto framed = [&](const std::vector<std::string>& rows) {
        // The filling blanks have the text's blue background. The scroll case relies on it: the
        // row scrolled in is cleared with the text pen in force and needs no spaces written.
        TerminalScreen screen = BlankScreen(20, static_cast<int>(rows.size()) + 2, MakeCell(" ", text));
        for (int row = 0; row < screen.height; ++row) {
            Put(screen, row, 0, "|", border);
            Put(screen, row, 19, "|", border);
        }
        for (std::size_t i = 0; i < rows.size(); ++i) Put(screen, static_cast<int>(i) + 1, 2, rows[i], text);
        return screen;
    };
    // In the first case the writer goes down one column and up the next, so a digit after the
    // first costs a few bytes and no address. At the end a carriage return and the blank of column
    // 0 written again bring the cursor to column 1 for two bytes, where the address 1;2 would take
    // six. In the case with the kept region, giving it back homes the cursor, so an address has to
    // follow even though the cursor already stood in the right cell.
    return {
        {"numbers standing in columns, down one and up the next", Xterm, Showing(At(Numbered('1', 4), 0, 1)),
         At(Numbered('2', 4), 0, 1), "2\n\b2\n\b2\n\b2\x1b[28C2\x1bM\b2\x1bM\b2\x1bM\b2\r "},
        // An erase leaves the cursor at the start of the blanks: the glyph after them needs a move.
        {"erases up a column, then the glyphs after them down it", Separate,
         Showing(At(ErasedColumn('1', "abcdefghijklmnopqrst", 4), 0, 1)),
         At(ErasedColumn('2', "                   Z", 4), 0, 1),
         "2\n\b2\n\b2\n\b2\x1b[8C\x1b[19X\x1bM\x1b[19X\x1bM\x1b[19X\x1bM\x1b[19X\x1b[19CZ\n\bZ\n\bZ\n\bZ\x1b["
         "1;2H"},
        {"a glyph after an erase in a row", Separate,
         Showing(At(ErasedColumn('1', "abcdefghijklmnopqrst", 1), 0, 1)),
         At(ErasedColumn('2', "                   Z", 1), 0, 1), "2\x1b[8C\x1b[19X\x1b[19CZ\r "},
        {"a kept region given back where its margins bar the moves", Xterm,
         InRegion(Showing(At(Numbered('1', 8), 0, 1)), 1, 2), At(Numbered('2', 8), 0, 1),
         "\x1b[r\x1b[1;2H2\n\b2\n\b2\n\b2\n\b2\n\b2\n\b2\n\b2\x1b[1;"
         "31H2\n\b2\n\b2\n\b2\n\b2\n\b2\n\b2\n\b2\x1b[1;2H"},
        // The border and the text of the row scrolled in: each pen set once, the one in use first.
        {"a row scrolled in written pen by pen", Xterm,
         Showing(At(framed({"Fairhaven Ridge", "Copper Bay Node", "Harbour Lights", "North Meadow"}), 0, 0),
                 text),
         At(framed({"Copper Bay Node", "Harbour Lights", "North Meadow", "Old Mill Board"}), 0, 0),
         "\x1b[2;5r\x1b[5H\n\x1b[2COld Mill Board\r\x1b[37m|\x1b[18C|\x1b[H"},
    };
}

std::vector<Case> ScrollCases() {
    // Neighbouring names differ, so a scroll by one changes every row of the list and pays off
    // against writing them all.
    const std::vector<std::string> words = {"Fairhaven Ridge", "Copper Bay Node", "Harbour Lights",
                                            "North Meadow",    "Old Mill Board",  "Quiet Cove"};
    // Shows four names from `first` on, which can be 2 at most. The heading and the last row stay
    // in place, so the band that moves is rows 1 to 4, sent as margins 2;5.
    const auto listing = [&](int first) {
        std::vector<std::string> rows = {"== Systems =="};
        for (int i = 0; i < 4; ++i) rows.push_back(words[static_cast<std::size_t>(first + i)]);
        rows.push_back("-- end --");
        return Lines(20, rows);
    };
    // A scroll up needs the cursor on the bottom margin and a scroll down on the top one, so an
    // address stands between the margins and the scroll. Where the region is kept from before and
    // the cursor is already in row 4, the line feed alone does it. Only the row that comes in is
    // written.
    return {
        {"scroll up by one, the region kept", Xterm, Showing(At(listing(0), 0, 0)), At(listing(1), 0, 0),
         "\x1b[2;5r\x1b[5H\nOld Mill Board\x1b[H"},
        {"scroll down by one, the region kept", Xterm, Showing(At(listing(1), 0, 0)), At(listing(0), 0, 0),
         "\x1b[2;5r\x1b[2H\x1bMFairhaven Ridge\x1b[H"},
        {"the next scroll in the region kept", Xterm, InRegion(Showing(At(listing(0), 4, 0)), 1, 4),
         At(listing(1), 4, 0), "\nOld Mill Board\r"},
        {"the region set anew for another band", Xterm, InRegion(Showing(At(listing(0), 4, 0)), 1, 3),
         At(listing(1), 0, 0), "\x1b[2;5r\x1b[5H\nOld Mill Board\x1b[H"},
        {"the whole screen scrolled after a band", Xterm, InRegion(Showing(At(Lines(20, words), 0, 0)), 1, 3),
         At(Lines(20,
                  {"Copper Bay Node", "Harbour Lights", "North Meadow", "Old Mill Board", "Quiet Cove", "x"}),
            0, 0),
         "\x1b[r\x1b[6H\nx\x1b[H"},
        {"the region given back where the last column wraps at once",
         [] {
             Capabilities c = Xterm();
             // A glyph in the last column of the bottom margin would wrap at once and scroll the
             // band, so the region is given back before the new row is written. That homes the
             // cursor, hence the second address.
             c.lateWrap = false;
             return c;
         },
         Showing(At(listing(0), 0, 0)), At(listing(1), 0, 0),
         "\x1b[2;5r\x1b[5H\n\x1b[r\x1b[5HOld Mill Board\x1b[H"},
        {"rows rewritten without a region",
         [] {
             Capabilities c = Xterm();
             // Without a region the four rows are rewritten, but just where they differ: the first
             // stops before its last letter, since Ridge and Node both end in e in column 14. A
             // shorter name is followed by blanks over the rest of the old one.
             c.scrollRegion.clear();
             return c;
         },
         Showing(At(listing(0), 0, 0)), At(listing(1), 0, 0),
         "\nCopper Bay Nod\r\nHarbour Lights \r\nNorth Meadow  \r\nOld Mill Board\x1b[H"},
    };
}

// googletest finds this by argument lookup and prints the case's name in its messages instead of
// the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class OutputWriterTable : public testing::TestWithParam<Case> {};

// The bytes replayed on a model of the terminal that shows c.before must show c.next.
void ExpectReplayShows(const Case& c, const std::string& bytes);

TEST_P(OutputWriterTable, WritesExactly) {
    const Case& c = GetParam();
    // A copy, since WriteFrame changes the state and the replay still needs the one in `c.before`.
    WriterState state = c.before;
    std::string out;
    WriteFrame(state, c.next, c.capabilities(), out);
    // Both sides are printed with their control bytes escaped, so a failure can be read and does
    // not act on the terminal of whoever runs the test.
    EXPECT_EQ(testing::PrintToString(out), testing::PrintToString(c.expected));
    // Guards the table itself: an expected string that does not lead to the wanted screen fails
    // here even if the writer produces it.
    ExpectReplayShows(c, out);
}

std::string CaseName(const testing::TestParamInfo<Case>& info) {
    std::string name;
    // googletest allows no spaces or punctuation in the name of a test, so "CR and LF" becomes
    // CR_and_LF. The cast is needed because isalnum is undefined for negative values.
    for (const char* p = info.param.name; *p != '\0'; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Moves, OutputWriterTable, testing::ValuesIn(MoveAndRunCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Pens, OutputWriterTable, testing::ValuesIn(PenCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Fallbacks, OutputWriterTable, testing::ValuesIn(FallbackCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Scrolls, OutputWriterTable, testing::ValuesIn(ScrollCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Orders, OutputWriterTable, testing::ValuesIn(OrderCases()), CaseName);

TEST(OutputWriter, KeepsThePenAcrossFramesAndNeverResetsAtTheEnd) {
    const Capabilities caps = Xterm();
    const Pen yellowOnBlue = Colours(Indexed(11), Indexed(4));
    WriterState state = Showing(Blank());
    std::string first;
    WriteFrame(state, At(With(Blank(), 0, 0, "AB", yellowOnBlue), 0, 2), caps, first);
    // The frame ends with the pen still set, and the state remembers it.
    EXPECT_EQ(first, "\x1b[93;44mAB");
    std::string second;
    // A frame is a whole screen, not a change: the writer has to find by itself that only the C is
    // new.
    WriteFrame(state, At(With(With(Blank(), 0, 0, "AB", yellowOnBlue), 0, 2, "C", yellowOnBlue), 0, 3), caps,
               second);
    // No pen and no move: the first frame left both right for this glyph.
    EXPECT_EQ(second, "C");
    std::string unchanged;
    WriteFrame(state, At(With(With(Blank(), 0, 0, "AB", yellowOnBlue), 0, 2, "C", yellowOnBlue), 0, 3), caps,
               unchanged);
    EXPECT_EQ(unchanged, "");
}

// What follows the program on the terminal must scroll the whole screen again.
TEST(OutputWriter, ReleasingGivesTheWholeScreenBackOnlyWhereARegionWasKept) {
    for (const auto& [form, capabilities, region, expected] :
         std::vector<std::tuple<const char*, Capabilities, int, std::string>>{
             {"ANSI", Xterm(), 3, "\x1b[r"},
             {"terminfo's own",
              [] {
                  Capabilities c = Xterm();
                  // The extra semicolon makes this differ from the ANSI form, so the short
                  // sequence without parameters is not used. The margins of the whole screen go
                  // through the terminal's own string, 1;5 for the five rows of Blank.
                  c.scrollRegion = "\x1b[%i%p1%d;%p2%d;r";
                  return c;
              }(),
              3, "\x1b[1;5;r"},
             {"none kept", Xterm(), -1, ""},
         }) {
        // A bottom of -1 means that no region is kept, as in ExpectReplayShows.
        WriterState state = InRegion(Showing(Blank()), region < 0 ? 0 : 1, region);
        std::string out;
        ReleaseTerminal(state, capabilities, out);
        EXPECT_EQ(testing::PrintToString(out), testing::PrintToString(expected)) << form;
        // Releasing also drops what the writer believed to be on the screen, so that a later frame
        // would start from nothing.
        EXPECT_EQ(state.shown.width, 0) << form;
    }
}

TEST(OutputWriter, ForgettingStartsWithAResetAndAClear) {
    WriterState state = Showing(With(Blank(), 0, 0, "old"));
    ForgetTerminal(state);
    std::string out;
    WriteFrame(state, At(With(Blank(), 0, 0, "new"), 0, 3), Xterm(), out);
    // The character set is not known either: the first glyph says which.
    EXPECT_EQ(out, "\x1b[r\x1b[0m\x1b[H\x1b[2J\x1b(Bnew");
}

TEST(OutputWriter, AnsiBbsSpeaksCodePageBytesAndEightColours) {
    // Bright white is colour 7 with bold here, sent as 1;37, not as the bright code 97.
    Pen brightWhiteOnBlue = Colours(Indexed(7), Indexed(4));
    brightWhiteOnBlue.bold = true;
    Pen blinking = brightWhiteOnBlue;
    blinking.blink = true;
    TerminalScreen next = BlankScreen(10, 3);
    // A single code page byte, which would not be a whole character in UTF-8.
    next.at(1, 0) = MakeCell("\xc4", brightWhiteOnBlue);
    next.at(1, 1) = MakeCell("\xc4", brightWhiteOnBlue);
    next.at(1, 2) = MakeCell("!", blinking);
    next.at(2, 0) = MakeCell("x", {});
    next = At(next, 2, 1);
    // A fresh state knows nothing of the terminal, so the frame opens with a reset and a clear.
    WriterState state;
    std::string out;
    WriteFrame(state, next, AnsiBbsCapabilities(), out);
    // Blinking is added to a pen that stays otherwise the same, so 5 alone is sent. Going back to
    // the default pen for the x takes a reset, which ends bold, blink and both colours together.
    EXPECT_EQ(testing::PrintToString(out),
              testing::PrintToString(std::string("\x1b[0m\x1b[H\x1b[2J\r\n\x1b[1;37;44m\xc4\xc4\x1b[5m!"
                                                 "\r\n\x1b[0mx")));
}

TEST(OutputWriter, LineDrawingBytesComeFromTheTerminalsTable) {
    Capabilities caps = Xterm();
    // Two pairs: q is sent as R and x as a bar. The l asked for below is not in the table and
    // gives 0.
    caps.lineDrawing = "qRx|";
    EXPECT_EQ(LineDrawingByte(caps, 'q'), 'R');
    EXPECT_EQ(LineDrawingByte(caps, 'x'), '|');
    EXPECT_EQ(LineDrawingByte(caps, 'l'), 0);
}

// terminfo's own entries, read through setupterm without a terminal.
Capabilities FromDatabase(const char* type) {
    int status = 0;
    // With a place for the status, setupterm returns an error for an unknown type; with a null
    // pointer it would end the program. The empty Capabilities returned then are recognised by
    // callers from the missing cursorAddress.
    if (setupterm(type, STDOUT_FILENO, &status) != OK) return {};
    Capabilities caps = CapabilitiesFromTerminfo();
    // Only after the capabilities are read, since they come from the current terminal, which this
    // frees. Without it each type asked for would leave its entry behind.
    del_curterm(cur_term);
    return caps;
}

TEST(OutputWriter, ReadsTerminfo) {
    const Capabilities xterm = FromDatabase("xterm-256color");
    // A machine without the entry skips this test rather than failing it; the tables above run
    // there all the same.
    if (xterm.cursorAddress.empty()) GTEST_SKIP() << "no terminfo database";
    EXPECT_TRUE(xterm.ansiSgr);
    EXPECT_TRUE(xterm.sgrOffCodes);
    EXPECT_TRUE(xterm.backgroundErase && xterm.autoMargins && xterm.lateWrap);
    EXPECT_EQ(xterm.colours, 256);
    EXPECT_FALSE(xterm.repeat.empty());
    const Capabilities vt100 = FromDatabase("vt100");
    EXPECT_EQ(vt100.cursorAddress, "\x1b[%i%p1%d;%p2%dH");  // the padding gone
    EXPECT_TRUE(vt100.ansiSgr);                             // its reset also gives back the character set
    EXPECT_FALSE(vt100.sgrOffCodes);
    EXPECT_EQ(vt100.colours, 0);
    const Capabilities ansi = FromDatabase("ansi");
    EXPECT_FALSE(ansi.ansiSgr);  // its reset is more than a reset
    EXPECT_TRUE(FromDatabase("tmux-256color").ansiSgr);
}

std::string Describe(const TerminalColour& colour) {
    if (colour.kind == ColourKind::Default) return "default";
    // RGB values are printed in decimal too: 0xAA5500 reads as rgb 11162880.
    return (colour.kind == ColourKind::Rgb ? "rgb " : "") + std::to_string(colour.value);
}

std::string Describe(const TerminalCell& cell) {
    // Lists everything that can make two cells differ, so that a failed comparison tells which
    // attribute was wrong.
    const Pen& pen = cell.pen;
    return testing::PrintToString(std::string(cell.glyph.data(), cell.length)) +
           (cell.alternate ? " alternate" : "") + " on " + Describe(pen.foreground) + "/" +
           Describe(pen.background) + (pen.bold ? " bold" : "") + (pen.dim ? " dim" : "") +
           (pen.underline ? " underline" : "") + (pen.blink ? " blink" : "") +
           (pen.reverse ? " reverse" : "");
}

// The door's terminal once the client has said what it is.
Capabilities BbsClient(ClientKind kind) {
    // The plain ANSI-BBS set comes first and the client's own abilities are added on top.
    Capabilities caps = AnsiBbsCapabilities();
    AddClientCapabilities(caps, kind);
    return caps;
}

// `utf8` has to agree between the cells made and the model that reads them: it picks the glyph
// table in CellMaker and the way Model::Feed splits bytes.
struct Terminal {
    const char* name;
    Capabilities caps;
    bool utf8;
};

// Read from the database once: the seeded runs each go over every terminal.
const std::vector<Terminal>& AllTerminals() {
    static const std::vector<Terminal> terminals = [] {
        std::vector<Terminal> all = {
            {"xterm by hand", Xterm(), true},
            {"bare", Bare(), true},
            {"separate strings", Separate(), true},
            {"ANSI-BBS", AnsiBbsCapabilities(), false},
            {"ANSI-BBS, a VT client", BbsClient(ClientKind::Vt), false},
            {"ANSI-BBS, SyncTERM", BbsClient(ClientKind::CTerm), false},
        };
        for (const char* type : {"xterm-256color", "vt100", "linux", "screen", "tmux-256color", "ansi"}) {
            const Capabilities caps = FromDatabase(type);
            // Types that the database lacks are left out without a failure, so the number of
            // terminals covered depends on the machine.
            if (!caps.cursorAddress.empty()) all.push_back({type, caps, true});
        }
        return all;
    }();
    return terminals;
}

// Random cells made only of what the terminal can show, from a few choices so that runs and repeats occur.
struct CellMaker {
    // Both are references: the terminal and the generator have to outlive the maker, and each pick
    // moves the shared generator on.
    const Terminal& terminal;
    std::mt19937& random;

    // Gives 0 to count - 1, so `count` has to be at least 1.
    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }

    TerminalColour Colour() {
        const int colours = terminal.caps.colours;
        if (colours == 0 || Pick(3) == 0) return {};
        if (terminal.caps.ansiSgr && colours >= 256 && Pick(4) == 0)
            return {ColourKind::Rgb, 0x102030u * static_cast<uint32_t>(Pick(5))};
        // Up to index 19, which on a terminal of 256 colours meets the plain, the bright and the
        // indexed form; with 8 colours it stops at 7.
        return Indexed(static_cast<uint32_t>(Pick(std::min(colours, 20))));
    }

    Pen MakePen() {
        Pen pen;
        if (Pick(2) == 0) return pen;
        pen.foreground = Colour();
        pen.background = Colour();
        const Capabilities& c = terminal.caps;
        // An attribute is used only where the terminal has a string for it. The random sessions
        // compare with the screen as made, without Showable, so a cell that the terminal cannot
        // show would fail.
        pen.bold = !c.bold.empty() && Pick(3) == 0;
        pen.dim = !c.dim.empty() && Pick(5) == 0;
        pen.underline = !c.underline.empty() && Pick(6) == 0;
        pen.blink = !c.blink.empty() && Pick(6) == 0;
        pen.reverse = !c.reverse.empty() && Pick(6) == 0;
        return pen;
    }

    TerminalCell Make() {
        // Three blanks in seven, since erases, skipped cells and pens left alone all hang on
        // blanks.
        static const char* const Utf8Glyphs[] = {" ", " ", " ", "a", "b", "\xe2\x94\x80", "\xc3\xa9"};
        static const char* const BbsGlyphs[] = {" ", " ", " ", "a", "b", "\xc4", "\xb3"};
        const Pen pen = MakePen();
        // Just two line-drawing glyphs, and only where the terminal can switch to that set.
        if (!terminal.caps.alternateOn.empty() && Pick(8) == 0)
            return MakeCell(Pick(2) ? "q" : "x", pen, true);
        return MakeCell(terminal.utf8 ? Utf8Glyphs[Pick(7)] : BbsGlyphs[Pick(7)], pen);
    }
};

TerminalScreen RandomScreen(CellMaker& maker, int width, int height) {
    TerminalScreen screen = BlankScreen(width, height);
    // Two cells in three stay at the default, which leaves gaps for the writer to move over.
    for (TerminalCell& cell : screen.cells) cell = maker.Pick(3) == 0 ? maker.Make() : TerminalCell{};
    return screen;
}

// The next frame: a few cells, a run, a scroll of a band, or everything new.
TerminalScreen Change(CellMaker& maker, TerminalScreen screen) {
    const int kind = maker.Pick(5);
    const int width = screen.width;
    const int height = screen.height;
    if (kind == 0) return RandomScreen(maker, width, height);
    if (kind == 1 || kind == 2) {
        const int top = maker.Pick(height);
        // The band runs from `top` to `bottom` with both included and may be a single row.
        const int bottom = top + maker.Pick(height - top);
        // The rows are taken from this copy, because the loop overwrites `screen` as it goes and a
        // move down would otherwise copy row `top` all the way.
        const TerminalScreen before = screen;
        for (int r = top; r <= bottom; ++r) {
            const int source = kind == 1 ? r + 1 : r - 1;
            for (int c = 0; c < width; ++c) {
                // A row whose source lies outside the band is the one scrolled in and gets new
                // cells.
                screen.at(r, c) = source >= top && source <= bottom ? before.at(source, c) : maker.Make();
            }
        }
    }
    if (kind == 3) {
        const TerminalCell cell = maker.Make();
        const int r = maker.Pick(height);
        const int from = maker.Pick(width);
        for (int c = from; c < from + maker.Pick(width - from + 1); ++c) screen.at(r, c) = cell;
    }
    // Up to five single cells on top, also after a scroll or a run, so that the writer meets a
    // band that does not match its old place exactly.
    for (int changes = maker.Pick(6); changes > 0; --changes)
        screen.at(maker.Pick(height), maker.Pick(width)) = maker.Make();
    screen.cursorRow = maker.Pick(height);
    screen.cursorColumn = maker.Pick(width);
    return screen;
}

// The bottom right cell is left alone where writing it would scroll the screen and the margins stay on.
bool LastCellUnwritable(const Capabilities& caps) {
    // All three have to hold. A late wrap leaves the cursor standing in the cell, and a string for
    // turning the margins off lets the writer avoid the wrap.
    return caps.autoMargins && !caps.lateWrap && caps.autoMarginsOff.empty();
}

void ExpectShows(Model& model, const TerminalScreen& expected, const Terminal& terminal,
                 const std::string& bytes) {
    // Checked first: after a sequence the model refused, the cells would show the consequences and
    // not the cause. An ASSERT leaves just this function, so a caller with more to do has to check
    // for the failure itself.
    ASSERT_EQ(model.fault, "") << terminal.name << " after " << testing::PrintToString(bytes);
    for (int r = 0; r < expected.height; ++r) {
        for (int c = 0; c < expected.width; ++c) {
            const bool lastCell = r == expected.height - 1 && c == expected.width - 1;
            // Cells are compared as seen, so a blank may differ in its foreground or bold.
            // Descriptions are built only for a pair that differs.
            if ((lastCell && LastCellUnwritable(terminal.caps)) ||
                Seen(model.at(r, c)) == Seen(expected.at(r, c)))
                continue;
            ASSERT_EQ(Describe(Seen(model.at(r, c))), Describe(Seen(expected.at(r, c))))
                << terminal.name << " row " << r << " column " << c << " after "
                << testing::PrintToString(bytes);
        }
    }
    // A cursor outside the screen is left wherever it falls.
    if (expected.cursorRow < 0 || expected.cursorColumn < 0) return;
    ASSERT_EQ(model.row, expected.cursorRow) << terminal.name << testing::PrintToString(bytes);
    ASSERT_EQ(model.column, expected.cursorColumn) << terminal.name << testing::PrintToString(bytes);
    // With a wrap pending the cursor seems to be in the right place, but the next glyph would go
    // to the following row.
    ASSERT_FALSE(model.pendingWrap) << terminal.name;
}

void ExpectReplayShows(const Case& c, const std::string& bytes) {
    const Terminal terminal{c.name, c.capabilities(), true};
    const WriterState& before = c.before;
    Model model(before.shown, terminal.caps, terminal.utf8);
    // Model starts at the top left with a default pen and no region, so what the case says of the
    // terminal has to be put in before the bytes are fed.
    model.pen = before.pen;
    model.row = before.row;
    model.column = before.column;
    model.top = before.regionTop;
    // A negative bottom in the state stands for no region, which for the model is the last row.
    model.bottom = before.regionBottom < 0 ? before.shown.height - 1 : before.regionBottom;
    model.Feed(bytes);
    // What the terminal cannot show is dropped.
    TerminalScreen showable = c.next;
    for (TerminalCell& cell : showable.cells) cell.pen = Showable(terminal.caps, cell.pen);
    ExpectShows(model, showable, terminal, bytes);
}

// Random sessions of six frames on every terminal from `seed`, `trials` on each; with `wholeScreens`
// every 25th is 80 x 25, the rest are small so that edges and margins come up often.
void ExpectEveryScreenShown(uint32_t seed, int trials, bool wholeScreens) {
    // One generator runs through all terminals in turn, so a terminal added or missing changes the
    // sessions of those after it under the same seed.
    std::mt19937 random(seed);
    for (const Terminal& terminal : AllTerminals()) {
        CellMaker maker{terminal, random};
        for (int trial = 0; trial < trials; ++trial) {
            // Trials 0, 25, 50 and 75 of a hundred.
            const bool whole = wholeScreens && trial % 25 == 0;
            // Small screens are 2 to 15 columns wide and 2 to 8 rows high.
            const int width = whole ? 80 : 2 + maker.Pick(14);
            const int height = whole ? 25 : 2 + maker.Pick(7);
            // Whatever the terminal showed before the program started.
            Model model(BlankScreen(width, height, MakeCell("?", {})), terminal.caps, terminal.utf8);
            // Kept over the six frames, as is the model: from the second frame on the writer sends
            // changes against what it remembers.
            WriterState state;
            TerminalScreen screen = RandomScreen(maker, width, height);
            for (int frame = 0; frame < 6; ++frame) {
                std::string bytes;
                WriteFrame(state, screen, terminal.caps, bytes);
                model.Feed(bytes);
                ExpectShows(model, screen, terminal, bytes);
                // A failure in ExpectShows does not end this function; without the check the later
                // frames would report the same fault again.
                if (testing::Test::HasFatalFailure()) return;
                screen = Change(maker, screen);
            }
            std::string released;
            // A session may end with a region kept; after the release the model has to have the
            // whole screen as its region again.
            ReleaseTerminal(state, terminal.caps, released);
            model.Feed(released);
            ASSERT_EQ(model.fault, "") << terminal.name;
            ASSERT_EQ(model.top, 0) << terminal.name;
            ASSERT_EQ(model.bottom, height - 1) << terminal.name;
        }
    }
}

TEST(OutputWriter, TurnsEveryScreenIntoTheNextOnEveryTerminal) {
    ExpectEveryScreenShown(1234, 100, true);
}

// One seed meets few of the faults that only some orders of writing reach (a write after an erase of
// characters, as if the erase had moved the cursor on, went unseen on seed 1234 alone): many seeds of
// small screens, each a test of its own so that they run side by side.
class OutputWriterSeeds : public testing::TestWithParam<uint32_t> {};

TEST_P(OutputWriterSeeds, TurnsEveryScreenIntoTheNext) {
    // Ten small sessions on each terminal, so that one seed stays quick.
    ExpectEveryScreenShown(GetParam(), 10, false);
}

// The end of the range is left out: seeds 1 to 64.
INSTANTIATE_TEST_SUITE_P(Random, OutputWriterSeeds, testing::Range(1u, 65u));

}  // namespace
}  // namespace quorvix
