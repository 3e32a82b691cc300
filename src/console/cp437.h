// The glyphs of code page 437 as Unicode code points.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace quorvix {

// 00, 20 and FF show blank; 01-1F and 7F as their symbols.
extern const std::array<char32_t, 256> Cp437Glyphs;

// The byte whose glyph is the code point; space gives 20, no-break space FF.
std::optional<uint8_t> Cp437FromUnicode(char32_t codePoint);

}  // namespace quorvix
