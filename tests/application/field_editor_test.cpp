#include "application/field_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace quorvix {
namespace {

using test::Keys;
using test::FillScreen;

using test::AttrAt;
using test::LastShot;
using test::RunScripted;
using test::TextAt;

constexpr uint8_t FieldColumn = 10;
constexpr uint8_t FieldRow = 5;
constexpr uint8_t PageAttribute = 0x4F;  // anything but the field's colours

struct Edited {
    std::string text;
    FieldExit exit = FieldExitEnter;
    test::RunResult run;
};

Edited Edit(std::string_view start, uint8_t width, std::vector<KeyEvent> keys, bool startEmpty = false,
            bool monochrome = false) {
    LimitedText<78> text(start);
    Edited edited;
    edited.run = RunScripted(
        std::move(keys),
        [&] {
            FillScreen();
            console.textAttribute = PageAttribute;
            edited.exit = EditField(FieldColumn, FieldRow, width, text, startEmpty);
        },
        monochrome);
    edited.text = text.str();
    return edited;
}

// The edit position that the cursor showed while the editor waited for its last key.
int PositionAtLastWait() {
    return LastShot().cursorX - FieldColumn + 1;
}

struct KeyCase {
    const char* name;
    std::string start;
    uint8_t width;
    std::vector<KeyEvent> keys;  // the last one leaves the field
    std::string text;
    int position;  // where the cursor stood before the last key
    CursorShape shape;
    bool startEmpty = false;
};

class FieldKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(FieldKeys, EditTheTextAndPlaceTheCursor) {
    const KeyCase& c = GetParam();
    const Edited edited = Edit(c.start, c.width, c.keys, c.startEmpty);
    ASSERT_TRUE(edited.run.returned);
    EXPECT_EQ(edited.text, c.text);
    EXPECT_EQ(PositionAtLastWait(), c.position);
    EXPECT_EQ(LastShot().cursorY, FieldRow);
    EXPECT_EQ(LastShot().cursorShape, c.shape);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FieldKeys,
    testing::Values(
        KeyCase{"FillsTheFieldThenRefuses", "abc", 5, Keys({TypedKeys("def"), {KeyEnter}}), "abcde", 6,
                CursorNormal},
        KeyCase{"RightIsRefusedOnTheLastCell",
                "abcde",
                5,
                {KeyLeft, KeyRight, KeyEnter},
                "abcde",
                5,
                CursorNormal},
        KeyCase{"EndGoesPastTheLastCell", "abcde", 5, {KeyLeft, KeyEnd, KeyEnter}, "abcde", 6, CursorNormal},
        KeyCase{"RightStopsAfterTheText", "ab", 5, {KeyRight, KeyRight, KeyEnter}, "ab", 3, CursorNormal},
        KeyCase{"RightMovesWithinTheText",
                "abc",
                5,
                {KeyHome, KeyRight, KeyRight, KeyEnter},
                "abc",
                3,
                CursorNormal},
        KeyCase{
            "LeftStopsAtTheFirstCell", "ab", 5, {KeyLeft, KeyLeft, KeyLeft, KeyEnter}, "ab", 1, CursorNormal},
        KeyCase{"InsertRefusedOnAFullText",
                "abcde",
                5,
                {KeyHome, KeyIns, 'x', KeyEnter},
                "abcde",
                1,
                CursorBlock},
        KeyCase{
            "OverwriteReplacesOnAFullText", "abcde", 5, {KeyHome, 'x', KeyEnter}, "xbcde", 2, CursorNormal},
        KeyCase{"OverwriteInTheMiddle", "abc", 5, {KeyHome, KeyRight, 'X', KeyEnter}, "aXc", 3, CursorNormal},
        KeyCase{"InsertShiftsTheRest",
                "ace",
                5,
                {KeyHome, KeyRight, KeyIns, 'b', KeyEnter},
                "abce",
                3,
                CursorBlock},
        KeyCase{"InsOnAnEmptyTextDoesNothing",
                "",
                5,
                {KeyIns, 'a', 'b', KeyHome, 'c', KeyEnter},
                "cb",
                2,
                CursorNormal},
        KeyCase{"InsertModeStaysWhenTheTextEmpties",
                "a",
                5,
                {KeyIns, KeyBackspace, 'b', 'c', KeyEnter},
                "bc",
                3,
                CursorBlock},
        KeyCase{"InsTwiceIsOverwriteAgain", "ab", 5, {KeyIns, KeyIns, KeyEnter}, "ab", 3, CursorNormal},
        KeyCase{"EndLeavesInsertMode", "ab", 5, {KeyHome, KeyIns, KeyEnd, KeyEnter}, "ab", 3, CursorNormal},
        KeyCase{"HomeOnAnEmptyTextThenTypeAppends", "", 5, {KeyHome, 'z', KeyEnter}, "z", 2, CursorNormal},
        KeyCase{"DelAfterTheLastCharacterKeepsTheText", "abc", 5, {KeyDel, KeyEnter}, "abc", 4, CursorNormal},
        KeyCase{"DelInTheMiddle", "abc", 5, {KeyHome, KeyRight, KeyDel, KeyEnter}, "ac", 2, CursorNormal},
        KeyCase{"BackspaceInTheFirstCellDoesNothing",
                "abc",
                5,
                {KeyHome, KeyBackspace, KeyEnter},
                "abc",
                1,
                CursorNormal},
        KeyCase{"BackspaceAtTheEnd", "abc", 5, {KeyBackspace, KeyEnter}, "ab", 3, CursorNormal},
        KeyCase{"BackspaceInTheMiddle", "abc", 5, {KeyLeft, KeyBackspace, KeyEnter}, "ac", 2, CursorNormal},
        KeyCase{"OtherExtendedKeysDoNothing",
                "ab",
                5,
                {Extended(ScanF1), Extended(ScanF10), KeyEnter},
                "ab",
                3,
                CursorNormal},
        KeyCase{
            "ControlAndHighCharactersEnterTheText", "", 5, {1, 0xE1, KeyEnter}, "\x01\xE1", 3, CursorNormal},
        KeyCase{"StartEmptyDropsTheText", "hello", 5, {'x', KeyEnter}, "x", 2, CursorNormal, true},
        KeyCase{"ALongerTextIsCutToTheField", "abcdefg", 5, {KeyEnter}, "abcde", 6, CursorNormal}),
    [](const testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

struct ExitCase {
    KeyEvent key;
    FieldExit exit;
};

TEST(FieldExits, EachWayOutKeepsTheEditsAndNeverEntersTheText) {
    const ExitCase cases[] = {
        {KeyEnter, FieldExitEnter}, {KeyUp, FieldExitPrevious},   {KeyShiftTab, FieldExitPrevious},
        {KeyDown, FieldExitNext},   {KeyTab, FieldExitNext},      {KeyEsc, FieldExitEscape},
        {KeyPgUp, FieldExitPageUp}, {KeyPgDn, FieldExitPageDown},
    };
    for (const ExitCase& c : cases) {
        SCOPED_TRACE(c.key);
        const Edited edited = Edit("ab", 5, {'c', c.key});
        ASSERT_TRUE(edited.run.returned);
        EXPECT_EQ(edited.exit, c.exit);
        EXPECT_EQ(edited.text, "abc");
    }
}

TEST(FieldDrawing, EditsInTheFieldColoursAndLeavesInThePageColours) {
    const Edited edited = Edit("abc", 5, {KeyIns, 'x', KeyEsc});
    ASSERT_TRUE(edited.run.returned);
    const ScreenShot& first = Script().shots.front();
    EXPECT_EQ(TextAt(first.screen, FieldColumn, FieldRow, 6), "abc  ~");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(AttrAt(first.screen, FieldColumn + i, FieldRow), 0x1E);
    EXPECT_EQ(first.cursorX, FieldColumn + 3);
    EXPECT_EQ(first.cursorShape, CursorNormal);

    EXPECT_EQ(TextAt(console.screen, FieldColumn - 1, FieldRow, 7), "~abcx ~");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(AttrAt(console.screen, FieldColumn + i, FieldRow), PageAttribute);
    EXPECT_EQ(console.textAttribute, PageAttribute);
    EXPECT_EQ(console.cursorX, FieldColumn);
    EXPECT_EQ(console.cursorY, FieldRow);
    EXPECT_EQ(console.cursorShape, CursorBlock);  // left as the last key set it
}

TEST(FieldDrawing, MonochromeFieldIsBrightUnderlined) {
    const Edited edited = Edit("ab", 4, {KeyEnter}, false, true);
    ASSERT_TRUE(edited.run.returned);
    const ScreenShot& first = Script().shots.front();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(AttrAt(first.screen, FieldColumn + i, FieldRow), 0x09);
    EXPECT_EQ(AttrAt(console.screen, FieldColumn, FieldRow), PageAttribute);
}

TEST(FieldDrawing, DeletingAndInsertingRedrawTheWholeField) {
    const Edited edited = Edit("abcd", 6, {KeyHome, KeyDel, KeyEnd, KeyLeft, KeyIns, 'Z', KeyEnter});
    ASSERT_TRUE(edited.run.returned);
    const auto& shots = Script().shots;
    EXPECT_EQ(TextAt(shots[2].screen, FieldColumn, FieldRow, 7), "bcd   ~");  // after Del
    EXPECT_EQ(TextAt(shots.back().screen, FieldColumn, FieldRow, 7), "bcZd  ~");
    EXPECT_EQ(edited.text, "bcZd");
}

TEST(FieldDrawing, StartEmptyShowsABlankField) {
    const Edited edited = Edit("hello", 5, {KeyEsc}, true);
    ASSERT_TRUE(edited.run.returned);
    EXPECT_EQ(TextAt(Script().shots.front().screen, FieldColumn, FieldRow, 6), "     ~");
    EXPECT_EQ(PositionAtLastWait(), 1);
    EXPECT_EQ(edited.text, "");
}

TEST(FieldDrawing, TypedCharacterIsWrittenAtTheCursor) {
    const Edited edited = Edit("", 5, {1, 'q', KeyEnter});
    ASSERT_TRUE(edited.run.returned);
    EXPECT_EQ(TextAt(LastShot().screen, FieldColumn, FieldRow, 6), "\x01q   ~");
    EXPECT_EQ(AttrAt(LastShot().screen, FieldColumn + 1, FieldRow), 0x1E);
}

}  // namespace
}  // namespace quorvix
