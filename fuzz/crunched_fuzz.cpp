// Feeds the crunched-image decoder images of the shapes the program draws: the full screen, the
// confirmation box and the I/O error box, each at its own place. The first byte picks the shape and
// the way the rest is read:
//  - as cells: the rest gives the image's cells (character, attribute, repeated to fill it); they are
//    crunched as the screen compiler does and decoded again, which must give exactly those cells in
//    the image's rectangle and leave every other cell as it was;
//  - as code bytes: the rest is decoded as it stands, followed in storage by the two operand bytes a
//    cut run code may read; nothing but screen cells may change.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <vector>

#include "console/scripted_frontend.h"
#include "crunch_check.h"
#include "screens/catalogue.h"

namespace {

using quorvix::console;
using quorvix::fuzz::Check;

struct Shape {
    int column, row, width, height;
};

const Shape Shapes[] = {
    {quorvix::MainMenuColumn, quorvix::MainMenuRow, quorvix::MainMenuWidth, quorvix::MainMenuHeight},
    {quorvix::ConfirmBoxColumn, quorvix::ConfirmBoxRow, quorvix::ConfirmBoxWidth, quorvix::ConfirmBoxHeight},
    {quorvix::IoErrorBoxColumn, quorvix::IoErrorBoxRow, quorvix::IoErrorBoxWidth, quorvix::IoErrorBoxHeight},
};

void CheckCrunchedCells(const Shape& shape, const uint8_t* data, std::size_t size) {
    quorvix::ScreenSource source;
    source.column = shape.column;
    source.row = shape.row;
    source.width = shape.width;
    source.height = shape.height;
    const std::size_t cells = static_cast<std::size_t>(shape.width) * shape.height;
    for (std::size_t i = 0; i < cells; ++i) {
        const std::size_t at = size == 0 ? 0 : (2 * i) % size;
        const uint8_t character = size == 0 ? ' ' : data[at];
        const uint8_t attribute = size < 2 ? 0x07 : data[(at + 1) % size];
        source.cells.push_back({character, attribute});
    }
    quorvix::fuzz::CheckCrunchRoundTrip(source);
}

void CheckCodeBytes(const Shape& shape, const uint8_t* data, std::size_t size) {
    std::vector<uint8_t> stored(data, data + size);
    stored.insert(stored.end(), {0x00, 0x00});
    const std::size_t length = size > 65535 ? 65535 : size;
    const quorvix::Window window = console.window;
    const uint8_t x = console.cursorX, y = console.cursorY, attribute = console.textAttribute;
    quorvix::DrawCrunched(stored.data(), static_cast<uint16_t>(quorvix::CellOffset(shape.column, shape.row)),
                          static_cast<uint16_t>(length));
    Check(console.window == window && console.cursorX == x && console.cursorY == y &&
          console.textAttribute == attribute);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool ready = (quorvix::StartScriptedConsole({}), true);
    (void)ready;
    if (size == 0) return 0;
    const Shape& shape = Shapes[(data[0] & 0x7F) % std::size(Shapes)];
    if (data[0] & 0x80) {
        CheckCodeBytes(shape, data + 1, size - 1);
    } else {
        CheckCrunchedCells(shape, data + 1, size - 1);
    }
    return 0;
}
