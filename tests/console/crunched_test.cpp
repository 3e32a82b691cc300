/*
 * Runs DrawCrunched on small images and compares the whole screen buffer with the one expected, so
 * a stray write fails as surely as a missing one. Each DecodeCase lists the cells to change, built
 * with Run and Join, and DecodeTest lays them over a filled screen. The cursor and text attribute
 * must come through untouched.
 */
#include <gtest/gtest.h>

#include <vector>

#include "console/console.h"
#include "console/crunched.h"
#include "console/scripted_frontend.h"
#include "support/test_support.h"

namespace quorvix {
namespace {

struct Write {
    int column, row;
    uint8_t character, attribute;
};

struct DecodeCase {
    const char* what;
    std::vector<uint8_t> image;
    // A byte offset into the screen: 1300 is 8 * 160 + 20, which is row 9, column 11.
    uint16_t destination;
    // Counts bytes of the image, not cells drawn.
    uint16_t length;
    std::vector<Write> writes;  // every cell the image must change; all others stay
};

std::vector<Write> Run(int column, int row, int count, uint8_t character, uint8_t attribute) {
    std::vector<Write> writes;
    for (int i = 0; i < count; ++i) {
        // Cells are numbered straight through the screen, so a run wraps: 90 cells from 1, 1 end
        // at column 10 of row 2.
        const int cell = (row - 1) * 80 + (column - 1) + i;
        writes.push_back({cell % 80 + 1, cell / 80 + 1, character, attribute});
    }
    return writes;
}

std::vector<Write> Join(std::vector<std::vector<Write>> parts) {
    std::vector<Write> all;
    for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// In the worked example 0E and 11 make attribute 0x1E, 48 and 69 are literals, 19 02 is three
// spaces, 18 starts the next row at the first column, and 1A 01 CD repeats CD twice. Run counts
// are thus stored less one. Operands are read even where the length ends before them.
const std::vector<DecodeCase> DecodeCases = {
    {"worked example",
     {0x0E, 0x11, 0x48, 0x69, 0x19, 0x02, 0x18, 0x1A, 0x01, 0xCD}, 0, 10,
     Join({{{1, 1, 0x48, 0x1E}, {2, 1, 0x69, 0x1E}}, Run(3, 1, 3, ' ', 0x1E), Run(1, 2, 2, 0xCD, 0x1E)})},
    {"length 0 draws nothing", {0x41, 0x42}, 0, 0, {}},
    {"colour codes only draw nothing", {0x0E, 0x14, 0x1B, 0x03}, 0, 4, {}},
    {"a literal before any colour is black on black", {0x41}, 0, 1, {{1, 1, 0x41, 0x00}}},
    {"19 00 is one space", {0x07, 0x19, 0x00}, 0, 3, {{1, 1, ' ', 0x07}}},
    {"19 FF runs 256 spaces over the row ends", {0x07, 0x19, 0xFF}, 0, 3, Run(1, 1, 256, ' ', 0x07)},
    {"1A 00 05 is one cell of 05", {0x0F, 0x1A, 0x00, 0x05}, 0, 4, {{1, 1, 0x05, 0x0F}}},
    {"a new line after a long run goes below the row start",
     {0x07, 0x1A, 0x59, 0x41, 0x18, 0x42}, 0, 6,
     Join({Run(1, 1, 90, 0x41, 0x07), {{1, 2, 0x42, 0x07}}})},
    {"1C to 1F do nothing and count one byte each", {0x1C, 0x1D, 0x1E, 0x1F, 0x41, 0x42}, 0, 5, {{1, 1, 0x41, 0x00}}},
    {"two blink codes cancel", {0x1B, 0x1B, 0x41}, 0, 3, {{1, 1, 0x41, 0x00}}},
    {"a foreground code keeps blink", {0x1B, 0x0E, 0x41}, 0, 3, {{1, 1, 0x41, 0x8E}}},
    {"a background code keeps foreground and blink", {0x1B, 0x0E, 0x12, 0x41}, 0, 4, {{1, 1, 0x41, 0xAE}}},
    {"destination 1300 returns to column 11", {0x07, 0x41, 0x18, 0x42}, 1300, 4, {{11, 9, 0x41, 0x07}, {11, 10, 0x42, 0x07}}},
    {"a length that counts 1A but not its operands draws the run", {0x1A, 0x02, 0x43, 0x44}, 0, 1, Run(1, 1, 3, 0x43, 0x00)},
    {"a length that counts 1A and its count byte draws the run", {0x1A, 0x01, 0x43, 0x44}, 0, 2, Run(1, 1, 2, 0x43, 0x00)},
    {"a length that counts 19 but not its operand draws the run", {0x19, 0x01, 0x44}, 0, 1, Run(1, 1, 2, ' ', 0x00)},
    {"cells past the end of the buffer are dropped", {0x07, 0x41, 0x42, 0x43}, 3996, 4, {{79, 25, 0x41, 0x07}, {80, 25, 0x42, 0x07}}},
    {"a run past the end of the buffer is cut there", {0x07, 0x19, 0xFF}, 3990, 3, Run(76, 25, 5, ' ', 0x07)},
};

class DecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, ChangesExactlyTheExpectedCells) {
    const DecodeCase& c = GetParam();
    StartScriptedConsole({});
    for (int i = 0; i < ScreenBytes; i += 2) {
        console.screen[i] = '.';
        console.screen[i + 1] = 0x5A;
    }
    ScreenBuffer expected = console.screen;
    // Later writes win, which the case with a new line after a long run needs: its last literal
    // overwrites a cell of the run.
    for (const Write& w : c.writes) {
        expected[CellOffset(w.column, w.row)] = w.character;
        expected[CellOffset(w.column, w.row) + 1] = w.attribute;
    }
    const Console before = console;
    DrawCrunched(c.image.data(), c.destination, c.length);
    EXPECT_EQ(console.screen, expected) << c.what;
    EXPECT_EQ(console.cursorX, before.cursorX);
    EXPECT_EQ(console.cursorY, before.cursorY);
    EXPECT_EQ(console.textAttribute, before.textAttribute);
}

// The name generator is needed because test names can't hold the spaces found in the labels.
INSTANTIATE_TEST_SUITE_P(Images, DecodeTest, ::testing::ValuesIn(DecodeCases),
                         [](const auto& info) { return test::CaseName(info.param.what); });

}  // namespace
}  // namespace quorvix
