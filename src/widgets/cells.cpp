#include "widgets/cells.h"

#include <algorithm>

#include "console/console.h"

namespace quorvix {

LimitedText<255> PadRight(std::string_view text, uint8_t width) {
    LimitedText<255> padded(text);
    const uint8_t count = static_cast<uint8_t>(width - padded.size());
    for (int i = 0; i < count; ++i) padded.append(' ');
    return padded;
}

std::string Padded(std::string_view text, uint8_t width) {
    return PadRight(text.substr(0, width), width).str();
}

std::string BorderRow(uint8_t width, uint8_t left, uint8_t right, std::string_view text) {
    std::string row(width, static_cast<char>(DoubleLine::Horizontal));
    row.front() = static_cast<char>(left);
    row.back() = static_cast<char>(right);
    text = text.substr(0, width - 4u);
    std::copy(text.begin(), text.end(), row.begin() + (width - text.size()) / 2);
    return row;
}

void PutCells(uint8_t column, uint8_t row, std::string_view text, uint8_t attribute) {
    const std::size_t room = static_cast<std::size_t>(ScreenColumns - column + 1);
    text = text.substr(0, room);
    uint8_t cells[2 * ScreenColumns];
    for (std::size_t i = 0; i < text.size(); ++i) {
        cells[2 * i] = static_cast<uint8_t>(text[i]);
        cells[2 * i + 1] = attribute;
    }
    RestoreScreenBytes(static_cast<uint16_t>(CellOffset(column, row)), cells,
                       static_cast<uint16_t>(2 * text.size()));
}

void DrawBox(uint8_t column, uint8_t row, uint8_t width, uint8_t height, std::string_view title,
             std::string_view note) {
    using namespace DoubleLine;
    PutCells(column, row, BorderRow(width, TopLeft, TopRight, title), BoxAttribute);
    std::string inside(width, ' ');
    inside.front() = inside.back() = static_cast<char>(Vertical);
    for (uint8_t r = 1; r + 1 < height; ++r)
        PutCells(column, static_cast<uint8_t>(row + r), inside, BoxAttribute);
    PutCells(column, static_cast<uint8_t>(row + height - 1), BorderRow(width, BottomLeft, BottomRight, note),
             BoxAttribute);
}

}  // namespace quorvix
