// Feeds arbitrary text to the screen-source compiler. A source it takes must describe an image that
// fits the 80 x 25 screen, with one cell per position; its crunched image must decode, at the source's
// place, to exactly those cells and leave every other cell as it was.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/scripted_frontend.h"
#include "crunch_check.h"

namespace {

using quorvix::fuzz::Check;

void CheckPlace(const quorvix::ScreenSource& source) {
    Check(!source.name.empty());
    Check(source.column >= 1 && source.row >= 1 && source.width >= 1 && source.height >= 1);
    Check(source.column + source.width - 1 <= quorvix::ScreenColumns);
    Check(source.row + source.height - 1 <= quorvix::ScreenRows);
    Check(source.cells.size() == static_cast<std::size_t>(source.width) * source.height);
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
    quorvix::fuzz::CheckCrunchRoundTrip(source);
    return 0;
}
