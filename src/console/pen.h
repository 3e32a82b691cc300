// A cell's colours and attributes as a terminal shows them, and the shortest bytes that change the
// terminal's pen from one to another: the second of the writer's three pieces.
#pragma once

#include <cstdint>
#include <string>

#include "console/capabilities.h"

namespace quorvix {

enum class ColourKind : uint8_t { Default, Indexed, Rgb };

struct TerminalColour {
    ColourKind kind = ColourKind::Default;
    uint32_t value = 0;  // the palette index 0-255, or 0xRRGGBB
    bool operator==(const TerminalColour&) const = default;
};

struct Pen {
    TerminalColour foreground;
    TerminalColour background;
    bool bold = false;
    bool dim = false;
    bool underline = false;
    bool blink = false;
    bool reverse = false;
    bool operator==(const Pen&) const = default;
};

// What the terminal can show of a pen; the rest is dropped rather than sent.
Pen Showable(const Capabilities& capabilities, Pen pen);

// The bytes that change the pen from `from` (null: not known) to `to`, which must be showable; reset
// tells whether they reset the terminal's attributes on the way, which may take the line-drawing set
// with them.
std::string PenChange(const Pen* from, const Pen& to, const Capabilities& capabilities, bool& reset);

// Whether the terminal's reset, attributes and colours are the plain SGR forms, so that they may go
// in one sequence.
bool PlainAnsiSgr(const Capabilities& capabilities);

}  // namespace quorvix
