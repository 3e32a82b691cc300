#include "widgets/field_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "support/test_support.h"

namespace quorvix {
namespace {

using test::FillScreen;
using test::Keys;

using test::AttrAt;
using test::LastShot;
using test::RunScripted;
using test::TextAt;

constexpr uint8_t FieldColumn = 10;
constexpr uint8_t FieldRow = 5;
constexpr uint8_t PageAttribute = 0x4F;  // anything but the field's colours
constexpr uint8_t FieldWidth = 5;        // the field is as wide as its text holds

struct Edited {
    std::string text;
    FieldExit exit = FieldExitEnter;
    test::RunResult run;
};

Edited Edit(std::string_view start, std::vector<KeyEvent> keys, bool monochrome = false) {
    LimitedText<FieldWidth> text(start);
    Edited edited;
    edited.run = RunScripted(
        std::move(keys),
        [&] {
            FillScreen();
            console.textAttribute = PageAttribute;
            edited.exit = EditField(FieldColumn, FieldRow, text);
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
    std::vector<KeyEvent> keys;  // the last one leaves the field
    std::string text;
    int position;  // where the cursor stood before the last key
    CursorShape shape;
};

class FieldKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(FieldKeys, EditTheTextAndPlaceTheCursor) {
    const KeyCase& c = GetParam();
    const Edited edited = Edit(c.start, c.keys);
    ASSERT_TRUE(edited.run.returned);
    EXPECT_EQ(edited.text, c.text);
    EXPECT_EQ(PositionAtLastWait(), c.position);
    EXPECT_EQ(LastShot().cursorY, FieldRow);
    EXPECT_EQ(LastShot().cursorShape, c.shape);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FieldKeys,
    testing::Values(
        KeyCase{"FillsTheFieldThenRefuses", "abc", Keys({TypedKeys("def"), {KeyEnter}}), "abcde", 6,
                CursorNormal},
        KeyCase{
            "RightIsRefusedOnTheLastCell", "abcde", {KeyLeft, KeyRight, KeyEnter}, "abcde", 5, CursorNormal},
        KeyCase{"EndGoesPastTheLastCell", "abcde", {KeyLeft, KeyEnd, KeyEnter}, "abcde", 6, CursorNormal},
        KeyCase{"RightStopsAfterTheText", "ab", {KeyRight, KeyRight, KeyEnter}, "ab", 3, CursorNormal},
        KeyCase{"RightMovesWithinTheText",
                "abc",
                {KeyHome, KeyRight, KeyRight, KeyEnter},
                "abc",
                3,
                CursorNormal},
        KeyCase{
            "LeftStopsAtTheFirstCell", "ab", {KeyLeft, KeyLeft, KeyLeft, KeyEnter}, "ab", 1, CursorNormal},
        KeyCase{
            "InsertRefusedOnAFullText", "abcde", {KeyHome, KeyIns, 'x', KeyEnter}, "abcde", 1, CursorBlock},
        KeyCase{"OverwriteReplacesOnAFullText", "abcde", {KeyHome, 'x', KeyEnter}, "xbcde", 2, CursorNormal},
        KeyCase{"OverwriteInTheMiddle", "abc", {KeyHome, KeyRight, 'X', KeyEnter}, "aXc", 3, CursorNormal},
        KeyCase{
            "InsertShiftsTheRest", "ace", {KeyHome, KeyRight, KeyIns, 'b', KeyEnter}, "abce", 3, CursorBlock},
        KeyCase{"InsOnAnEmptyTextDoesNothing",
                "",
                {KeyIns, 'a', 'b', KeyHome, 'c', KeyEnter},
                "cb",
                2,
                CursorNormal},
        KeyCase{"InsertModeStaysWhenTheTextEmpties",
                "a",
                {KeyIns, KeyBackspace, 'b', 'c', KeyEnter},
                "bc",
                3,
                CursorBlock},
        KeyCase{"InsTwiceIsOverwriteAgain", "ab", {KeyIns, KeyIns, KeyEnter}, "ab", 3, CursorNormal},
        KeyCase{"EndLeavesInsertMode", "ab", {KeyHome, KeyIns, KeyEnd, KeyEnter}, "ab", 3, CursorNormal},
        KeyCase{"HomeOnAnEmptyTextThenTypeAppends", "", {KeyHome, 'z', KeyEnter}, "z", 2, CursorNormal},
        KeyCase{"DelAfterTheLastCharacterKeepsTheText", "abc", {KeyDel, KeyEnter}, "abc", 4, CursorNormal},
        KeyCase{"DelInTheMiddle", "abc", {KeyHome, KeyRight, KeyDel, KeyEnter}, "ac", 2, CursorNormal},
        KeyCase{"BackspaceInTheFirstCellDoesNothing",
                "abc",
                {KeyHome, KeyBackspace, KeyEnter},
                "abc",
                1,
                CursorNormal},
        KeyCase{"BackspaceAtTheEnd", "abc", {KeyBackspace, KeyEnter}, "ab", 3, CursorNormal},
        KeyCase{"BackspaceInTheMiddle", "abc", {KeyLeft, KeyBackspace, KeyEnter}, "ac", 2, CursorNormal},
        KeyCase{"OtherExtendedKeysDoNothing",
                "ab",
                {Extended(ScanF1), Extended(ScanF10), KeyEnter},
                "ab",
                3,
                CursorNormal},
        KeyCase{"ControlAndHighCharactersEnterTheText", "", {1, 0xE1, KeyEnter}, "\x01\xE1", 3, CursorNormal},
        KeyCase{"ALongerTextIsCutToTheField", "abcdefg", {KeyEnter}, "abcde", 6, CursorNormal},
        KeyCase{"APasteTypesItsCharactersAndLeavesOutControls",
                "",
                {PasteOf("a\tb\r\nc\x7f"), KeyEnter},
                "abc",
                4,
                CursorNormal},
        KeyCase{
            "APasteIsCutAtTheFieldsLength", "ab", {PasteOf("cdefgh"), KeyEnter}, "abcde", 6, CursorNormal},
        KeyCase{"APasteInInsertModeIsInserted",
                "ae",
                {KeyHome, KeyRight, KeyIns, PasteOf("bcdxy"), KeyEnter},
                "abcde",
                5,
                CursorBlock},
        KeyCase{"APasteOverwritesInOverwriteMode",
                "abcde",
                {KeyHome, PasteOf("XY"), KeyEnter},
                "XYcde",
                3,
                CursorNormal},
        KeyCase{"KeysInAPasteAreOnlyText", "", {PasteOf("\x1b[B\x08\r"), KeyEnter}, "[B", 3, CursorNormal},
        KeyCase{"APasteKeepsTheCodePagesCharacters",
                "",
                {PasteOf("\x82\xe1"), KeyEnter},
                "\x82\xe1",
                3,
                CursorNormal},
        KeyCase{"AClickInTheFieldMovesTheEditPosition",
                "abcd",
                {ClickAt(11, FieldRow), 'X', KeyEnter},
                "aXcd",
                3,
                CursorNormal},
        KeyCase{"AClickPastTheTextGoesJustAfterIt",
                "ab",
                {KeyHome, ClickAt(14, FieldRow), KeyEnter},
                "ab",
                3,
                CursorNormal},
        KeyCase{"ClicksOffTheFieldAndTheWheelDoNothing",
                "ab",
                {KeyHome, ClickAt(9, FieldRow), ClickAt(15, FieldRow), ClickAt(10, 4), KeyWheelUp,
                 KeyWheelDown, KeyEnter},
                "ab",
                1,
                CursorNormal}),
    [](const testing::TestParamInfo<KeyCase>& info) { return test::CaseName(info.param.name); });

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
        const Edited edited = Edit("ab", {'c', c.key});
        ASSERT_TRUE(edited.run.returned);
        EXPECT_EQ(edited.exit, c.exit);
        EXPECT_EQ(edited.text, "abc");
    }
}

TEST(FieldDrawing, EditsInTheFieldColoursAndLeavesInThePageColours) {
    const Edited edited = Edit("abc", {KeyIns, 'x', KeyEsc});
    ASSERT_TRUE(edited.run.returned);
    const ScreenShot& first = Script().shots.front();
    EXPECT_EQ(TextAt(first.screen, FieldColumn, FieldRow, 6), "abc  ~");
    for (int i = 0; i < FieldWidth; ++i) EXPECT_EQ(AttrAt(first.screen, FieldColumn + i, FieldRow), 0x1E);
    EXPECT_EQ(first.cursorX, FieldColumn + 3);
    EXPECT_EQ(first.cursorShape, CursorNormal);

    EXPECT_EQ(TextAt(console.screen, FieldColumn - 1, FieldRow, 7), "~abcx ~");
    for (int i = 0; i < FieldWidth; ++i)
        EXPECT_EQ(AttrAt(console.screen, FieldColumn + i, FieldRow), PageAttribute);
    EXPECT_EQ(console.textAttribute, PageAttribute);
    EXPECT_EQ(console.cursorX, FieldColumn);
    EXPECT_EQ(console.cursorY, FieldRow);
    EXPECT_EQ(console.cursorShape, CursorNormal) << "insert mode's block ends with the field";
}

TEST(FieldDrawing, MonochromeFieldIsBrightUnderlined) {
    const Edited edited = Edit("ab", {KeyEnter}, true);
    ASSERT_TRUE(edited.run.returned);
    const ScreenShot& first = Script().shots.front();
    for (int i = 0; i < FieldWidth; ++i) EXPECT_EQ(AttrAt(first.screen, FieldColumn + i, FieldRow), 0x09);
    EXPECT_EQ(AttrAt(console.screen, FieldColumn, FieldRow), PageAttribute);
}

TEST(FieldDrawing, DeletingAndInsertingRedrawTheWholeField) {
    const Edited edited = Edit("abcd", {KeyHome, KeyDel, KeyEnd, KeyLeft, KeyIns, 'Z', KeyEnter});
    ASSERT_TRUE(edited.run.returned);
    const auto& shots = Script().shots;
    EXPECT_EQ(TextAt(shots[2].screen, FieldColumn, FieldRow, 6), "bcd  ~");  // after Del
    EXPECT_EQ(TextAt(shots.back().screen, FieldColumn, FieldRow, 6), "bcZd ~");
    EXPECT_EQ(edited.text, "bcZd");
}

TEST(FieldDrawing, TypedCharacterIsWrittenAtTheCursor) {
    const Edited edited = Edit("", {1, 'q', KeyEnter});
    ASSERT_TRUE(edited.run.returned);
    EXPECT_EQ(TextAt(LastShot().screen, FieldColumn, FieldRow, 6), "\x01q   ~");
    EXPECT_EQ(AttrAt(LastShot().screen, FieldColumn + 1, FieldRow), 0x1E);
}

TEST(FieldClicks, AClickOnAnotherPlaceLeavesTheFieldAndTellsWhichPlace) {
    const ClickPlace places[] = {{FieldColumn, FieldRow, FieldWidth}, {30, 7, 10}, {30, 8, 2}};
    LimitedText<FieldWidth> text("ab");
    FieldExit exit = FieldExitEnter;
    const test::RunResult run = RunScripted({ClickAt(12, FieldRow), ClickAt(29, 7), ClickAt(31, 8), 'c'},
                                            [&] { exit = EditField(FieldColumn, FieldRow, text, places); });
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(exit, FieldExitClick);
    EXPECT_EQ(ClickedPlace(places), 2u);
    EXPECT_EQ(text.str(), "ab") << "the click on the field itself only moved the edit position";
    EXPECT_EQ(Script().nextKey, 3u);
}

TEST(FieldClicks, PlacesAreInTheWindowsCoordinates) {
    StartScriptedConsole({});
    SetWindow(2, 2, 79, 24);
    const ClickPlace places[] = {{1, 1, 3}};
    for (const auto& [column, row, hit] :
         {std::tuple{2, 2, true}, {4, 2, true}, {1, 1, false}, {5, 2, false}, {2, 3, false}}) {
        NoteMouse(column, row);
        EXPECT_EQ(ClickedPlace(places).has_value(), hit) << column << "," << row;
    }
}

}  // namespace
}  // namespace quorvix
