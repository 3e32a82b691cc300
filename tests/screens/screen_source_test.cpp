// The screen compiler takes well-formed sources and refuses the rest with a message naming the line.
#include "screenc/screen_source.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"

namespace quorvix {
namespace {

// A source of one 2 x 1 image with these header lines.
std::string Source(const std::string& header) {
    return header + "\nkind crunched\nlegend\n.  07\nY  1E\ntext\n|AB|\ncolours\n|.Y|\n";
}

TEST(ScreenSourceTest, ReadsTheHeaderAndTheCells) {
    ScreenSource source;
    std::string error;
    // Columns 79 and 80 of row 25 are the last place where a 2 x 1 image fits.
    ASSERT_TRUE(ParseScreenSource(Source("image E\nat 79 25\nsize 2 1"), source, error)) << error;
    EXPECT_EQ(source.name, "E");
    EXPECT_EQ(source.column, 79);
    EXPECT_EQ(source.row, 25);
    // A row is 80 cells of two bytes: 24 rows above and 78 cells to the left give 3840 + 156 =
    // 3996.
    EXPECT_EQ(SourceDestination(source), 160 * 24 + 2 * 78);
    ASSERT_EQ(source.cells.size(), 2u);
    EXPECT_EQ(source.cells[0], (SourceCell{'A', 0x07}));
    EXPECT_EQ(source.cells[1], (SourceCell{'B', 0x1E}));
}

TEST(ScreenSourceTest, ReadsPlacesInTheImagesCells) {
    ScreenSource source;
    std::string error;
    // A place is a name, column, row, width and an optional height, counted from 1 inside the
    // image; Both covers the image's two cells.
    ASSERT_TRUE(ParseScreenSource(Source("image E\nat 79 25\nsize 2 1\nplace Left 1 1 1\nplace Both 1 1 2 1"),
                                  source, error))
        << error;
    ASSERT_EQ(source.places.size(), 2u);
    EXPECT_EQ(source.places[0].name, "Left");
    EXPECT_EQ(source.places[1].width, 2);
    EXPECT_EQ(source.places[1].height, 1);
    EXPECT_EQ(source.places[0].height, 1) << "one row unless a height is given";
}

struct RefusedCase {
    const char* what;
    const char* header;
    const char* message;  // the error holds this text
};

// The large numbers guard against overflow: 4294967298 is 2^32 + 2 and would pass as height 2 if
// cut to 32 bits, while 2147483647 is the largest 32-bit int, so adding a width to it would
// overflow.
const RefusedCase RefusedCases[] = {
    {"a column past an int", "image E\nat 2147483647 1\nsize 2 1",
     "line 2: the position is a column from 1 to 80"},
    {"a row past an int", "image E\nat 1 99999999999\nsize 2 1", "line 2: the position"},
    {"a negative column", "image E\nat -1 1\nsize 2 1", "line 2: the position"},
    {"column 0", "image E\nat 0 1\nsize 2 1", "line 2: the position"},
    {"row 26", "image E\nat 1 26\nsize 2 1", "line 2: the position"},
    {"a signed row", "image E\nat 1 +3\nsize 2 1", "line 2: the position"},
    {"a width past an int", "image E\nat 1 1\nsize 2147483647 1", "line 3: the size is a width from 1 to 80"},
    {"a height past an int", "image E\nat 1 1\nsize 2 4294967298", "line 3: the size"},
    {"width 0", "image E\nat 1 1\nsize 0 1", "line 3: the size"},
    {"an image past the right edge", "image E\nat 80 1\nsize 2 1", "does not fit on the 80 x 25 screen"},
    {"a name that is no identifier", "image E-1\nat 1 1\nsize 2 1",
     "line 1: an image name is a capital letter"},
    {"a name with a quote", "image E\"\nat 1 1\nsize 2 1", "line 1: an image name"},
    {"a lower-case name", "image e\nat 1 1\nsize 2 1", "line 1: an image name"},
    {"no name", "at 1 1\nsize 2 1", "no image name"},
    {"no size", "image E\nat 1 1", "size must come before the rows"},
    {"a place wider than the image", "image E\nat 1 1\nsize 2 1\nplace P 2 1 2",
     "the place P does not lie inside"},
    {"a place below the image", "image E\nat 1 1\nsize 2 1\nplace P 1 1 1 2",
     "the place P does not lie inside"},
    {"a place at column 0", "image E\nat 1 1\nsize 2 1\nplace P 0 1 1", "line 4: a place is a name"},
    {"a place without a width", "image E\nat 1 1\nsize 2 1\nplace P 1 1", "line 4: unknown header line"},
    {"a place name that is no identifier", "image E\nat 1 1\nsize 2 1\nplace p 1 1 1",
     "line 4: a place name"},
};

class RefusedSourceTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedSourceTest, SaysWhatIsWrongAndWhere) {
    const RefusedCase& c = GetParam();
    ScreenSource source;
    std::string error;
    // A source that is taken has no message to look at, so the case ends here.
    ASSERT_FALSE(ParseScreenSource(Source(c.header), source, error));
    // Looks for part of the message, so the table need not repeat the full wording.
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
}

// The descriptions hold spaces, which gtest does not take in a case name, so they go through
// CaseName.
INSTANTIATE_TEST_SUITE_P(Headers, RefusedSourceTest, testing::ValuesIn(RefusedCases),
                         [](const auto& info) { return test::CaseName(info.param.what); });

}  // namespace
}  // namespace quorvix
