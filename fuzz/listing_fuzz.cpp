// Feeds arbitrary bytes to the listing loader as QUORVIX.CNF in a scratch folder, checks its lines
// against a plain reading of the line ends before the first Ctrl-Z, and draws pages from the first
// lines, the last ones and some between, so that every position a page reads is checked by the
// sanitizers. Every scan for line ends that runs here notes what the plain one does, from every
// starting place and with little room at a time.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/console.h"
#include "listings/line_ends.h"
#include "listings/listing_viewer.h"
#include "scratch_file.h"

namespace {

using fuzzing::Check;

// 1 plus the CRs and the LFs that follow no CR, up to the first Ctrl-Z.
std::size_t ExpectedLines(const uint8_t* data, std::size_t size) {
    std::size_t lines = 1;
    for (std::size_t i = 0; i < size && data[i] != 26; ++i) {
        lines += data[i] == '\r' || (data[i] == '\n' && (i == 0 || data[i - 1] != '\r'));
    }
    return lines;
}

// The starts that the scan notes from the position on, with room for a few at a time.
std::vector<uint32_t> NotedStarts(quorvix::LineScan scan, const uint8_t* data, std::size_t from,
                                  std::size_t size, std::size_t room) {
    std::vector<uint32_t> starts;
    const uint8_t* end = data + size;
    for (const uint8_t* at = data + from;;) {
        const std::size_t had = starts.size();
        starts.resize(had + room);
        std::size_t noted = 0;
        const uint8_t* stop = quorvix::NoteLineStarts(scan, data, at, end, starts.data() + had, room, noted);
        Check(noted <= room);
        starts.resize(had + noted);
        if (stop == end) return starts;
        Check(noted == room && (*stop == '\r' || *stop == '\n'));
        starts.push_back(static_cast<uint32_t>(stop - data) + (*stop == '\r' ? 2 : 1));
        at = stop + 1;
    }
}

void CheckScans(const uint8_t* data, std::size_t size) {
    using quorvix::LineScan;
    const std::size_t from = size == 0 ? 0 : data[0] % (std::min<std::size_t>(size, 130) + 1);
    const std::size_t room = size == 0 ? 1 : 1 + data[size - 1] % 8;
    const std::vector<uint32_t> plain = NotedStarts(LineScan::Plain, data, from, size, room);
    for (const LineScan scan : {LineScan::Sse2, LineScan::Avx2}) {
        if (quorvix::LineScanRuns(scan)) Check(NotedStarts(scan, data, from, size, room) == plain);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    static const bool ready = fuzzing::Prepare();
    (void)ready;
    CheckScans(data, size);
    fuzzing::WriteFile("QUORVIX.CNF", data, size);
    quorvix::Listing listing;
    quorvix::LoadListing("QUORVIX.CNF", listing);
    const auto lines = static_cast<uint32_t>(listing.lineCount);
    Check(lines == ExpectedLines(data, size));
    // A line's text holds no line end, and the next line starts right after the one that ends it.
    for (std::size_t line = 1; line < lines; ++line) {
        const std::size_t start = quorvix::LineStart(listing, line);
        const std::size_t end = quorvix::LineEnd(listing, line);
        const std::size_t next = quorvix::LineStart(listing, line + 1);
        Check(end < listing.size && next == end + (data[end] == '\r' ? 2 : 1) && next <= listing.size + 1);
        for (std::size_t i = start; i < end; ++i)
            Check(data[i] != '\r' && (data[i] != '\n' || data[i - 1] == '\r'));
    }
    quorvix::SetWindow(2, 2, quorvix::ScreenColumns - 1, quorvix::ScreenRows - 1);
    const uint32_t step = std::max<uint32_t>(1, lines / 64);
    for (uint32_t top = 1; top <= lines; top += top < 32 || lines - top < 32 ? 1 : step) {
        quorvix::DrawPage(listing, top);
    }
    return 0;
}
