// The Windows console's input records as the PC's keys (frontend.h): a key event's virtual-key code,
// character and control-key state, a mouse event's buttons and place, and a batch of key events that is a
// paste. Pure functions on Windows' own numbers, spelt out here so that they build and are tested on
// every platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "console/frontend.h"

namespace quorvix {

// Windows' virtual-key codes of the keys that are not characters.
enum VirtualKey : uint16_t {
    VkBack = 0x08,
    VkTab = 0x09,
    VkClear = 0x0C,  // the keypad's 5 with Num Lock off
    VkReturn = 0x0D,
    VkShift = 0x10,
    VkControl = 0x11,
    VkMenu = 0x12,  // Alt
    VkEscape = 0x1B,
    VkSpace = 0x20,
    VkPrior = 0x21,
    VkNext = 0x22,
    VkEnd = 0x23,
    VkHome = 0x24,
    VkLeft = 0x25,
    VkUp = 0x26,
    VkRight = 0x27,
    VkDown = 0x28,
    VkInsert = 0x2D,
    VkDelete = 0x2E,
    VkNumpad0 = 0x60,
    VkNumpad9 = 0x69,
    VkF1 = 0x70,
    VkF12 = 0x7B,
};

// The bits of a key or mouse event's control-key state.
enum ControlKeyState : uint32_t {
    RightAltPressed = 0x0001,
    LeftAltPressed = 0x0002,
    RightCtrlPressed = 0x0004,
    LeftCtrlPressed = 0x0008,
    ShiftPressed = 0x0010,
    EnhancedKey = 0x0100,  // the grey keys beside the keypad, not the keypad's own
};

// A KEY_EVENT_RECORD as it matters here.
struct ConsoleKey {
    bool keyDown = true;
    uint16_t virtualKey = 0;
    char16_t character = 0;  // UTF-16; 0 where the key gives none
    uint32_t controlKeys = 0;
};

// The key a key event gives, KeyNone for those that give none: a release, a modifier key alone, a
// character that code page 437 lacks, and Alt with the keypad's keys, which compose a character by its
// number as on the PC (the console delivers it with the release of Alt, which gives that character).
// The cursor and function keys give the PC's scan codes alone and with Shift, Ctrl and Alt (Alt wins over
// Ctrl, Ctrl over Shift); Alt with a character key gives the PC's Alt code of that key; Right Alt with
// Ctrl (AltGr) gives the character it types.
KeyEvent TranslateKey(const ConsoleKey& key);

// A character of the console's input in code page 437; -1 where the code page lacks it.
int Cp437Code(char16_t character);

// The buttons and event flags of a MOUSE_EVENT_RECORD.
enum MouseButton : uint32_t { LeftButton = 0x0001 };
enum MouseEventFlag : uint32_t {
    MouseMoved = 0x0001,
    MouseWheeled = 0x0004,
    MouseHorizontalWheeled = 0x0008
};

struct ConsoleMouse {
    int column = 0;  // the cell in the console window, 0-based
    int row = 0;
    uint32_t buttons = 0;  // the wheel's signed step in the high 16 bits
    uint32_t flags = 0;
};

struct MouseKey {
    KeyEvent key = KeyNone;
    int column = 0;  // the cell in the window, 1-based
    int row = 0;
};

// A press of the left button gives a click, a step of the wheel a wheel step up or down; everything else
// (other buttons, releases, motion, the sideways wheel) gives KeyNone. heldButtons carries the buttons held
// from one event to the next, since the console reports the state rather than the change.
MouseKey TranslateMouse(const ConsoleMouse& mouse, uint32_t& heldButtons);

// Whether the key events the console handed over together, after a wait that found none, are a paste:
// at least two characters typed, and no key that is not a character (Esc, Backspace, the cursor and
// function keys, Alt with a key). Nobody types two keys within the moment it takes to read the first, and
// the console puts all of a paste at once. The text then holds the characters in code page 437, line
// ends and tabs as they came, those the code page lacks left out.
bool IsPaste(const ConsoleKey* keys, std::size_t count, std::string& text);

}  // namespace quorvix
