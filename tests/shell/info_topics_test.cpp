#include "shell/info_topics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "console/console.h"
#include "screens/catalogue.h"
#include "support/test_support.h"

namespace quorvix {
namespace {

constexpr InfoTopicId PagedTopics[] = {InfoTopicId::General, InfoTopicId::Structure, InfoTopicId::Council,
                                       InfoTopicId::Methods, InfoTopicId::Newcomer};

// A page's image alone, as drawn over the whole screen.
ScreenBuffer ImageOf(const InfoPage& page) {
    const ScreenBuffer saved = console.screen;
    DrawCrunched(*page.image, 0);
    const ScreenBuffer image = console.screen;
    console.screen = saved;
    return image;
}

// The screen that page index (0-based) of the topic must show: its image and its status text.
ScreenBuffer ExpectedPage(InfoTopicId topic, std::size_t index) {
    const InfoPage& page = InfoTopicPages(topic)[index];
    ScreenBuffer expected = ImageOf(page);
    for (std::size_t i = 0; i < page.statusText.size(); ++i) {
        expected[CellOffset(page.statusColumn + static_cast<int>(i), 25)] = page.statusText[i];
        expected[CellOffset(page.statusColumn + static_cast<int>(i), 25) + 1] = 0x07;
    }
    return expected;
}

struct PagingCase {
    const char* what;
    InfoTopicId topic;
    std::vector<KeyEvent> keys;      // Esc follows
    std::vector<std::size_t> pages;  // the page shown at each key wait, Esc's wait included
};

const std::vector<PagingCase> PagingCases = {
    {"A stops at both ends", InfoTopicId::General, {KeyPgUp, KeyPgDn, KeyPgDn, KeyPgUp}, {0, 0, 1, 1, 0}},
    {"C pages forward and back", InfoTopicId::Structure, {KeyPgDn, KeyPgUp}, {0, 1, 0}},
    {"G walks its three pages", InfoTopicId::Council, {KeyPgDn, KeyPgDn, KeyPgDn, KeyPgUp}, {0, 1, 2, 2, 1}},
    {"H reaches page 7 and stops",
     InfoTopicId::Methods,
     {KeyPgDn, KeyPgDn, KeyPgDn, KeyPgDn, KeyPgDn, KeyPgDn, KeyPgDn, KeyPgUp},
     {0, 1, 2, 3, 4, 5, 6, 6, 5}},
    {"I pages once", InfoTopicId::Newcomer, {KeyPgDn}, {0, 1}},
    {"the wheel pages as PgUp and PgDn do",
     InfoTopicId::Council,
     {KeyWheelUp, KeyWheelDown, KeyWheelDown, KeyWheelDown, KeyWheelUp},
     {0, 0, 1, 2, 2, 1}},
    {"a click or a paste keeps the page",
     InfoTopicId::General,
     {KeyPgDn, ClickAt(40, 12), PasteOf("x")},
     {0, 1, 1, 1}},
    {"other keys keep the page",
     InfoTopicId::Methods,
     {KeyPgDn, KeyDown, KeyUp, 'a', KeyEnter, Extended(ScanF1), KeyHome},
     {0, 1, 1, 1, 1, 1, 1, 1}},
};

class PagingTest : public ::testing::TestWithParam<PagingCase> {};

TEST_P(PagingTest, ShowsThePageOfEveryKey) {
    const PagingCase& c = GetParam();
    std::vector<KeyEvent> keys = c.keys;
    keys.push_back(KeyEsc);
    const test::RunResult result = test::RunScripted(keys, [&] { ShowInfoTopic(c.topic); });
    ASSERT_TRUE(result.returned) << c.what;
    ASSERT_EQ(Script().shots.size(), c.pages.size()) << c.what;
    for (std::size_t i = 0; i < c.pages.size(); ++i) {
        EXPECT_EQ(Script().shots[i].screen, ExpectedPage(c.topic, c.pages[i])) << c.what << ", wait " << i;
    }
    EXPECT_EQ(console.screen, Script().shots.back().screen) << "leaving draws nothing";
    EXPECT_EQ(GetWindow(), FullScreen);
}

INSTANTIATE_TEST_SUITE_P(Topics, PagingTest, ::testing::ValuesIn(PagingCases),
                         [](const auto& info) { return test::CaseName(info.param.what); });

// The pages are drawn at offset 0: their images must cover the whole screen.
void ExpectFullScreen(const CrunchedImage& image) {
    const auto entry = std::find_if(ScreenCatalogue.begin(), ScreenCatalogue.end(),
                                    [&](const ScreenEntry& e) { return e.image == &image; });
    ASSERT_NE(entry, ScreenCatalogue.end());
    EXPECT_EQ(CellOffset(entry->column, entry->row), 0) << entry->name;
    EXPECT_EQ(entry->width, ScreenColumns) << entry->name;
    EXPECT_EQ(entry->height, ScreenRows) << entry->name;
}

// The pages' table, checked once against their images: each status text lies inside the page's bottom
// border, over border line only, and offers exactly the keys that move from that page.
TEST(InfoTopicsTest, EveryStatusTextOverwritesOnlyTheBottomBorderAndNamesItsKeys) {
    for (InfoTopicId topic : PagedTopics) {
        const auto pages = InfoTopicPages(topic);
        ASSERT_GE(pages.size(), 2u);
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const InfoPage& page = pages[i];
            ExpectFullScreen(*page.image);
            const int first = page.statusColumn;
            const int last = first + static_cast<int>(page.statusText.size()) - 1;
            ASSERT_GE(first, 2);
            ASSERT_LE(last, 79);
            const ScreenBuffer image = ImageOf(page);
            for (int column = first; column <= last; ++column) {
                EXPECT_EQ(test::CharAt(image, column, 25), 0xCD) << column;
                EXPECT_EQ(test::AttrAt(image, column, 25), 0x07) << column;
            }
            const std::string_view text = page.statusText;
            EXPECT_EQ(text.find("<PgUp> previous screen") != std::string_view::npos, i > 0) << text;
            EXPECT_EQ(text.find("<PgDn> next screen") != std::string_view::npos, i + 1 < pages.size())
                << text;
            EXPECT_TRUE(text.ends_with("<Esc> to go to main menu")) << text;
        }
    }
    EXPECT_TRUE(InfoTopicPages(InfoTopicId::Rules)[0].statusText.empty());
    ExpectFullScreen(*InfoTopicPages(InfoTopicId::Rules)[0].image);
}

// The four status lines and the cells they cover: first pages, last pages, and the middle pages of G and H
// (which name their keys in opposite orders).
TEST(InfoTopicsTest, StatusLinesCoverTheirColumns) {
    struct Line {
        InfoTopicId topic;
        std::size_t page;
        std::string_view text;
        int first, last;
    };
    const Line lines[] = {
        {InfoTopicId::General, 0, "<PgDn> next screen, <Esc> to go to main menu", 18, 61},
        {InfoTopicId::General, 1, "<PgUp> previous screen, <Esc> to go to main menu", 16, 63},
        {InfoTopicId::Council, 1, "<PgUp> previous screen, <PgDn> next screen, <Esc> to go to main menu", 6,
         73},
        {InfoTopicId::Methods, 1, "<PgDn> next screen, <PgUp> previous screen, <Esc> to go to main menu", 7,
         74},
    };
    for (const Line& line : lines) {
        const InfoPage& page = InfoTopicPages(line.topic)[line.page];
        EXPECT_EQ(page.statusText, line.text);
        EXPECT_EQ(page.statusColumn, line.first);
        EXPECT_EQ(page.statusColumn + static_cast<int>(page.statusText.size()) - 1, line.last);
    }
    // Every page of a kind shows its kind's line.
    for (InfoTopicId topic : PagedTopics) {
        const auto pages = InfoTopicPages(topic);
        const auto& middle = InfoTopicPages(topic)[1];
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const InfoPage& like = i == 0                  ? InfoTopicPages(InfoTopicId::General)[0]
                                   : i + 1 == pages.size() ? InfoTopicPages(InfoTopicId::General)[1]
                                                           : middle;
            EXPECT_EQ(pages[i].statusText, like.statusText);
            EXPECT_EQ(pages[i].statusColumn, like.statusColumn);
        }
    }
}

TEST(InfoTopicsTest, GoingToTheLastCouncilPageLeavesNoRemnantOfTheLongerText) {
    test::RunScripted({KeyPgDn, KeyPgDn, KeyEsc}, [] { ShowInfoTopic(InfoTopicId::Council); });
    const ScreenBuffer& page3 = Script().shots[2].screen;
    EXPECT_EQ(test::TextAt(page3, 16, 25, 48), "<PgUp> previous screen, <Esc> to go to main menu");
    for (int column : {6, 10, 15, 64, 70, 73}) EXPECT_EQ(test::CharAt(page3, column, 25), 0xCD) << column;
}

TEST(InfoTopicsTest, RulesWaitForEscOnlyAndDrawOnce) {
    // Alt-] has the scan code 27, the code of Esc: it must not leave either; nor the mouse or a paste of
    // an Esc.
    const std::vector<KeyEvent> keys = {KeyPgUp,         KeyPgDn,      KeyEnter,     'q',
                                        KeyDown,         Extended(27), KeyWheelDown, ClickAt(40, 25),
                                        PasteOf("\x1b"), KeyEsc};
    const test::RunResult result = test::RunScripted(keys, [] { ShowInfoTopic(InfoTopicId::Rules); });
    ASSERT_TRUE(result.returned);
    ASSERT_EQ(Script().shots.size(), keys.size());  // a scan code is read without a wait
    const ScreenBuffer rules = ImageOf(InfoTopicPages(InfoTopicId::Rules)[0]);
    for (const ScreenShot& shot : Script().shots) EXPECT_EQ(shot.screen, rules);
    EXPECT_EQ(console.screen, rules);
}

TEST(InfoTopicsTest, ATopicChosenAgainStartsOnItsFirstPage) {
    test::RunScripted({KeyPgDn, KeyEsc}, [] { ShowInfoTopic(InfoTopicId::General); });
    test::Continue({KeyEsc}, [] { ShowInfoTopic(InfoTopicId::General); });
    EXPECT_EQ(Script().shots.back().screen, ExpectedPage(InfoTopicId::General, 0));
}

}  // namespace
}  // namespace quorvix
