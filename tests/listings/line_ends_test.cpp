/*
 * Compares the line starts that NoteLineStarts reports, for the scans this machine can run, with
 * those found by a slow reading of one character at a time. ExpectedStarts gives the reference,
 * and NotedStarts drives a scan through a buffer that may fill up, so stopping and going on in the
 * middle of a text is covered too. TextCases supplies the texts and starting places, fixed ones
 * first and then random ones.
 */
#include "listings/line_ends.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace quorvix {
namespace {

constexpr LineScan Scans[] = {LineScan::Plain, LineScan::Sse2, LineScan::Avx2};

const char* NameOf(LineScan scan) {
    switch (scan) {
        case LineScan::Plain:
            return "plain";
        case LineScan::Sse2:
            return "SSE2";
        case LineScan::Avx2:
            return "AVX2";
    }
    return "?";
}

// The starts as a reading of one character at a time with the character before it finds them.
std::vector<uint32_t> ExpectedStarts(const std::string& text, std::size_t from) {
    std::vector<uint32_t> starts;
    for (std::size_t i = from; i < text.size(); ++i) {
        // A CR puts the next start two characters on, whether or not a LF follows it. In
        // "a\rb\nc\r\nd" the CR at 1 gives 3, the LF at 3 gives 4, the CR at 5 gives 7 and the LF
        // at 6 gives nothing.
        if (text[i] == '\r') starts.push_back(static_cast<uint32_t>(i + 2));
        // The look back may reach before from: in "ab\r\ncd\r\n" read from 3, the LF there belongs
        // to the CR at 2, so the one start found is 8.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            starts.push_back(static_cast<uint32_t>(i + 1));
    }
    return starts;
}

// Every start from the position on, a room of at most room at a time, as the viewer notes them.
std::vector<uint32_t> NotedStarts(LineScan scan, const std::string& text, std::size_t from,
                                  std::size_t room) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const uint8_t* end = bytes + text.size();
    std::vector<uint32_t> starts;
    std::vector<uint32_t> block(room);
    for (const uint8_t* at = bytes + from;;) {
        std::size_t noted = 0;
        const uint8_t* stop = NoteLineStarts(scan, bytes, at, end, block.data(), room, noted);
        EXPECT_LE(noted, room);
        starts.insert(starts.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(noted));
        if (stop == end) return starts;
        // The line end that found no room is noted with the next room.
        EXPECT_EQ(noted, room);
        EXPECT_TRUE(*stop == '\r' || *stop == '\n');
        std::size_t one = 0;
        uint32_t start = 0;
        EXPECT_EQ(NoteLineStarts(scan, bytes, stop, stop + 1, &start, 1, one), stop + 1);
        EXPECT_EQ(one, 1u);
        starts.push_back(start);
        // After a CR this lands on its LF, which the next call must not count again. The call
        // still gets the beginning of the whole text, so the character before is within its reach.
        at = stop + 1;
    }
}

struct TextCase {
    const char* what;
    std::string text;
    std::size_t from;
};

std::vector<TextCase> TextCases() {
    std::vector<TextCase> cases = {
        {"empty", "", 0},
        {"CR LF lines", "one\r\ntwo\r\nthree\r\n", 0},
        {"lone CR and lone LF", "a\rb\nc\r\nd", 0},
        {"CR after CR, LF after LF", "\r\r\n\n\r\n\r", 0},
        {"a LF first", "\nx", 0},
        {"from a LF after a CR", "ab\r\ncd\r\n", 3},
        {"from a LF after another character", "ab\ncd\n", 2},
        {"NULs, tabs and control characters",
         std::string("\0\t\x1b\x1a\r\0\n\x7f\xff\r", 10) + std::string(70, '\t') + "\r\n", 0},
        {"no line end in many blocks", std::string(300, 'x'), 0},
    };
    // A CR LF pair and a lone LF across every place of a block's end, from several starting places.
    for (std::size_t at = 58; at < 70; ++at) {
        // With at 63, the CR is the last of the first 64 characters and the LF the first of the
        // next 64. Starting at 1 or 31 shifts where blocks counted from the start fall.
        for (std::size_t from : {std::size_t{0}, std::size_t{1}, std::size_t{31}}) {
            std::string text(200, 'x');
            text[at] = '\r';
            text[at + 1] = '\n';
            text[at + 64] = '\n';
            text[at + 65] = '\r';
            cases.push_back({"line ends at a block's end", text, from});
        }
    }
    std::mt19937 random(22);
    for (int n = 0; n < 40; ++n) {
        std::string text(std::uniform_int_distribution<std::size_t>(0, 700)(random), 'x');
        for (char& c : text) c = "\r\n\r\nab\0\x1a"[random() % 8];
        // The remainder by size + 1 lets the scan also start at the very end, where nothing is
        // left to read.
        cases.push_back({"random line ends", text, random() % (text.size() + 1)});
    }
    return cases;
}

TEST(LineEnds, EveryScanNotesWhatAPlainReadingFinds) {
    for (const LineScan scan : Scans) {
        if (!LineScanRuns(scan)) continue;
        for (const TextCase& c : TextCases()) {
            const std::vector<uint32_t> expected = ExpectedStarts(c.text, c.from);
            for (const std::size_t room : {std::size_t{1}, std::size_t{3}, std::size_t{100000}}) {
                EXPECT_EQ(NotedStarts(scan, c.text, c.from, room), expected)
                    << NameOf(scan) << ": " << c.what << ", from " << c.from << ", room " << room;
            }
        }
    }
}

TEST(LineEnds, NoRoomAnswersTheFirstLineEndAndNotesNothing) {
    const std::string text = std::string(100, 'x') + "\n" + std::string(10, 'x') + "\r\n";
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    for (const LineScan scan : Scans) {
        if (!LineScanRuns(scan)) continue;
        // The 7 shows that the count is set to 0 and not merely left as it was.
        std::size_t noted = 7;
        EXPECT_EQ(NoteLineStarts(scan, bytes, bytes, bytes + text.size(), nullptr, 0, noted), bytes + 100)
            << NameOf(scan);
        EXPECT_EQ(noted, 0u) << NameOf(scan);
    }
}

TEST(LineEnds, TheFastestRunsHere) {
    EXPECT_TRUE(LineScanRuns(LineScan::Plain));
    EXPECT_TRUE(LineScanRuns(FastestLineScan()));
#if defined(__x86_64__)
    // SSE2 is part of the x86-64 base instruction set, so a vector scan can be had there.
    EXPECT_NE(FastestLineScan(), LineScan::Plain);
#endif
}

}  // namespace
}  // namespace quorvix
