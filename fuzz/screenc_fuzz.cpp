// Feeds arbitrary text to the screen-source compiler. A source it takes must describe an image that
// fits the 80 x 25 screen, with one cell per position; its crunched image must decode, at the source's
// place, to exactly those cells and leave every other cell as it was.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/crunched.h"
#include "console/scripted_frontend.h"
#include "screenc/screen_source.h"

namespace {

using quorvix::console;

constexpr uint8_t Sentinel = 0x01;
constexpr uint8_t SentinelAttribute = 0x5A;

void Check(bool condition) {
    if (!condition) __builtin_trap();
}

void CheckPlace(const quorvix::ScreenSource& source) {
    Check(!source.name.empty());
    Check(source.column >= 1 && source.row >= 1 && source.width >= 1 && source.height >= 1);
    Check(source.column + source.width - 1 <= quorvix::ScreenColumns);
    Check(source.row + source.height - 1 <= quorvix::ScreenRows);
    Check(source.cells.size() == static_cast<std::size_t>(source.width) * source.height);
}

void CheckDecodesToItsCells(const quorvix::ScreenSource& source) {
    const std::vector<uint8_t> image = quorvix::CrunchCells(source);
    Check(image.size() <= 65535 && !image.empty() && image.back() == 0x18);
    for (int i = 0; i < quorvix::ScreenBytes; i += 2) {
        console.screen[i] = Sentinel;
        console.screen[i + 1] = SentinelAttribute;
    }
    quorvix::DrawCrunched(image.data(), quorvix::SourceDestination(source), static_cast<uint16_t>(image.size()));
    for (int row = 1; row <= quorvix::ScreenRows; ++row) {
        for (int column = 1; column <= quorvix::ScreenColumns; ++column) {
            const int x = column - source.column, y = row - source.row;
            const bool inside = x >= 0 && x < source.width && y >= 0 && y < source.height;
            const quorvix::SourceCell want = inside ? source.cells[static_cast<std::size_t>(y) * source.width + x]
                                                    : quorvix::SourceCell{Sentinel, SentinelAttribute};
            const int offset = quorvix::CellOffset(column, row);
            Check(console.screen[offset] == want.character && console.screen[offset + 1] == want.attribute);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool ready = (quorvix::StartScriptedConsole({}), true);
    (void)ready;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    quorvix::ScreenSource source;
    std::string error;
    if (!quorvix::ParseScreenSource(text, source, error)) {
        Check(error.starts_with("line "));
        return 0;
    }
    CheckPlace(source);
    CheckDecodesToItsCells(source);
    return 0;
}
