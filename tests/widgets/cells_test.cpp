#include "widgets/cells.h"

#include <gtest/gtest.h>

#include <string>

#include "console/console.h"
#include "support/test_support.h"

namespace quorvix {
namespace {

using test::AttrAt;
using test::CharAt;
using test::TextAt;

TEST(PadRightTest, FillsToTheWidth) {
    EXPECT_EQ(PadRight("", 78), std::string(78, ' '));
    const std::string full(78, 'q');
    EXPECT_EQ(PadRight(full, 78), full);
    EXPECT_EQ(PadRight("abc", 5), "abc  ");
    EXPECT_EQ(PadRight("abc", 0).size(), 255u);  // the count wraps as an 8-bit number; the text holds 255
}
TEST(PaddedTest, CutsOrFillsToTheWidth) {
    struct Case {
        std::string_view text;
        uint8_t width;
        std::string padded;
    };
    const Case cases[] = {
        {"", 3, "   "}, {"abc", 5, "abc  "}, {"abcdef", 4, "abcd"}, {"abc", 0, ""}, {"abc", 3, "abc"},
    };
    for (const Case& c : cases) EXPECT_EQ(Padded(c.text, c.width), c.padded) << c.text << " " << int{c.width};
}

TEST(PutCellsTest, WritesWhateverTheWindowAndStopsAtTheScreensEdge) {
    test::FillScreen();
    SetWindow(10, 10, 20, 12);
    PutCells(77, 3, "abcdef", 0x1E);
    EXPECT_EQ(TextAt(console.screen, 76, 3, 5), "~abcd");
    EXPECT_EQ(AttrAt(console.screen, 80, 3), 0x1E);
    EXPECT_EQ(CharAt(console.screen, 1, 4), '~') << "nothing runs on into the next row";
    EXPECT_EQ(console.cursorX, 10);
    EXPECT_EQ(console.cursorY, 10);
    SetWindow(1, 1, ScreenColumns, ScreenRows);
}

TEST(DrawBoxTest, DrawsDoubleLinesWithTheTitleAndTheNoteCentred) {
    test::FillScreen();
    DrawBox(5, 2, 12, 4, " Ab ", " Cd ");
    EXPECT_EQ(TextAt(console.screen, 5, 2, 12), "\xC9\xCD\xCD\xCD Ab \xCD\xCD\xCD\xBB");
    EXPECT_EQ(TextAt(console.screen, 5, 3, 12), "\xBA          \xBA");
    EXPECT_EQ(TextAt(console.screen, 5, 4, 12), "\xBA          \xBA");
    EXPECT_EQ(TextAt(console.screen, 5, 5, 12), "\xC8\xCD\xCD\xCD Cd \xCD\xCD\xCD\xBC");
    EXPECT_EQ(AttrAt(console.screen, 10, 3), BoxAttribute);
    EXPECT_EQ(CharAt(console.screen, 4, 3), '~');
    EXPECT_EQ(CharAt(console.screen, 17, 3), '~');
}

TEST(DrawBoxTest, ATitleTooLongKeepsTwoLinesEachSide) {
    test::FillScreen();
    DrawBox(1, 1, 10, 3, "0123456789", "");
    EXPECT_EQ(TextAt(console.screen, 1, 1, 10),
              "\xC9\xCD"
              "012345"
              "\xCD\xBB");
}

}  // namespace
}  // namespace quorvix
