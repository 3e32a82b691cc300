#include "screenshot/render.h"

#include <array>
#include <cstdio>
#include <string>
#include <utility>

#include "console/cp437.h"
#include "console/letters.h"
#include "console/scripted_frontend.h"
#include "console/terminal_look.h"

namespace quorvix {

namespace {

constexpr int CellWidth = 10;
constexpr int CellHeight = 20;
constexpr int FontSize = 16;
constexpr int Baseline = 15;  // from the top of a cell

// The looks' VGA palette in SVG's notation.
const char* SvgColour(int pc) {
    static const std::array<std::string, 16> colours = [] {
        std::array<std::string, 16> notation;
        for (int colour = 0; colour < 16; ++colour) {
            const Rgb rgb = VgaColour(colour);
            char text[8];
            std::snprintf(text, sizeof text, "#%02X%02X%02X", rgb.r, rgb.g, rgb.b);
            notation[static_cast<std::size_t>(colour)] = text;
        }
        return notation;
    }();
    return colours[static_cast<std::size_t>(pc & 15)].c_str();
}

uint8_t CharAt(const ScreenBuffer& screen, int column, int row) {
    return screen[CellOffset(column, row)];
}
uint8_t AttrAt(const ScreenBuffer& screen, int column, int row) {
    return screen[CellOffset(column, row) + 1];
}
const char* Foreground(uint8_t attribute) {
    return SvgColour(attribute & 0x0F);
}
int BackgroundIndex(uint8_t attribute) {
    return (attribute >> 4) & 0x07;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void AppendGlyph(std::string& out, uint8_t character) {
    switch (character) {
        case '&':
            out += "&amp;";
            return;
        case '<':
            out += "&lt;";
            return;
        case '>':
            out += "&gt;";
            return;
        default:
            AppendUtf8(out, Cp437Glyphs[character]);
    }
}

std::string Rect(int x, int y, int width, int height, const char* colour) {
    char text[120];
    std::snprintf(text, sizeof text, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"%s\"/>\n", x,
                  y, width, height, colour);
    return text;
}

// Block characters become rectangles, so that they join without the font's gaps.
bool AppendBlock(std::string& out, uint8_t character, int x, int y, const char* colour) {
    switch (character) {
        case 0xDB:
            out += Rect(x, y, CellWidth, CellHeight, colour);
            return true;
        case 0xDC:
            out += Rect(x, y + CellHeight / 2, CellWidth, CellHeight / 2, colour);
            return true;
        case 0xDF:
            out += Rect(x, y, CellWidth, CellHeight / 2, colour);
            return true;
        case 0xDD:
            out += Rect(x, y, CellWidth / 2, CellHeight, colour);
            return true;
        case 0xDE:
            out += Rect(x + CellWidth / 2, y, CellWidth / 2, CellHeight, colour);
            return true;
        default:
            return false;
    }
}

// The arms of the line characters B3-DA: up, down, left, right; 1 a single line, 2 a double one.
constexpr uint8_t LineArms[][4] = {
    {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 2, 0}, {2, 2, 1, 0}, {0, 2, 1, 0}, {0, 1, 2, 0}, {2, 2, 2, 0},
    {2, 2, 0, 0}, {0, 2, 2, 0}, {2, 0, 2, 0}, {2, 0, 1, 0}, {1, 0, 2, 0}, {0, 1, 1, 0}, {1, 0, 0, 1},
    {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {1, 1, 0, 2}, {2, 2, 0, 1},
    {2, 0, 0, 2}, {0, 2, 0, 2}, {2, 0, 2, 2}, {0, 2, 2, 2}, {2, 2, 0, 2}, {0, 0, 2, 2}, {2, 2, 2, 2},
    {1, 0, 2, 2}, {2, 0, 1, 1}, {0, 1, 2, 2}, {0, 2, 1, 1}, {2, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 2},
    {0, 2, 0, 1}, {2, 2, 1, 1}, {1, 1, 2, 2}, {1, 0, 1, 0}, {0, 1, 0, 1},
};

// One pixel wide strokes as rectangles, so that they meet exactly at the cell edges.
std::string HorizontalStroke(int x1, int x2, int y, const char* colour) {
    return Rect(x1, y, x2 - x1, 1, colour);
}
std::string VerticalStroke(int x, int y1, int y2, const char* colour) {
    return Rect(x, y1, 1, y2 - y1, colour);
}

// Line characters become strokes from the cell's centre, so that frames join from cell to cell.
bool AppendLines(std::string& out, uint8_t character, int x, int y, const char* colour) {
    if (character < 0xB3 || character > 0xDA) return false;
    const uint8_t* arm = LineArms[character - 0xB3];
    const int cx = x + CellWidth / 2, cy = y + CellHeight / 2;
    const bool vertical = arm[0] || arm[1], horizontal = arm[2] || arm[3];
    // A double arm is two strokes 2 pixels either side of the centre line; they start 2 pixels before
    // the centre when the other direction is present, so that corners and crossings close.
    const int hs = vertical ? 2 : 0, vs = horizontal ? 2 : 0;
    for (int offset : {-2, 0, 2}) {
        const auto drawn = [&](int side) { return arm[side] != 0 && (arm[side] == 2) == (offset != 0); };
        if (drawn(2)) out += HorizontalStroke(x, cx + hs + 1, cy + offset, colour);
        if (drawn(3)) out += HorizontalStroke(cx - hs, x + CellWidth, cy + offset, colour);
        if (drawn(0)) out += VerticalStroke(cx + offset, y, cy + vs + 1, colour);
        if (drawn(1)) out += VerticalStroke(cx + offset, cy - vs, y + CellHeight, colour);
    }
    return true;
}

bool IsBlank(uint8_t character) {
    return character == 0x00 || character == 0x20 || character == 0xFF;
}

// The backgrounds of one row, one rectangle per run of cells of the same colour.
void AppendBackgrounds(std::string& out, const ScreenBuffer& screen, int row) {
    int start = 1;
    for (int column = 2; column <= ScreenColumns + 1; ++column) {
        const int background = BackgroundIndex(AttrAt(screen, start, row));
        if (column <= ScreenColumns && BackgroundIndex(AttrAt(screen, column, row)) == background) continue;
        if (background != 0)
            out += Rect((start - 1) * CellWidth, (row - 1) * CellHeight, (column - start) * CellWidth,
                        CellHeight, SvgColour(background));
        start = column;
    }
}

// The glyphs of one row: each cell placed at its own x so that the font's advance cannot drift.
void AppendGlyphs(std::string& out, const ScreenBuffer& screen, int row) {
    const int y = (row - 1) * CellHeight;
    for (int column = 1; column <= ScreenColumns; ++column) {
        const uint8_t character = CharAt(screen, column, row);
        const char* colour = Foreground(AttrAt(screen, column, row));
        const int x = (column - 1) * CellWidth;
        if (IsBlank(character) || AppendBlock(out, character, x, y, colour) ||
            AppendLines(out, character, x, y, colour))
            continue;
        char head[120];
        std::snprintf(head, sizeof head, "<text x=\"%d\" y=\"%d\" fill=\"%s\">", x, y + Baseline, colour);
        out += head;
        AppendGlyph(out, character);
        out += "</text>\n";
    }
}

struct KeyName {
    std::string_view name;
    KeyEvent key;
};

constexpr KeyName KeyNames[] = {
    {"Esc", KeyEsc},
    {"Enter", KeyEnter},
    {"Tab", KeyTab},
    {"Space", ' '},
    {"Backspace", KeyBackspace},
    {"Up", KeyUp},
    {"Down", KeyDown},
    {"Left", KeyLeft},
    {"Right", KeyRight},
    {"Home", KeyHome},
    {"End", KeyEnd},
    {"PgUp", KeyPgUp},
    {"PgDn", KeyPgDn},
    {"Ins", KeyIns},
    {"Del", KeyDel},
    {"ShiftTab", KeyShiftTab},
};

std::optional<KeyEvent> NamedKey(std::string_view word) {
    for (const KeyName& entry : KeyNames)
        if (entry.name == word) return entry.key;
    if (word.size() >= 2 && word.size() <= 3 && word[0] == 'F') {
        const auto number = DecimalNumber(word.substr(1), 10);
        if (number && *number >= 1) return Extended(static_cast<uint8_t>(ScanF1 + *number - 1));
    }
    return std::nullopt;
}

}  // namespace

std::string RenderSvg(const ScreenBuffer& screen, bool cursorVisible, int cursorColumn, int cursorRow) {
    const int width = ScreenColumns * CellWidth, height = ScreenRows * CellHeight;
    char head[400];
    std::snprintf(
        head, sizeof head,
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">\n"
        "<rect width=\"100%%\" height=\"100%%\" fill=\"#000000\"/>\n"
        "<g font-family=\"DejaVu Sans Mono, Consolas, monospace\" font-size=\"%d\">\n",
        width, height, width, height, FontSize);
    std::string out = head;
    for (int row = 1; row <= ScreenRows; ++row) AppendBackgrounds(out, screen, row);
    for (int row = 1; row <= ScreenRows; ++row) AppendGlyphs(out, screen, row);
    if (cursorVisible && cursorColumn >= 1 && cursorColumn <= ScreenColumns && cursorRow >= 1 &&
        cursorRow <= ScreenRows)
        out += Rect((cursorColumn - 1) * CellWidth, cursorRow * CellHeight - 3, CellWidth, 2,
                    Foreground(AttrAt(screen, cursorColumn, cursorRow)));
    out += "</g>\n</svg>\n";
    return out;
}

std::optional<std::vector<KeyEvent>> KeysFromScript(std::string_view script) {
    std::vector<KeyEvent> keys;
    std::size_t i = 0;
    while (i < script.size()) {
        while (i < script.size() && script[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < script.size() && script[i] != ' ') ++i;
        const std::string_view word = script.substr(start, i - start);
        if (word.empty()) break;
        if (const auto key = NamedKey(word)) {
            keys.push_back(*key);
            continue;
        }
        for (char c : word) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x20 || byte > 0x7E) return std::nullopt;
            keys.push_back(byte);
        }
    }
    return keys;
}

}  // namespace quorvix
