// What the console needs of the thing that shows it: a plain struct of function pointers installed at
// start-up. The terminal front end (terminal_frontend.h), the door's (door/door_frontend.h), both on the
// session core (session.h), and the scripted one for tests (scripted_frontend.h) fill it in.
#pragma once

#include <cstdint>
#include <string_view>

namespace quorvix {

struct Console;

// A key as a front end delivers it: 0-255 an ordinary key's character code, KeyExtended + scan code an
// extended key, KeyNone when the wait was interrupted (by the break key, a resize, a signal).
using KeyEvent = int;
inline constexpr KeyEvent KeyNone = -1;
inline constexpr KeyEvent KeyExtended = 0x100;
constexpr KeyEvent Extended(uint8_t scanCode) {
    return KeyExtended + scanCode;
}

struct FrontEnd {
    // Brings the display up to date with the buffer, the cursor position and its shape.
    void (*show)(const Console& console) = nullptr;
    // Waits for the next key; KeyNone when interrupted.
    KeyEvent (*waitKey)() = nullptr;
    // Throws away keys typed but not yet read.
    void (*flushKeys)() = nullptr;
    void (*startTone)(uint16_t frequency) = nullptr;
    void (*stopTone)() = nullptr;
    // The bell character written by text output.
    void (*bell)() = nullptr;
    void (*sleep)(uint16_t milliseconds) = nullptr;
    // True when the display can only show the monochrome adapter's attributes.
    bool (*isMonochrome)() = nullptr;
    // Takes what arrived while the program was busy elsewhere (a long load): an ending signal ends the
    // run. May be null.
    void (*pollSignals)() = nullptr;
    // Gives the display back at the end of the run and leaves the last words visible on it.
    void (*shutdown)(std::string_view lastWords) = nullptr;
};

}  // namespace quorvix
