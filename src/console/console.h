// The console: the 80 x 25 screen buffer with its window, cursor and text attribute, the keyboard and
// the speaker. It never talks to a terminal itself; a front end (frontend.h) shows the buffer and
// delivers the keys.
#pragma once

#include <array>
#include <csignal>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/frontend.h"
#include "console/letters.h"

namespace quorvix {

inline constexpr int ScreenColumns = 80;
inline constexpr int ScreenRows = 25;
inline constexpr int RowBytes = ScreenColumns * 2;
inline constexpr int ScreenBytes = RowBytes * ScreenRows;

struct Cell {
    uint8_t character;
    uint8_t attribute;
};

// Row by row, each cell its character byte followed by its attribute byte.
using ScreenBuffer = std::array<uint8_t, ScreenBytes>;

constexpr int CellOffset(int column, int row) {
    return RowBytes * (row - 1) + 2 * (column - 1);
}

struct CursorShape {
    uint8_t start;
    uint8_t end;
    bool hidden() const { return (start & 0x20) != 0; }
    friend bool operator==(CursorShape, CursorShape) = default;
};
inline constexpr CursorShape CursorHidden{0x20, 0};
inline constexpr CursorShape CursorNormal{6, 7};
inline constexpr CursorShape CursorBlock{0, 7};

struct Window {
    uint8_t x1, y1, x2, y2;
    friend bool operator==(Window, Window) = default;
};
inline constexpr Window FullScreen{1, 1, 80, 25};

// Codes of the extended keys, as the second value of GetKey after a 0.
enum ScanCode : uint8_t {
    ScanCtrlSpace = 3,  // Ctrl-2 on the PC
    ScanAltBackspace = 14,
    ScanShiftTab = 15,
    ScanAltQ = 16,  // Alt with the letters of the top row run on from here, Q W E R T Y U I O P [ ]
    ScanAltEnter = 28,
    ScanAltA = 30,          // the middle row: A S D F G H J K L ; ' `
    ScanAltBackslash = 43,  // the bottom row: \ Z X C V B N M , . /
    ScanF1 = 59,            // F1-F10 run on from here, as Shift, Ctrl and Alt with them do
    ScanF2 = 60,
    ScanF3 = 61,
    ScanF4 = 62,
    ScanF7 = 65,
    ScanF10 = 68,
    ScanHome = 71,
    ScanUp = 72,
    ScanPgUp = 73,
    ScanLeft = 75,
    ScanCentre = 76,  // the keypad's 5
    ScanRight = 77,
    ScanEnd = 79,
    ScanDown = 80,
    ScanPgDn = 81,
    ScanIns = 82,
    ScanDel = 83,
    ScanShiftF1 = 84,
    ScanShiftF3 = 86,
    ScanCtrlF1 = 94,
    ScanAltF1 = 104,
    ScanCtrlLeft = 115,
    ScanCtrlRight = 116,
    ScanCtrlEnd = 117,
    ScanCtrlPgDn = 118,
    ScanCtrlHome = 119,
    ScanAlt1 = 120,  // Alt with 1-9 run on from here
    ScanAlt0 = 129,
    ScanAltMinus = 130,
    ScanAltEquals = 131,
    ScanCtrlPgUp = 132,
    ScanF11 = 133,
    ScanF12 = 134,
    ScanShiftF11 = 135,
    ScanShiftF12 = 136,
    ScanCtrlF11 = 137,
    ScanCtrlF12 = 138,
    ScanAltF11 = 139,
    ScanAltF12 = 140,
    ScanCtrlUp = 141,
    ScanCtrlCentre = 143,
    ScanCtrlDown = 145,
    ScanCtrlIns = 146,
    ScanCtrlDel = 147,
    ScanAltHome = 151,
    ScanAltUp = 152,
    ScanAltPgUp = 153,
    ScanAltLeft = 155,
    ScanAltRight = 157,
    ScanAltEnd = 159,
    ScanAltDown = 160,
    ScanAltPgDn = 161,
    ScanAltIns = 162,
    ScanAltDel = 163,
    ScanAltTab = 165,
    // Mouse and paste input, which no PC key produces: the front end delivers them as extended keys
    // with these codes after noting the click's cell (NoteMouse) or the pasted text (NotePaste).
    ScanMouseClick = 0xF0,
    ScanWheelUp = 0xF1,
    ScanWheelDown = 0xF2,
    ScanPaste = 0xF3,
};

// True for the codes of mouse and paste input above.
constexpr bool IsMouseOrPasteScan(uint8_t scanCode) {
    return scanCode >= ScanMouseClick && scanCode <= ScanPaste;
}

// Codes of the ordinary keys that the screens act on, as GetKey returns them.
enum CharCode : uint8_t {
    CharBackspace = 8,
    CharTab = 9,
    CharEnter = 13,
    CharEscape = 27,
};

struct Console {
    ScreenBuffer screen{};
    Window window = FullScreen;
    uint8_t cursorX = 1;  // screen column of the cursor, 1-80
    uint8_t cursorY = 1;  // screen row of the cursor, 1-25
    CursorShape cursorShape = CursorNormal;
    uint8_t textAttribute = 0x07;
    bool monochromeScreen = false;
    bool snowCheck = true;
    bool directOutput = true;
    uint8_t pendingScan = 0;
    // The cell of the last click, in screen coordinates (1-80, 1-25); may lie off the screen.
    int mouseColumn = 0;
    int mouseRow = 0;
    bool lastKeyClick = false;  // the last key GetKey gave was a click
    // The last pasted text, in code page 437.
    std::string pastedText;
    // Where the display leaves its cursor while the cursor is hidden, so that a screen reader speaks
    // what is selected: a screen cell, or 0 and 0 for none. Every drawn image clears it.
    uint8_t readerColumn = 0;
    uint8_t readerRow = 0;
    FrontEnd frontEnd{};
};

// The one console of the run.
extern Console console;

// Set at once by the break key (a signal handler may set it); tested by GetKey and text output.
extern volatile std::sig_atomic_t BreakFlag;

// Start-up: installs the front end, clears all state, sets the window to the whole screen and asks the
// front end whether the screen is monochrome.
void InitConsole(const FrontEnd& frontEnd);

bool SetWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);
Window GetWindow();
void RestoreWindow(Window window);
void ClearWindow();
void MoveCursor(uint8_t column, uint8_t row);
uint8_t CursorColumn();
uint8_t CursorRow();
void SetCursorShape(CursorShape shape);

void PutChar(uint8_t character);
void PutText(std::string_view text);
void PutNumber(int32_t number);
void NewLine();

void SetForeground(uint8_t colour);
void SetBackground(uint8_t colour);

void PaintAttribute(uint8_t row, uint8_t column, uint16_t count, uint8_t attribute);
// Copies count bytes of the screen buffer from offset into out (which holds at least count bytes).
void SaveScreenBytes(uint16_t offset, uint16_t count, uint8_t* out);
void RestoreScreenBytes(uint16_t offset, const uint8_t* bytes, uint16_t count);

// For work that runs long without a key wait (loading a file): the break key and the ending signals
// take effect here as they would at the next key wait.
void CheckInterruptions();

// An ordinary key gives its character code; an extended key gives 0, and the next call its scan code.
uint8_t GetKey();
// The scan code that the next GetKey gives at once, after the 0 of an extended key; 0 when none waits.
uint8_t PeekScan();

// Called by a front end just before it delivers ScanMouseClick or a wheel code, with the cell in
// screen coordinates, and before ScanPaste with the text in code page 437.
void NoteMouse(int column, int row);
void NotePaste(std::string_view cp437);
// True when the last click fell on row, columns column to column + width - 1 (screen coordinates).
bool ClickedWithin(uint8_t column, uint8_t row, uint8_t width);
// True when the last key GetKey gave was a click, so that the place it led to can act on it too.
bool LastKeyWasClick();

// Leaves the hidden cursor on this screen cell for screen readers (see readerColumn).
void SetReaderCursor(uint8_t column, uint8_t row);
void ClearReaderCursor();

void StartTone(uint16_t frequency);
void StopTone();
void Pause(uint16_t milliseconds);
// The error beep of the I/O dialog: 100 Hz for 250 ms.
void ErrorBeep();

// Ends the run: the front end gives the terminal back and shows the last words, then the process ends
// with the code. Tests replace the hook so that a run ends without ending the test program.
using ProgramEndHook = void (*)(int exitCode, std::string_view lastWords);
extern ProgramEndHook programEndHook;
[[noreturn]] void EndProgram(int exitCode, std::string_view lastWords);

}  // namespace quorvix
