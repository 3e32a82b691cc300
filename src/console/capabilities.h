// What a terminal can do and how it says it, as terminfo writes it: the first of the writer's three
// pieces (capabilities, pens, frames). The terminal front end reads its set from terminfo; a front end
// without a terminal description fills the struct in itself.
#pragma once

#include <string>

namespace quorvix {

// Parameters in terminfo's % language, padding removed. An empty string means the terminal lacks the
// capability, and the writer takes a plainer way.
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
    bool repeatsEveryByte = false;       // rep repeats a one-byte glyph beyond ASCII too (a code page's)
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

// From the terminal that setupterm last set up (terminfo.cpp, where the system has terminfo).
Capabilities CapabilitiesFromTerminfo();

// A string capability of that terminal without its padding; empty when the terminal lacks it.
std::string TerminfoString(const char* name);

// A capability with its parameters filled in (at most two numbers); empty for an empty capability.
std::string Expand(const std::string& capability, int first, int second = 0);

// The byte for a VT100 line-drawing name ('q' the horizontal line...), or 0 when the terminal has none.
char LineDrawingByte(const Capabilities& capabilities, char name);

}  // namespace quorvix
