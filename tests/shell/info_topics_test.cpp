#include <gtest/gtest.h>

#include <vector>

#include "console/console.h"
#include "screens/catalogue.h"
#include "shell/info_topics.h"
#include "support/test_support.h"

namespace quorvix {
namespace {

// The screen that page index (0-based) of the topic must show.
ScreenBuffer ExpectedPage(InfoTopicId topic, std::size_t index) {
    const InfoPage& page = InfoTopicPages(topic)[index];
    const ScreenBuffer saved = console.screen;
    DrawCrunched(*page.image, 0);
    for (std::size_t i = 0; i < page.statusText.size(); ++i) {
        console.screen[CellOffset(page.statusColumn + static_cast<int>(i), 25)] = page.statusText[i];
        console.screen[CellOffset(page.statusColumn + static_cast<int>(i), 25) + 1] = 0x07;
    }
    const ScreenBuffer expected = console.screen;
    console.screen = saved;
    return expected;
}

ScreenBuffer MenuScreen() {
    const ScreenBuffer saved = console.screen;
    DrawCrunched(MainMenuImage, MainMenuOffset);
    const ScreenBuffer menu = console.screen;
    console.screen = saved;
    return menu;
}

struct PagingCase {
    const char* what;
    InfoTopicId topic;
    std::vector<KeyEvent> keys;         // Esc follows
    std::vector<std::size_t> pages;     // the page shown at each key wait, Esc's wait included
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
    EXPECT_EQ(console.screen, MenuScreen());
    EXPECT_EQ(console.cursorShape, CursorHidden);
    EXPECT_EQ(GetWindow(), FullScreen);
}

INSTANTIATE_TEST_SUITE_P(Topics, PagingTest, ::testing::ValuesIn(PagingCases),
                         [](const auto& info) { return test::CaseName(info.param.what); });

TEST(InfoTopicsTest, StatusTextsStandAtTheirColumns) {
    struct Expected {
        InfoTopicId topic;
        std::vector<std::pair<const char*, int>> pages;
    };
    const char* first = "<PgDn> next screen, <Esc> to go to main menu";
    const char* last = "<PgUp> previous screen, <Esc> to go to main menu";
    const char* midG = "<PgUp> previous screen, <PgDn> next screen, <Esc> to go to main menu";
    const char* midH = "<PgDn> next screen, <PgUp> previous screen, <Esc> to go to main menu";
    const Expected table[] = {
        {InfoTopicId::General, {{first, 18}, {last, 16}}},
        {InfoTopicId::Structure, {{first, 18}, {last, 16}}},
        {InfoTopicId::Council, {{first, 18}, {midG, 6}, {last, 16}}},
        {InfoTopicId::Methods, {{first, 18}, {midH, 7}, {midH, 7}, {midH, 7}, {midH, 7}, {midH, 7}, {last, 16}}},
        {InfoTopicId::Newcomer, {{first, 18}, {last, 16}}},
    };
    for (const Expected& e : table) {
        const auto pages = InfoTopicPages(e.topic);
        ASSERT_EQ(pages.size(), e.pages.size());
        for (std::size_t i = 0; i < pages.size(); ++i) {
            EXPECT_EQ(pages[i].statusText, e.pages[i].first);
            EXPECT_EQ(pages[i].statusColumn, e.pages[i].second);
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
    // Alt-] has the scan code 27, the code of Esc: it must not leave either.
    const std::vector<KeyEvent> keys = {KeyPgUp, KeyPgDn, KeyEnter, 'q', KeyDown, Extended(27), KeyEsc};
    const test::RunResult result = test::RunScripted(keys, [] { ShowInfoTopic(InfoTopicId::Rules); });
    ASSERT_TRUE(result.returned);
    ASSERT_EQ(Script().shots.size(), 7u);  // a scan code is read without a wait
    ScreenBuffer rules{};
    const ScreenBuffer menu = console.screen;
    DrawCrunched(RulesImage, RulesOffset);
    rules = console.screen;
    console.screen = menu;
    for (const ScreenShot& shot : Script().shots) EXPECT_EQ(shot.screen, rules);
    EXPECT_EQ(console.screen, MenuScreen());
}

TEST(InfoTopicsTest, ATopicChosenAgainStartsOnItsFirstPage) {
    test::RunScripted({KeyPgDn, KeyEsc}, [] { ShowInfoTopic(InfoTopicId::General); });
    test::Continue({KeyEsc}, [] { ShowInfoTopic(InfoTopicId::General); });
    EXPECT_EQ(Script().shots.back().screen, ExpectedPage(InfoTopicId::General, 0));
}

}  // namespace
}  // namespace quorvix
