// Reading a screen source file and compressing its cells into the crunched image format.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/crunched.h"

namespace quorvix {

struct SourceCell {
    uint8_t character;
    uint8_t attribute;
    friend bool operator==(SourceCell, SourceCell) = default;
};

// A named block of cells in an image that the program writes to or reads clicks from; its column and
// row are the image's (from 1), and it lies inside the image.
struct SourcePlace {
    std::string name;
    int column = 1, row = 1;
    int width = 1, height = 1;
};

struct ScreenSource {
    std::string name;
    int column = 1, row = 1;  // top-left cell on the screen
    int width = 0, height = 0;
    bool raw = false;               // the opening screen's raw cells rather than a crunched image
    std::vector<SourceCell> cells;  // height rows of width cells
    std::vector<SourcePlace> places;
};

// Parses the text of a source file; on failure returns false with a message naming the line.
bool ParseScreenSource(std::string_view text, ScreenSource& source, std::string& error);
bool LoadScreenSource(const std::string& path, ScreenSource& source, std::string& error);

// The byte offset of the source's top-left cell in the screen buffer.
inline uint16_t SourceDestination(const ScreenSource& source) {
    return static_cast<uint16_t>(CellOffset(source.column, source.row));
}

// The crunched image that draws exactly the source's cells; every row ends with a new-line code.
std::vector<uint8_t> CrunchCells(const ScreenSource& source);

}  // namespace quorvix
