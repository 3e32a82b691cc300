#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "screens/catalogue.h"
#include "shell/program.h"
#include "support/test_support.h"

namespace quorvix {
namespace {

constexpr KeyEvent AnyKey = ' ';

// Runs the whole program with these keys after the opening screen's key.
test::RunResult RunProgram(std::vector<KeyEvent> keys, std::vector<std::string> args = {},
                           bool monochrome = false, KeyEvent openingKey = AnyKey) {
    keys.insert(keys.begin(), openingKey);
    std::vector<std::string> storage = {"quorvix"};
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : storage) argv.push_back(arg.data());
    const FrontEnd* installed = nullptr;
    return test::RunScripted(
        keys,
        [&] {
            installed = &console.frontEnd;
            RunQuorvix(static_cast<int>(argv.size()), argv.data(), *installed);
        },
        monochrome);
}

// The row of the bar in a screen: the one row of 8-18 whose columns 2-79 are all 70.
int BarRow(const ScreenBuffer& screen) {
    int found = 0;
    for (int row = 8; row <= 18; ++row) {
        bool bar = true;
        for (int column = 2; column <= 79; ++column) bar = bar && test::AttrAt(screen, column, row) == 0x70;
        if (bar) found = found == 0 ? row : -1;
    }
    return found;
}

TEST(OpeningScreenTest, ShowsTheCellsAndWaitsForAKey) {
    RunProgram({'x'});
    const ScreenBuffer& opening = Script().shots[0].screen;
    for (int row = 1; row <= OpeningScreenHeight; ++row) {
        for (int column = 1; column <= OpeningScreenWidth; ++column) {
            const int cell = 2 * ((row - 1) * OpeningScreenWidth + column - 1);
            ASSERT_EQ(test::CharAt(opening, column, row), OpeningScreenCells[cell]) << column << "," << row;
            ASSERT_EQ(test::AttrAt(opening, column, row), OpeningScreenCells[cell + 1])
                << column << "," << row;
        }
        EXPECT_EQ(test::TextAt(opening, 79, row, 2), "  ");
    }
    EXPECT_EQ(test::TextAt(opening, 1, 24, 31), "Press any key to continue . . .");
    EXPECT_EQ(test::AttrAt(opening, 1, 24), 0x07);
}

TEST(OpeningScreenTest, AnExtendedKeyOnlyLeavesTheOpeningScreen) {
    // Up's scan code is the code of H, PgUp's of I, F7's of A: none may choose a menu item.
    for (KeyEvent key : {KeyUp, KeyHome, KeyPgUp, Extended(ScanF7)}) {
        const test::RunResult result = RunProgram({'x'}, {}, false, key);
        ASSERT_TRUE(result.ended);
        EXPECT_EQ(Script().shots.size(), 2u) << key;  // the opening screen's wait, then the menu's
    }
}

TEST(OpeningScreenTest, AClickGoesOnAndTheWheelOrAPasteDoNot) {
    const test::RunResult click = RunProgram({'x'}, {}, false, ClickAt(10, 20));
    ASSERT_TRUE(click.ended);
    EXPECT_EQ(Script().shots.size(), 2u);
    // Each of these is passed over; the space then leaves the opening screen.
    const test::RunResult others = RunProgram({KeyWheelUp, PasteOf("x"), ' ', 'x'}, {}, false, KeyWheelDown);
    ASSERT_TRUE(others.ended);
    EXPECT_EQ(Script().shots.size(), 5u);
    EXPECT_EQ(test::TextAt(Script().shots[3].screen, 1, 24, 31), "Press any key to continue . . .");
    EXPECT_EQ(BarRow(Script().shots[4].screen), 8) << "the wheel on the opening screen does not move the bar";
}

TEST(OpeningScreenTest, MonochromeShowsTheLowerRowsPlain) {
    RunProgram({'x'}, {}, true);
    const ScreenBuffer& opening = Script().shots[0].screen;
    for (int row = 14; row <= 24; ++row) {
        for (int column = 1; column <= 80; ++column) ASSERT_EQ(test::AttrAt(opening, column, row), 0x07);
    }
    for (int row = 1; row <= 13; ++row) {
        for (int column = 1; column <= OpeningScreenWidth; ++column) {
            const int cell = 2 * ((row - 1) * OpeningScreenWidth + column - 1);
            ASSERT_EQ(test::AttrAt(opening, column, row), OpeningScreenCells[cell + 1]);
        }
    }
}

TEST(MainMenuTest, TheBarMovesAndWraps) {
    struct Case {
        std::vector<KeyEvent> keys;
        int row;
    };
    const Case cases[] = {
        {{}, 8},
        {{KeyDown}, 9},
        {{KeyUp}, 18},
        {{KeyUp, KeyDown}, 8},
        {{KeyUp, KeyUp}, 17},
        {{KeyLeft, KeyRight, KeyPgUp, KeyPgDn, KeyHome, KeyEnd, Extended(ScanF1), 'k', '5', KeyEsc, 'Y'}, 8},
        {{KeyWheelDown}, 9},
        {{KeyWheelUp}, 18},
        {{KeyWheelDown, KeyWheelDown, KeyWheelUp}, 9},
        // Clicks off the items, on the border or the rows around them, and a paste leave the bar.
        {{ClickAt(1, 9), ClickAt(80, 9), ClickAt(40, 7), ClickAt(40, 19), ClickAt(40, 2), PasteOf("dj\r")},
         8},
    };
    for (const Case& c : cases) {
        std::vector<KeyEvent> keys = c.keys;
        keys.push_back('x');
        ASSERT_TRUE(RunProgram(keys).ended);
        const ScreenBuffer& last = Script().shots[Script().shots.size() - 1].screen;
        EXPECT_EQ(BarRow(last), c.row) << "after " << c.keys.size() << " keys";
    }
}

TEST(MainMenuTest, ARowTheBarLeftIsYellowFromColumnTwo) {
    RunProgram({KeyDown, 'x'});
    const ScreenBuffer& last = Script().shots.back().screen;
    for (int column = 2; column <= 79; ++column) EXPECT_EQ(test::AttrAt(last, column, 8), 0x0E) << column;
    EXPECT_EQ(test::AttrAt(last, 1, 8), 0x07);
    EXPECT_EQ(test::AttrAt(last, 80, 8), 0x07);
}

// The menu as it shows with the bar on a row.
ScreenBuffer MenuWithBarOn(int row) {
    const ScreenBuffer saved = console.screen;
    DrawCrunched(MainMenuImage, MainMenuOffset);
    PaintAttribute(static_cast<uint8_t>(row), 2, 78, 0x70);
    const ScreenBuffer menu = console.screen;
    console.screen = saved;
    return menu;
}

TEST(MainMenuTest, TheBarStaysOnItsItemAcrossAnAction) {
    RunProgram({KeyDown, KeyDown, KeyDown, KeyDown, 'c', KeyEsc, 'x'});
    const ScreenShot& back = Script().shots.back();
    EXPECT_EQ(back.screen, MenuWithBarOn(12));
    EXPECT_EQ(back.cursorShape, CursorHidden);
}

struct ActionCase {
    const char* what;
    std::vector<KeyEvent> keys;  // choose the item and leave it
    int barRow;                  // where the bar stood when the item was chosen
};

// After every action, whatever it showed and whichever way it was left, the menu stands again whole,
// with the bar where it was, the cursor hidden and the window the whole screen.
const ActionCase ActionCases[] = {
    {"A general information", {'a', KeyPgDn, KeyEsc}, 8},
    {"B rules", {'b', KeyEsc}, 8},
    {"C structure", {'c', KeyPgDn, KeyEsc}, 8},
    {"D conferences", {'d', KeyDown, KeyEsc}, 8},
    {"E systems", {'e', KeyEsc}, 8},
    {"F nodelist", {'f', KeyDown, KeyEsc}, 8},
    {"G council", {'g', KeyPgDn, KeyEsc}, 8},
    {"H methods", {'h', KeyEsc}, 8},
    {"I newcomer", {'i', KeyPgDn, KeyEsc}, 8},
    {"J application refused at its question", {'j', 'n'}, 8},
    {"J application left by Esc", {'j', 'y', KeyEsc}, 8},
    {"Enter on the bar's item", {KeyDown, KeyDown, KeyEnter, KeyPgDn, KeyEsc}, 10},
};

class MenuActionTest : public testing::TestWithParam<ActionCase> {};

TEST_P(MenuActionTest, TheMenuStandsAgainAfterTheAction) {
    test::ScratchDir dir;
    dir.write("QUORVIX.CNF", "Conference one\r\nConference two\r\n");
    dir.write("QUORVIX.BBS", "System one\r\n");
    dir.write("QUORLIST.001", ";A list\r\nZone,2,Zone_Two,City,Ann,1-555-555-0100,9600,CM\r\n");
    std::vector<KeyEvent> keys = GetParam().keys;
    keys.push_back('x');
    const test::RunResult result = RunProgram(keys);
    ASSERT_TRUE(result.ended);
    EXPECT_EQ(result.exitCode, 0);
    const ScreenShot& back = Script().shots.back();
    EXPECT_EQ(back.screen, MenuWithBarOn(GetParam().barRow));
    EXPECT_EQ(back.cursorShape, CursorHidden);
    // The bar's row is found through the window: it is the whole screen again.
    EXPECT_EQ(back.cursorX, 2);
    EXPECT_EQ(back.cursorY, GetParam().barRow);
}

TEST(MainMenuTest, AClickOnAnItemMovesTheBarThereAndChoosesIt) {
    // Item C's row, clicked at either end of its bar and on its text.
    for (uint8_t column : {2, 20, 79}) {
        ASSERT_TRUE(RunProgram({ClickAt(column, 10), KeyEsc, 'x'}).ended);
        const ScreenBuffer& topic = Script().shots[2].screen;
        EXPECT_EQ(test::RowText(topic, 25).find("<PgDn> next screen"), 17u) << "topic C's first page";
        EXPECT_EQ(Script().shots.back().screen, MenuWithBarOn(10)) << "the bar stays on the clicked item";
    }
    const test::RunResult exit = RunProgram({ClickAt(30, 18)});
    ASSERT_TRUE(exit.ended);
    EXPECT_EQ(exit.lastWords, "Thank you for considering Quorvix!");
}

TEST(MainMenuTest, TheHiddenCursorIsLeftOnTheBarsItemForScreenReaders) {
    RunProgram({KeyDown, KeyDown, 'a', KeyEsc, 'x'});
    const std::vector<ScreenShot>& shots = Script().shots;
    ASSERT_EQ(shots.size(), 6u);
    const int expected[][2] = {{0, 0}, {20, 8}, {20, 9}, {20, 10}, {0, 0}, {20, 10}};
    for (std::size_t i = 0; i < shots.size(); ++i) {
        EXPECT_EQ(shots[i].readerColumn, expected[i][0]) << "wait " << i;
        EXPECT_EQ(shots[i].readerRow, expected[i][1]) << "wait " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Items, MenuActionTest, testing::ValuesIn(ActionCases),
                         [](const auto& info) { return test::CaseName(info.param.what); });

TEST(MainMenuTest, ExitsWithTheClosingMessage) {
    const std::vector<std::vector<KeyEvent>> ways = {{'X'}, {'x'}, {KeyUp, KeyEnter}};
    for (const auto& keys : ways) {
        const test::RunResult result = RunProgram(keys);
        ASSERT_TRUE(result.ended);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.lastWords, "Thank you for considering Quorvix!");
        EXPECT_EQ(test::RowText(console.screen, 1),
                  std::string("Thank you for considering Quorvix!") + std::string(46, ' '));
        EXPECT_EQ(console.cursorY, 2);
        EXPECT_EQ(console.cursorX, 1);
        EXPECT_EQ(console.cursorShape, CursorNormal);
    }
}

TEST(StartUpTest, NoSnowIsTheFirstArgumentInAnyCase) {
    const std::pair<std::vector<std::string>, bool> cases[] = {
        {{}, false},          {{"nosnow"}, true},   {{"NoSnow"}, true},       {{"NOSNOW"}, true},
        {{"/NOSNOW"}, false}, {{"NOSNOWS"}, false}, {{"x", "NOSNOW"}, false}, {{"NOSNOW", "x"}, true},
    };
    for (const auto& [args, noSnow] : cases) {
        RunProgram({'x'}, args);
        EXPECT_EQ(console.snowCheck, !noSnow) << (args.empty() ? "" : args[0]);
        EXPECT_TRUE(console.directOutput);
    }
}

}  // namespace
}  // namespace quorvix
