/*
 * Draws text into an 80 x 25 buffer of character and attribute bytes and turns the front end's key
 * events into key codes. Output runs from PutText through PutChar to StoreCharacter or LineFeed,
 * which scrolls the window once the cursor is on its last row; GetKey and Pause then hand the
 * buffer to the front end through Show. The functions share the global console, whose cursor is
 * kept in screen coordinates, while MoveCursor, CursorColumn and CursorRow count within the
 * window. InitConsole comes first, since it resets that state. PutChar, GetKey and
 * CheckInterruptions also test BreakFlag, and a set flag ends the run through programEndHook.
 */
#include "console/console.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace quorvix {

Console console;
volatile std::sig_atomic_t BreakFlag = 0;

namespace {

void DefaultProgramEnd(int exitCode, std::string_view lastWords) {
    if (console.frontEnd.shutdown != nullptr) console.frontEnd.shutdown(lastWords);
    std::exit(exitCode);
}

void Show() {
    if (console.frontEnd.show != nullptr) console.frontEnd.show(console);
}

uint8_t* CellAtCursor() {
    return &console.screen[CellOffset(console.cursorX, console.cursorY)];
}

void FillRow(uint8_t row, uint8_t x1, uint8_t x2) {
    for (uint8_t column = x1; column <= x2; ++column) {
        uint8_t* cell = &console.screen[CellOffset(column, row)];
        cell[0] = ' ';
        cell[1] = console.textAttribute;
    }
}

void ScrollWindow() {
    const Window& w = console.window;
    // Two bytes a cell: a window from column 11 to 20 moves 2 * 10 = 20 bytes a row, so text
    // beside the window stays put.
    const std::size_t rowBytes = 2u * (w.x2 - w.x1 + 1);
    // Going from the top down reads each row before it is overwritten in its turn. A window of one
    // row skips the loop and is simply blanked.
    for (uint8_t row = w.y1; row < w.y2; ++row) {
        std::memmove(&console.screen[CellOffset(w.x1, row)], &console.screen[CellOffset(w.x1, row + 1)],
                     rowBytes);
    }
    FillRow(w.y2, w.x1, w.x2);
}

void LineFeed() {
    if (console.cursorY < console.window.y2) {
        ++console.cursorY;
    } else {
        ScrollWindow();
    }
}

// The break key ends the run at the next key read or text output: keys typed so far are thrown away
// and "^C" with a line end is written where the cursor stands.
void HandleBreak() {
    if (BreakFlag == 0) return;
    // Cleared before any output, because PutText comes back here through PutChar and would recurse
    // without end on a set flag.
    BreakFlag = 0;
    if (console.frontEnd.flushKeys != nullptr) console.frontEnd.flushKeys();
    PutText("^C");
    NewLine();
    EndProgram(255, "^C");
}

void StoreCharacter(uint8_t character) {
    // Retrace waits only matter on adapters that show snow; the buffer is written directly either way.
    uint8_t* cell = CellAtCursor();
    cell[0] = character;
    cell[1] = console.textAttribute;
    if (console.cursorX < console.window.x2) {
        ++console.cursorX;
        return;
    }
    // The wrap happens as soon as the last column is filled, not at the next character, so writing
    // the window's bottom right cell scrolls it at once.
    console.cursorX = console.window.x1;
    LineFeed();
}

}  // namespace

ProgramEndHook programEndHook = DefaultProgramEnd;

void EndProgram(int exitCode, std::string_view lastWords) {
    programEndHook(exitCode, lastWords);
    std::abort();  // a hook that returns would leave the program in no defined state
}

void InitConsole(const FrontEnd& frontEnd) {
    const FrontEnd installed = frontEnd;  // the caller may pass the console's own front end
    console = Console{};
    // The reset above also cleared the hooks, so they go back in from the copy.
    console.frontEnd = installed;
    console.monochromeScreen = installed.isMonochrome != nullptr && installed.isMonochrome();
    BreakFlag = 0;
}

void CheckInterruptions() {
    HandleBreak();
    if (console.frontEnd.pollSignals != nullptr) console.frontEnd.pollSignals();
}

// A refused window leaves the old one and the cursor untouched; an accepted one puts the cursor in
// its top left corner.
bool SetWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
    if (x1 > x2 || y1 > y2 || x1 < 1 || y1 < 1 || x2 > ScreenColumns || y2 > ScreenRows) return false;
    console.window = Window{x1, y1, x2, y2};
    console.cursorX = x1;
    console.cursorY = y1;
    return true;
}

Window GetWindow() {
    return console.window;
}

// Takes the window unchecked and leaves the cursor on its screen cell, so pass a value from
// GetWindow and place the cursor afterwards if it has to lie inside.
void RestoreWindow(Window window) {
    console.window = window;
}

void ClearWindow() {
    for (uint8_t row = console.window.y1; row <= console.window.y2; ++row) {
        FillRow(row, console.window.x1, console.window.x2);
    }
    console.cursorX = console.window.x1;
    console.cursorY = console.window.y1;
}

void MoveCursor(uint8_t column, uint8_t row) {
    const Window& w = console.window;
    // Column and row count from 1 inside the window, and a position outside it is ignored. In a
    // window from 11,6 to 20,10, column 3 and row 2 become screen cell 13,7.
    if (column < 1 || row < 1 || column > w.x2 - w.x1 + 1 || row > w.y2 - w.y1 + 1) return;
    console.cursorX = static_cast<uint8_t>(w.x1 + column - 1);
    console.cursorY = static_cast<uint8_t>(w.y1 + row - 1);
}

uint8_t CursorColumn() {
    return static_cast<uint8_t>(console.cursorX - console.window.x1 + 1);
}
uint8_t CursorRow() {
    return static_cast<uint8_t>(console.cursorY - console.window.y1 + 1);
}

void SetCursorShape(CursorShape shape) {
    console.cursorShape = shape;
}

void PutChar(uint8_t character) {
    HandleBreak();
    switch (character) {
        case 0x07:
            if (console.frontEnd.bell != nullptr) console.frontEnd.bell();
            break;
        case 0x08:
            // Backspace only moves the cursor: it erases nothing and stops at the window's left
            // edge.
            if (console.cursorX > console.window.x1) --console.cursorX;
            break;
        case 0x0A:
            LineFeed();
            break;
        case 0x0D:
            console.cursorX = console.window.x1;
            break;
        default:
            StoreCharacter(character);
    }
}

void PutText(std::string_view text) {
    for (char c : text) PutChar(static_cast<uint8_t>(c));
}

void PutNumber(int32_t number) {
    PutText(std::to_string(number));
}

void NewLine() {
    PutChar(0x0D);
    PutChar(0x0A);
}

void SetForeground(uint8_t colour) {
    // Colours from 16 up blink: colour 20 on attribute 0x17 keeps the background 0x10, takes 4 and
    // adds 0x80, giving 0x94.
    const uint8_t blink = colour >= 16 ? 0x80 : 0x00;
    console.textAttribute = static_cast<uint8_t>((console.textAttribute & 0x70) | (colour & 0x0F) | blink);
}

void SetBackground(uint8_t colour) {
    // The mask keeps blink and foreground, so colour 1 turns 0x07 into 0x17.
    console.textAttribute = static_cast<uint8_t>((console.textAttribute & 0x8F) | ((colour & 0x07) << 4));
}

void PaintAttribute(uint8_t row, uint8_t column, uint16_t count, uint8_t attribute) {
    if (row < 1 || column < 1) return;
    // Painting runs on into the next row after column 80 and stops at the buffer's end: from row
    // 25, column 79, a count of 5 paints just two cells.
    for (int offset = CellOffset(column, row); count > 0 && offset < ScreenBytes; offset += 2, --count) {
        console.screen[offset + 1] = attribute;
    }
}

void SaveScreenBytes(uint16_t offset, uint16_t count, uint8_t* out) {
    std::memcpy(out, &console.screen[offset], count);
}

// Neither this nor SaveScreenBytes clips, so offset plus count must not exceed ScreenBytes.
void RestoreScreenBytes(uint16_t offset, const uint8_t* bytes, uint16_t count) {
    std::memcpy(&console.screen[offset], bytes, count);
}

uint8_t GetKey() {
    // The second half of an extended key: the scan code left by the previous call is returned
    // without a wait. A click is marked here, not with the 0 that came before it.
    if (console.pendingScan != 0) {
        const uint8_t scan = console.pendingScan;
        console.pendingScan = 0;
        console.lastKeyClick = scan == ScanMouseClick;
        HandleBreak();
        return scan;
    }
    console.lastKeyClick = false;
    KeyEvent key = KeyNone;
    // KeyNone from waitKey leads to another round, which tests the break key and shows the buffer
    // again. The front end must supply waitKey, as it is called without a null test.
    while (key == KeyNone) {
        HandleBreak();
        Show();
        key = console.frontEnd.waitKey();
    }
    HandleBreak();
    if (key >= KeyExtended) {
        // For KeyExtended + 72 this call returns 0 and the next one 72, which is ScanUp.
        console.pendingScan = static_cast<uint8_t>(key - KeyExtended);
        return 0;
    }
    return static_cast<uint8_t>(key);
}

uint8_t PeekScan() {
    return console.pendingScan;
}

void NoteMouse(int column, int row) {
    console.mouseColumn = column;
    console.mouseRow = row;
}

void NotePaste(std::string_view cp437) {
    // The bytes are copied, so the front end's own buffer need not outlive the call.
    console.pastedText.assign(cp437);
}

bool ClickedWithin(uint8_t column, uint8_t row, uint8_t width) {
    return console.mouseRow == row && console.mouseColumn >= column && console.mouseColumn < column + width;
}

bool LastKeyWasClick() {
    return console.lastKeyClick;
}

void SetReaderCursor(uint8_t column, uint8_t row) {
    console.readerColumn = column;
    console.readerRow = row;
}

void ClearReaderCursor() {
    SetReaderCursor(0, 0);
}

void StartTone(uint16_t frequency) {
    // Too low a frequency is ignored, and a tone already sounding goes on unchanged.
    if (frequency <= 18) return;
    if (console.frontEnd.startTone != nullptr) console.frontEnd.startTone(frequency);
}

void StopTone() {
    if (console.frontEnd.stopTone != nullptr) console.frontEnd.stopTone();
}

void Pause(uint16_t milliseconds) {
    // Shown first, so that what was drawn before the pause is visible during it.
    Show();
    if (console.frontEnd.sleep != nullptr) console.frontEnd.sleep(milliseconds);
}

void ErrorBeep() {
    StartTone(100);
    Pause(250);
    StopTone();
}

}  // namespace quorvix
