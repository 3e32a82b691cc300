// A console program on the Windows front end alone, for the terminal tests to drive where the whole
// program does not run: it shows a screen of every colour and the box glyphs, names each key it reads
// (the code, the scan code of an extended key, a click's cell, a paste's text) on row 5, the keys since
// the last C on row 7, and acts on a few. Esc ends it with 0, Ctrl-C with the break key's 255; I
// toggles the block cursor, H hides the cursor, B rings the bell, S sleeps a second. Where the console
// that runs it cannot make some input (Wine's makes no mouse events), the probe puts it into its own
// console input, as the console would, for the front end to read: M a click of the left button at the
// window's cell 40,7 and its release, W a step of the wheel each way there, T "ab" typed ahead.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/terminal_frontend.h"

namespace {

using namespace quorvix;

// Straight into the buffer: text output at the last cell would scroll the screen.
void Line(uint8_t row, const std::string& text, uint8_t attribute) {
    for (int column = 1; column <= ScreenColumns; ++column) {
        const std::size_t at = static_cast<std::size_t>(column - 1);
        console.screen[CellOffset(column, row)] = at < text.size() ? static_cast<uint8_t>(text[at]) : ' ';
        console.screen[CellOffset(column, row) + 1] = attribute;
    }
}

void DrawScreen() {
    console.textAttribute = 0x1F;
    ClearWindow();
    Line(1, "\xC9\xCD\xCD Windows console probe \xCD\xCD\xBB \xB0\xB1\xB2\xDB \x82t\x82", 0x1F);
    for (int colour = 0; colour < 16; ++colour) {
        char label[8];
        std::snprintf(label, sizeof label, " %X ", colour);
        MoveCursor(static_cast<uint8_t>(1 + 4 * colour), 3);
        console.textAttribute = static_cast<uint8_t>(colour << 4 | (colour == 15 ? 0 : 15));
        PutText(label);
    }
    Line(25, "bottom right corner", 0x4E);
    console.screen[CellOffset(80, 25)] = 'Z';
    console.textAttribute = 0x1F;
}

std::string history;

void Report(const std::string& text) {
    Line(5, text, 0x1E);
    if (!history.empty()) history += ", ";
    history += text;
    Line(7, history.substr(0, ScreenColumns), 0x1B);
    MoveCursor(12, 10);
}

INPUT_RECORD Mouse(DWORD buttons, DWORD flags) {
    INPUT_RECORD record{};
    record.EventType = MOUSE_EVENT;
    record.Event.MouseEvent.dwMousePosition = {39, 6};
    record.Event.MouseEvent.dwButtonState = buttons;
    record.Event.MouseEvent.dwEventFlags = flags;
    return record;
}

INPUT_RECORD Key(bool down, WORD virtualKey, wchar_t character) {
    INPUT_RECORD record{};
    record.EventType = KEY_EVENT;
    record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
    record.Event.KeyEvent.wRepeatCount = 1;
    record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
    record.Event.KeyEvent.uChar.UnicodeChar = character;
    return record;
}

// The window's top left cell is the buffer's where the window has not scrolled, as the probe's has not.
void Inject(const std::vector<INPUT_RECORD>& records) {
    DWORD written = 0;
    WriteConsoleInputW(GetStdHandle(STD_INPUT_HANDLE), records.data(), static_cast<DWORD>(records.size()),
                       &written);
}

std::string Named(uint8_t code) {
    char words[64];
    std::snprintf(words, sizeof words, "key %d", code);
    return words;
}

std::string NamedExtended(uint8_t scan) {
    char words[96];
    if (scan == ScanMouseClick || scan == ScanWheelUp || scan == ScanWheelDown) {
        std::snprintf(words, sizeof words, "%s at %d,%d",
                      scan == ScanMouseClick ? "click"
                      : scan == ScanWheelUp  ? "wheel up"
                                             : "wheel down",
                      console.mouseColumn, console.mouseRow);
    } else if (scan == ScanPaste) {
        std::snprintf(words, sizeof words, "paste [%s]", console.pastedText.c_str());
    } else {
        std::snprintf(words, sizeof words, "extended %d", scan);
    }
    return words;
}

}  // namespace

int main() {
    FrontEnd frontEnd;
    std::string error;
    if (!StartTerminalFrontEnd(frontEnd, error)) {
        std::fprintf(stderr, "probe: %s\n", error.c_str());
        return 1;
    }
    InitConsole(frontEnd);
    DrawScreen();
    Report("ready");
    for (;;) {
        const uint8_t code = GetKey();
        if (code == 0) {
            Report(NamedExtended(GetKey()));
            continue;
        }
        switch (code) {
            case CharEscape:
                EndProgram(0, "The probe has ended.");
            case 'i':
                SetCursorShape(console.cursorShape == CursorBlock ? CursorNormal : CursorBlock);
                break;
            case 'h':
                SetCursorShape(CursorHidden);
                break;
            case 'b':
                PutChar(0x07);
                break;
            case 's':
                Report("sleeping");
                Pause(1000);
                break;
            case 'm':
                Inject({Mouse(FROM_LEFT_1ST_BUTTON_PRESSED, 0), Mouse(0, 0)});
                break;
            case 'w':
                Inject({Mouse(0x00780000, MOUSE_WHEELED), Mouse(0xFF880000, MOUSE_WHEELED)});
                break;
            case 't':
                Inject({Key(true, 'A', L'a'), Key(false, 'A', L'a'), Key(true, 'B', L'b'),
                        Key(false, 'B', L'b')});
                break;
            case 'c':
                history.clear();
                break;
            default:
                break;
        }
        Report(Named(code));
    }
}
