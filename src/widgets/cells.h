// Cells written straight into the screen buffer, whatever the window: texts, padded texts and the
// double-lined boxes that the browser and the front ends' notices put over a page.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/limited_text.h"

namespace quorvix {

// The double-line glyphs of code page 437.
namespace DoubleLine {
inline constexpr uint8_t TopLeft = 0xC9;
inline constexpr uint8_t TopRight = 0xBB;
inline constexpr uint8_t BottomLeft = 0xC8;
inline constexpr uint8_t BottomRight = 0xBC;
inline constexpr uint8_t Horizontal = 0xCD;
inline constexpr uint8_t Vertical = 0xBA;
}  // namespace DoubleLine

// The attribute of a box and its text: black on grey.
inline constexpr uint8_t BoxAttribute = 0x70;

// The text followed by spaces up to width characters; a text already that long comes back unchanged.
// The count of spaces is taken modulo 256, as the application pages have always counted it.
LimitedText<255> PadRight(std::string_view text, uint8_t width);
// The first width characters of the text, followed by spaces up to width characters.
std::string Padded(std::string_view text, uint8_t width);

// A border row of a double-lined box, width characters: the corners, the line, and the text (cut to
// leave two lines each side) centred on it.
std::string BorderRow(uint8_t width, uint8_t left, uint8_t right, std::string_view text);

// Writes the text as cells of the attribute from (column, row) of the screen on, whatever the window
// and without moving the cursor; what passes the right edge of the screen is left out.
void PutCells(uint8_t column, uint8_t row, std::string_view text, uint8_t attribute);
// A double-lined box with the title in its top border and the note in its bottom one, blank inside.
void DrawBox(uint8_t column, uint8_t row, uint8_t width, uint8_t height, std::string_view title,
             std::string_view note);

}  // namespace quorvix
