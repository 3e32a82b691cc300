// Turning a screen into a picture, and a readable key list into the keys of a scripted run.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace quorvix {

// The screen as an SVG picture: 80 x 25 cells with the code page 437 glyphs in the VGA colours. The
// cursor is drawn when visible is set.
std::string RenderSvg(const ScreenBuffer& screen, bool cursorVisible, int cursorColumn, int cursorRow);

// Keys from words separated by blanks: a key name (Esc, Enter, Tab, Space, Backspace, Up, Down, Left,
// Right, Home, End, PgUp, PgDn, Ins, Del, ShiftTab, F1-F10), a single character, or any other word,
// whose characters are typed one by one. Empty when a word cannot be typed.
std::optional<std::vector<KeyEvent>> KeysFromScript(std::string_view script);

}  // namespace quorvix
