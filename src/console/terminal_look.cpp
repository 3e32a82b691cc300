/*
 * Turns a character code and an attribute byte into what a terminal can draw. ChooseColourMode
 * picks the mode from the colour count; LookOf then decodes the attribute for that mode, sending
 * colours through TerminalColourNumber unless the mode has none, and LooksOf tabulates the result.
 * Glyphs take a separate path: WideGlyph falls back to AsciiStandIn, while LineDrawing finds the
 * VT100 letter. Nothing here keeps state, but outside Windows WideGlyph depends on the process's
 * locale.
 */
#include "console/terminal_look.h"

#include <cwchar>
#include <string_view>

#include "console/cp437.h"

namespace quorvix {

namespace {

constexpr Rgb VgaColours[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// Plain ASCII for glyphs that the terminal cannot show: 00-1F, then 80-FF.
constexpr char LowStandIns[] = " oOv****#o#mfdd*><|!PS_|^v><L-^v";
constexpr char HighStandIns[] =
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"
    "aiounNao?--%%!<>###|++++++|+++++"
    "++++-++++++++=+++++++++++++#_||~"
    "aBGpSsutFTOd8fen=+><()/~o..Vn2# ";
static_assert(sizeof(LowStandIns) == 33 && sizeof(HighStandIns) == 129);

// The box and shade characters by the VT100 line-drawing character that stands for them.
struct LineGroup {
    char line;
    std::string_view codes;
};
constexpr LineGroup LineGroups[] = {
    {'h', "\xB0"},              // light shade: board
    {'a', "\xB1\xB2"},          // medium and dark shade: checker board
    {'0', "\xDB"},              // full block
    {'x', "\xB3\xBA"},          // vertical line
    {'q', "\xC4\xCD"},          // horizontal line
    {'u', "\xB4\xB5\xB6\xB9"},  // tee pointing left
    {'t', "\xC3\xC6\xC7\xCC"},  // tee pointing right
    {'v', "\xC1\xCA\xCF\xD0"},  // tee pointing up
    {'w', "\xC2\xCB\xD1\xD2"},  // tee pointing down
    {'n', "\xC5\xCE\xD7\xD8"},  // cross
    {'k', "\xB7\xB8\xBB\xBF"},  // upper right corner
    {'j', "\xBC\xBD\xBE\xD9"},  // lower right corner
    {'m', "\xC0\xC8\xD3\xD4"},  // lower left corner
    {'l', "\xC9\xD5\xD6\xDA"},  // upper left corner
};

constexpr std::string_view CursorStyleFamilies[] = {"xterm", "rxvt-unicode", "vte", "tmux", "screen"};

int PackedRgb(Rgb colour) {
    return colour.r << 16 | colour.g << 8 | colour.b;
}

// As the monochrome adapter shows its attributes: 70 reverse, x1 underlined, bright bold, black blank.
CellLook MonochromeLook(uint8_t attribute) {
    const int foreground = attribute & 0x07;
    const int background = (attribute >> 4) & 0x07;
    CellLook look;
    look.pen.blink = (attribute & 0x80) != 0;
    look.pen.bold = (attribute & 0x08) != 0;
    if (foreground == 0 && background == 7) {
        look.pen.reverse = true;
    } else if (foreground == 0) {
        // A fresh look drops the bold and blink set above, so 00, 08 and 80 come out as the same
        // plain blank.
        CellLook blank;
        blank.blank = true;
        return blank;
    } else if (foreground == 1) {
        look.pen.underline = true;
    }
    return look;
}

TerminalColour ColourIn(ColourMode mode, int pc) {
    const auto value = static_cast<uint32_t>(TerminalColourNumber(pc, mode));
    return {mode == ColourMode::Direct ? ColourKind::Rgb : ColourKind::Indexed, value};
}

CellLook EightColourLook(uint8_t attribute, bool dims) {
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x07;
    const bool blackOnBlack = (foreground & 7) == 0 && background == 0;
    CellLook look;
    look.pen.blink = (attribute & 0x80) != 0;
    look.pen.foreground = ColourIn(ColourMode::Eight, foreground & 7);
    look.pen.background = ColourIn(ColourMode::Eight, background);
    look.pen.bold = (foreground & 8) != 0;
    // The foreground can only be 0 or 8 here. With dims, 08 becomes colour 7, dim and not bold;
    // without it, 08 stays bold black. 00 and 80 become a blank that does not blink.
    if (blackOnBlack && (foreground == 0 || dims)) {
        look.pen.foreground = ColourIn(ColourMode::Eight, 7);
        look.pen.bold = false;
        look.pen.dim = foreground != 0;
        look.blank = foreground == 0;
        look.pen.blink = look.pen.blink && !look.blank;
    }
    return look;
}

}  // namespace

ColourMode ChooseColourMode(int colours, bool directColour) {
    // More than 256 colours means direct colour even without the flag; exactly 256 needs it. A
    // count of 88 falls to Sixteen, a zero or negative one to None.
    if (colours >= 256) return directColour || colours > 256 ? ColourMode::Direct : ColourMode::Palette256;
    if (colours >= 16) return ColourMode::Sixteen;
    if (colours >= 8) return ColourMode::Eight;
    return ColourMode::None;
}

Rgb VgaColour(int pc) {
    return VgaColours[pc & 15];
}

Rgb XtermColour(int index) {
    static constexpr int Levels[] = {0, 95, 135, 175, 215, 255};
    if (index >= 232) {
        const int grey = 8 + 10 * (index - 232);
        return {grey, grey, grey};
    }
    // The 6 x 6 x 6 cube starts at 16, with red changing slowest: 130 gives 114, so levels 3, 1, 0
    // and the colour 175, 95, 0. An index below 16 would reach outside Levels.
    const int cube = index - 16;
    return {Levels[cube / 36], Levels[cube / 6 % 6], Levels[cube % 6]};
}

// Compares squared distances over the cube and the greys: brown (170, 85, 0) lands on 130 at 25 +
// 100 + 0 = 125. On a tie the lowest index wins.
int NearestXtermColour(Rgb wanted) {
    int best = 16;
    int bestDistance = 1 << 30;
    for (int index = 16; index < 256; ++index) {
        const Rgb c = XtermColour(index);
        const int distance = (c.r - wanted.r) * (c.r - wanted.r) + (c.g - wanted.g) * (c.g - wanted.g) +
                             (c.b - wanted.b) * (c.b - wanted.b);
        if (distance < bestDistance) {
            best = index;
            bestDistance = distance;
        }
    }
    return best;
}

// Swaps bits 0 and 2 and keeps green and brightness: blue 1 becomes 4, yellow 14 becomes 11.
int AnsiColour(int pc) {
    return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2) | (pc & 8);
}

int TerminalColourNumber(int pc, ColourMode mode) {
    switch (mode) {
        case ColourMode::Palette256:
            return NearestXtermColour(VgaColour(pc));
        case ColourMode::Direct:
            return PackedRgb(VgaColour(pc));
        default:
            return AnsiColour(pc);
    }
}

CellLook LookOf(uint8_t attribute, ColourMode mode, bool dims) {
    switch (mode) {
        case ColourMode::None:
            return MonochromeLook(attribute);
        case ColourMode::Eight:
            return EightColourLook(attribute, dims);
        default:
            CellLook look;
            look.pen.foreground = ColourIn(mode, attribute & 0x0F);
            // Bit 7 is blink, not a bright background, so backgrounds stay within 0-7: 9E in
            // Sixteen is a blinking 11 on 4.
            look.pen.background = ColourIn(mode, (attribute >> 4) & 0x07);
            look.pen.blink = (attribute & 0x80) != 0;
            return look;
    }
}

LookTable LooksOf(ColourMode mode, bool dims) {
    LookTable looks;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop.
    for (int attribute = 0; attribute < 256; ++attribute)
        looks[static_cast<std::size_t>(attribute)] = LookOf(static_cast<uint8_t>(attribute), mode, dims);
    return looks;
}

wchar_t WideGlyph(uint8_t code) {
    if (code == 0x00 || code == 0x20 || code == 0xFF) return L' ';
    const auto glyph = static_cast<wchar_t>(Cp437Glyphs[code]);
#ifdef _WIN32
    // The Windows console gives every glyph of the code page one column (all are in UTF-16's first
    // plane), whatever the locale.
    return glyph;
#else
    return wcwidth(glyph) == 1 ? glyph : static_cast<unsigned char>(AsciiStandIn(code));
#endif
}

char AsciiStandIn(uint8_t code) {
    if (code < 0x20) return LowStandIns[code];
    if (code == 0x7F) return '^';
    if (code > 0x7F) return HighStandIns[code - 0x80];
    return static_cast<char>(code);
}

char LineDrawing(uint8_t code) {
    for (const LineGroup& group : LineGroups) {
        // No code is in two groups, so their order does not matter. Half blocks such as DC are in
        // none and give 0.
        if (group.codes.find(static_cast<char>(code)) != std::string_view::npos) return group.line;
    }
    return 0;
}

bool TakesCursorStyle(std::string_view terminalType, bool terminfoSetsIt) {
    if (terminfoSetsIt) return true;
    for (const std::string_view family : CursorStyleFamilies) {
        if (!terminalType.starts_with(family)) continue;
        const std::string_view rest = terminalType.substr(family.size());
        // The family name must be the whole type or end at a separator: xterm-256color and
        // screen.xterm pass, xterms does not.
        if (rest.empty() || rest[0] == '-' || rest[0] == '.') return true;
    }
    return false;
}

std::string CursorStyleBytes(int style) {
    return "\x1b[" + std::to_string(style) + " q";
}

}  // namespace quorvix
