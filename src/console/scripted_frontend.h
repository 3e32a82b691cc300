// A front end for tests: keys come from a list, and every time the console waits for a key a copy of
// the screen is kept. A run that needs more keys than the list holds ends with ScriptExhausted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.h"

namespace quorvix {

struct ScreenShot {
    ScreenBuffer screen;
    uint8_t cursorX, cursorY;
    CursorShape cursorShape;
    uint8_t readerColumn, readerRow;
};

struct ScriptRecord {
    std::vector<KeyEvent> keys;
    std::size_t nextKey = 0;
    std::vector<ScreenShot> shots;  // one per key wait, taken before the key is delivered
    std::vector<uint16_t> tones;    // the frequency of every StartTone that reached the front end
    int bells = 0;
    int stopTones = 0;
    int flushes = 0;
    bool monochrome = false;
    // The wait (counted from 0) at which the break key is pressed in place of the next scripted key:
    // BreakFlag is raised and the wait reports KeyNone.
    std::size_t breakAtWait = SIZE_MAX;
};

// Thrown by the scripted front end when the run asks for a key that the script does not have.
struct ScriptExhausted {
    std::size_t keysUsed;
};

// Thrown by the test end hook in place of ending the process.
struct ProgramEnded {
    int exitCode;
    std::string lastWords;
};

// The record of the current scripted run.
ScriptRecord& Script();

// Installs the scripted front end with these keys (InitConsole included) and makes EndProgram throw
// ProgramEnded.
void StartScriptedConsole(std::vector<KeyEvent> keys, bool monochrome = false);

// Keys in the PC's codes for scripts.
inline constexpr KeyEvent KeyEsc = CharEscape;
inline constexpr KeyEvent KeyEnter = CharEnter;
inline constexpr KeyEvent KeyTab = CharTab;
inline constexpr KeyEvent KeyBackspace = CharBackspace;
inline constexpr KeyEvent KeyUp = Extended(ScanUp);
inline constexpr KeyEvent KeyDown = Extended(ScanDown);
inline constexpr KeyEvent KeyLeft = Extended(ScanLeft);
inline constexpr KeyEvent KeyRight = Extended(ScanRight);
inline constexpr KeyEvent KeyHome = Extended(ScanHome);
inline constexpr KeyEvent KeyEnd = Extended(ScanEnd);
inline constexpr KeyEvent KeyPgUp = Extended(ScanPgUp);
inline constexpr KeyEvent KeyPgDn = Extended(ScanPgDn);
inline constexpr KeyEvent KeyIns = Extended(ScanIns);
inline constexpr KeyEvent KeyDel = Extended(ScanDel);
inline constexpr KeyEvent KeyShiftTab = Extended(ScanShiftTab);

inline constexpr KeyEvent KeyWheelUp = Extended(ScanWheelUp);
inline constexpr KeyEvent KeyWheelDown = Extended(ScanWheelDown);

// Script entries for mouse and paste input: a click on the screen cell (column, row), in screen
// coordinates, and a paste of a text in code page 437. The scripted front end notes the cell or the
// text with the console and delivers ScanMouseClick or ScanPaste, as the terminal front end does.
KeyEvent ClickAt(uint8_t column, uint8_t row);
KeyEvent PasteOf(std::string_view cp437);

// The keys of a text, one per character.
std::vector<KeyEvent> TypedKeys(std::string_view text);

}  // namespace quorvix
