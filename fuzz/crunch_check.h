// Shared by the screen fuzz targets: a source's cells crunched and decoded again must give back exactly
// those cells at the source's place, and leave every other cell of the screen as it was.
#pragma once

#include <cstdint>
#include <vector>

#include "console/console.h"
#include "console/crunched.h"
#include "screenc/screen_source.h"

namespace quorvix::fuzz {

inline void Check(bool condition) {
    if (!condition) __builtin_trap();
}

inline void CheckCrunchRoundTrip(const ScreenSource& source) {
    constexpr SourceCell Sentinel{0x01, 0x5A};
    const std::vector<uint8_t> image = CrunchCells(source);
    Check(image.size() <= 65535 && !image.empty() && image.back() == CrunchedCode::NextRow);
    for (int i = 0; i < ScreenBytes; i += 2) {
        console.screen[i] = Sentinel.character;
        console.screen[i + 1] = Sentinel.attribute;
    }
    DrawCrunched(image.data(), SourceDestination(source), static_cast<uint16_t>(image.size()));
    for (int row = 1; row <= ScreenRows; ++row) {
        for (int column = 1; column <= ScreenColumns; ++column) {
            const int x = column - source.column, y = row - source.row;
            const bool inside = x >= 0 && x < source.width && y >= 0 && y < source.height;
            const SourceCell want =
                inside ? source.cells[static_cast<std::size_t>(y) * source.width + x] : Sentinel;
            const int offset = CellOffset(column, row);
            Check(console.screen[offset] == want.character && console.screen[offset + 1] == want.attribute);
        }
    }
}

}  // namespace quorvix::fuzz
