#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "application/agreement_page.h"
#include "application/application_form.h"
#include "application/status_page.h"
#include "application/wizard.h"
#include "screens/catalogue.h"
#include "support/test_support.h"

namespace quorvix {
namespace {

using test::Keys;
using test::Repeat;
using test::FillScreen;

using test::CharAt;
using test::LastShot;
using test::RunScripted;
using test::TextAt;

std::string Padded(std::string_view text) {
    return std::string(text) + std::string(78 - text.size(), ' ');
}

class PageTest : public testing::Test {
   protected:
    void SetUp() override { ClearApplication(); }

    test::RunResult Run(std::vector<KeyEvent> keys, void (*page)(WizardState&)) {
        return RunScripted(std::move(keys), [&] {
            FillScreen();
            page(state);
        });
    }

    WizardState state;
    ApplicationForm& form = applicationForm;
};

TEST(ClearApplicationTest, EmptiesEveryAnswerAndBothCodes) {
    applicationForm.lastName = "Quillfeather";
    applicationForm.comments[2] = "late";
    applicationForm.todaysDate = "1994-03-15";
    applicationForm.statusDesired = StatusNode;
    applicationForm.networkingMethod = MethodFido;
    ClearApplication();
    EXPECT_TRUE(applicationForm.lastName.empty());
    EXPECT_TRUE(applicationForm.comments[2].empty());
    EXPECT_TRUE(applicationForm.todaysDate.empty());
    EXPECT_EQ(applicationForm.statusDesired, StatusNone);
    EXPECT_EQ(applicationForm.networkingMethod, MethodNone);
}

// ---- Page 1 ----

struct Place {
    uint8_t column, row;
};
constexpr std::array<Place, 14> GeneralPlaces = {{{13, 4},
                                                  {53, 4},
                                                  {18, 6},
                                                  {8, 8},
                                                  {21, 10},
                                                  {45, 10},
                                                  {12, 12},
                                                  {39, 14},
                                                  {17, 16},
                                                  {16, 18},
                                                  {33, 20},
                                                  {36, 22},
                                                  {18, 24},
                                                  {60, 24}}};

std::array<std::string, 14> GeneralAnswers() {
    const ApplicationForm& f = applicationForm;
    return {f.lastName.str(),        f.firstName.str(),       f.streetAddress.str(), f.city.str(),
            f.stateOrProvince.str(), f.postalCode.str(),      f.bbsName.str(),       f.bbsLocation.str(),
            f.bbsNumbers.str(),      f.bbsSoftware.str(),     f.modem.str(),         f.systemAge.str(),
            f.nodeCount.str(),       f.hoursOfOperation.str()};
}

TEST_F(PageTest, GeneralPageVisitsItsFieldsInOrderAndWraps) {
    std::vector<KeyEvent> keys;
    for (int i = 0; i < 14; ++i) keys.insert(keys.end(), {'a' + i, KeyTab});
    keys.push_back(KeyPgDn);
    ASSERT_TRUE(Run(keys, EditGeneralPage).returned);

    const auto& shots = Script().shots;
    for (int i = 0; i < 14; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(shots[2 * i].cursorX, GeneralPlaces[i].column);
        EXPECT_EQ(shots[2 * i].cursorY, GeneralPlaces[i].row);
        EXPECT_EQ(GeneralAnswers()[i], std::string(1, static_cast<char>('a' + i)));
    }
    EXPECT_EQ(LastShot().cursorX, 14);  // Tab in the last field went back to the first
    EXPECT_EQ(LastShot().cursorY, 4);
    EXPECT_EQ(state.pageNumber, 2);
    EXPECT_FALSE(state.wizardDone);
}

TEST_F(PageTest, GeneralPageWrapsBackwardAndEscKeepsTheTyping) {
    ASSERT_TRUE(
        Run({KeyUp, 'h', KeyEnter, 'l', KeyShiftTab, 'o', KeyDown, KeyDown, 'f', KeyEsc}, EditGeneralPage)
            .returned);
    EXPECT_EQ(form.hoursOfOperation, "ho");
    EXPECT_EQ(form.lastName, "l");
    EXPECT_EQ(form.firstName, "f");
    EXPECT_TRUE(state.wizardDone);
    EXPECT_FALSE(state.generateRequested);
    EXPECT_EQ(state.pageNumber, 1);
}

TEST_F(PageTest, GeneralPagePgUpEditsTheSameFieldAgain) {
    ASSERT_TRUE(Run({KeyTab, 'x', KeyPgUp, 'y', KeyPgDn}, EditGeneralPage).returned);
    EXPECT_EQ(form.firstName, "xy");
    EXPECT_EQ(state.pageNumber, 2);
}

TEST_F(PageTest, GeneralPageShowsFullLengthAnswersAsStored) {
    const std::array<uint8_t, 14> widths = {25, 25, 50, 50, 2, 15, 50, 30, 50, 40, 40, 40, 5, 19};
    ApplicationForm& f = form;
    std::array<TextRef, 14> answers = {f.lastName,        f.firstName,       f.streetAddress, f.city,
                                       f.stateOrProvince, f.postalCode,      f.bbsName,       f.bbsLocation,
                                       f.bbsNumbers,      f.bbsSoftware,     f.modem,         f.systemAge,
                                       f.nodeCount,       f.hoursOfOperation};
    for (int i = 0; i < 14; ++i) answers[i].assign(std::string(widths[i], static_cast<char>('A' + i)));

    ASSERT_TRUE(Run({KeyEsc}, EditGeneralPage).returned);
    const ScreenShot& shot = Script().shots.front();
    for (int i = 0; i < 14; ++i) {
        SCOPED_TRACE(i + 1);
        const Place place = GeneralPlaces[i];
        EXPECT_EQ(TextAt(shot.screen, place.column, place.row, widths[i]), answers[i].view());
        EXPECT_EQ(CharAt(shot.screen, place.column + widths[i], place.row), '~');
    }
    EXPECT_EQ(test::AttrAt(shot.screen, 53, 4), 0x07);
}

TEST_F(PageTest, GeneralPageFieldsKeepTheirMaximumLengths) {
    const auto keys = Keys({Repeat(KeyTab, 4),
                            TypedKeys("ABC"),
                            Repeat(KeyTab, 5),
                            Repeat('x', 45),
                            Repeat(KeyTab, 3),
                            TypedKeys("1234567"),
                            {KeyPgDn}});
    ASSERT_TRUE(Run(keys, EditGeneralPage).returned);
    EXPECT_EQ(form.stateOrProvince, "AB");
    EXPECT_EQ(form.bbsSoftware, std::string(40, 'x'));
    EXPECT_EQ(form.nodeCount, "12345");
}

// ---- Page 2 ----

constexpr std::array<Place, 13> StopPlaces = {{{19, 5},
                                               {37, 5},
                                               {51, 5},
                                               {2, 8},
                                               {22, 10},
                                               {37, 10},
                                               {51, 10},
                                               {2, 13},
                                               {2, 16},
                                               {2, 19},
                                               {2, 22},
                                               {2, 23},
                                               {2, 24}}};

// Text stops have rows of their own; in them the cursor stands wherever the text has it.
int StopAt(const ScreenShot& shot) {
    for (int i = 0; i < 13; ++i) {
        const bool choice = StopPlaces[i].row == 5 || StopPlaces[i].row == 10;
        if (StopPlaces[i].row == shot.cursorY && (!choice || StopPlaces[i].column == shot.cursorX))
            return i + 1;
    }
    return 0;
}

std::vector<int> StopsOfShots() {
    std::vector<int> stops;
    for (const ScreenShot& shot : Script().shots) stops.push_back(StopAt(shot));
    return stops;
}

std::string CodesName(uint8_t status, uint8_t method) {
    static const char* const statuses[] = {"NoStatus", "Regional", "Hub", "Node"};
    static const char* const methods[] = {"NoMethod", "QwkRep", "PcRelay", "Fido"};
    return std::string(statuses[status]) + "_" + methods[method];
}

struct StopCase {
    uint8_t status, method;
    std::vector<int> stops;  // forward from stop 1
};

class StatusStops : public PageTest, public testing::WithParamInterface<StopCase> {};

TEST_P(StatusStops, ForwardAndBackwardVisitOnlyTheStopsThatApply) {
    const StopCase& c = GetParam();
    std::vector<int> forward = c.stops;
    forward.push_back(1);
    std::vector<int> backward = {1};
    backward.insert(backward.end(), c.stops.rbegin(), c.stops.rend() - 1);
    backward.push_back(1);

    for (KeyEvent next : {KeyTab, KeyDown}) {
        form.statusDesired = c.status;
        form.networkingMethod = c.method;
        ASSERT_TRUE(
            Run(Keys({Repeat(next, static_cast<int>(c.stops.size())), {KeyEsc}}), EditStatusPage).returned);
        EXPECT_EQ(StopsOfShots(), forward) << "forward with " << next;
    }
    for (KeyEvent back : {KeyShiftTab, KeyUp}) {
        ASSERT_TRUE(
            Run(Keys({Repeat(back, static_cast<int>(c.stops.size())), {KeyEsc}}), EditStatusPage).returned);
        EXPECT_EQ(StopsOfShots(), backward) << "backward with " << back;
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryCombination, StatusStops,
    testing::Values(StopCase{StatusNone, MethodNone, {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13}},
                    StopCase{StatusNone, MethodQwkRep, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13}},
                    StopCase{StatusNone, MethodPcRelay, {1, 2, 3, 4, 5, 6, 7, 11, 12, 13}},
                    StopCase{StatusNone, MethodFido, {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13}},
                    StopCase{StatusRegional, MethodNone, {1, 2, 3, 5, 6, 7, 8, 11, 12, 13}},
                    StopCase{StatusRegional, MethodQwkRep, {1, 2, 3, 5, 6, 7, 8, 9, 11, 12, 13}},
                    StopCase{StatusRegional, MethodPcRelay, {1, 2, 3, 5, 6, 7, 11, 12, 13}},
                    StopCase{StatusRegional, MethodFido, {1, 2, 3, 5, 6, 7, 8, 10, 11, 12, 13}},
                    StopCase{StatusHub, MethodNone, {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13}},
                    StopCase{StatusHub, MethodQwkRep, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13}},
                    StopCase{StatusHub, MethodPcRelay, {1, 2, 3, 4, 5, 6, 7, 11, 12, 13}},
                    StopCase{StatusHub, MethodFido, {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13}},
                    StopCase{StatusNode, MethodNone, {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13}},
                    StopCase{StatusNode, MethodQwkRep, {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13}},
                    StopCase{StatusNode, MethodPcRelay, {1, 2, 3, 4, 5, 6, 7, 11, 12, 13}},
                    StopCase{StatusNode, MethodFido, {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13}}),
    [](const testing::TestParamInfo<StopCase>& info) {
        return CodesName(info.param.status, info.param.method);
    });

constexpr const char* Nothing = nullptr;
constexpr const char* HubAnswer = "Riverbend Exchange";
constexpr const char* ProcessorAnswer = "Sorterby 2.0";
constexpr const char* DoorAnswer = "Readmore door";
constexpr const char* MailerAnswer = "Skiffmail 1.4";
constexpr const char* RegionalOnEntry = "Not applicable - you must go through The Halcyon Workshop";
constexpr const char* RegionalSelected = "You must go through The Halcyon Workshop host system";
constexpr const char* NodeDoor = "Not required of QWK/REP node systems.";
constexpr const char* PcRelay = "Not applicable to PCRelay systems.";
constexpr const char* FidoDoor = "Not applicable to FIDO systems.";
constexpr const char* QwkMailer = "Not applicable to QWK/REP systems.";

struct RowCase {
    uint8_t status, method;
    const char *row8, *row13, *row16, *row19;
};

void ExpectRow(const ScreenShot& shot, int row, const char* text, bool padded = true) {
    SCOPED_TRACE(row);
    if (text == Nothing) {
        EXPECT_EQ(TextAt(shot.screen, 2, row, 78), std::string(78, '~'));
    } else if (padded) {
        EXPECT_EQ(TextAt(shot.screen, 1, row, 80), "~" + Padded(text) + "~");
    } else {
        EXPECT_EQ(TextAt(shot.screen, 1, row, 80),
                  "~" + std::string(text) + std::string(79 - strlen(text), '~'));
    }
}

void ExpectMarks(const ScreenShot& shot, std::array<int, 3> columns, int row, uint8_t chosen, char other) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(CharAt(shot.screen, columns[i], row), i + 1 == chosen ? 'X' : other) << "mark " << i + 1;
    }
}

void FillPage2Answers() {
    applicationForm.hubSystem = HubAnswer;
    applicationForm.mailProcessor = ProcessorAnswer;
    applicationForm.mailDoor = DoorAnswer;
    applicationForm.frontEndMailer = MailerAnswer;
    applicationForm.comments = {LimitedText<78>("first"), LimitedText<78>(""), LimitedText<78>("third")};
}

class StatusRows : public PageTest, public testing::WithParamInterface<RowCase> {};

TEST_P(StatusRows, EnteringThePageShowsTheMarksAndRowsOfTheStoredCodes) {
    const RowCase& c = GetParam();
    FillPage2Answers();
    form.statusDesired = c.status;
    form.networkingMethod = c.method;
    ASSERT_TRUE(Run({KeyEsc}, EditStatusPage).returned);
    const ScreenShot& shot = Script().shots.front();
    ExpectMarks(shot, {19, 37, 51}, 5, c.status, '~');
    ExpectMarks(shot, {22, 37, 51}, 10, c.method, '~');
    ExpectRow(shot, 8, c.row8, c.status != StatusRegional);
    ExpectRow(shot, 13, c.row13);
    ExpectRow(shot, 16, c.row16);
    ExpectRow(shot, 19, c.row19);
    EXPECT_EQ(TextAt(shot.screen, 1, 22, 7), "~first~");
    EXPECT_EQ(TextAt(shot.screen, 1, 23, 2), "~~");
    EXPECT_EQ(TextAt(shot.screen, 1, 24, 7), "~third~");
    EXPECT_EQ(shot.cursorX, 19);
    EXPECT_EQ(shot.cursorY, 5);
}

INSTANTIATE_TEST_SUITE_P(
    EveryCombination, StatusRows,
    testing::Values(
        RowCase{StatusNone, MethodNone, Nothing, Nothing, Nothing, Nothing},
        RowCase{StatusNone, MethodQwkRep, Nothing, ProcessorAnswer, DoorAnswer, QwkMailer},
        RowCase{StatusNone, MethodPcRelay, Nothing, PcRelay, PcRelay, PcRelay},
        RowCase{StatusNone, MethodFido, Nothing, ProcessorAnswer, FidoDoor, MailerAnswer},
        RowCase{StatusRegional, MethodNone, RegionalOnEntry, Nothing, Nothing, Nothing},
        RowCase{StatusRegional, MethodQwkRep, RegionalOnEntry, ProcessorAnswer, DoorAnswer, QwkMailer},
        RowCase{StatusRegional, MethodPcRelay, RegionalOnEntry, PcRelay, PcRelay, PcRelay},
        RowCase{StatusRegional, MethodFido, RegionalOnEntry, ProcessorAnswer, FidoDoor, MailerAnswer},
        RowCase{StatusHub, MethodNone, HubAnswer, Nothing, Nothing, Nothing},
        RowCase{StatusHub, MethodQwkRep, HubAnswer, ProcessorAnswer, DoorAnswer, QwkMailer},
        RowCase{StatusHub, MethodPcRelay, HubAnswer, PcRelay, PcRelay, PcRelay},
        RowCase{StatusHub, MethodFido, HubAnswer, ProcessorAnswer, FidoDoor, MailerAnswer},
        RowCase{StatusNode, MethodNone, HubAnswer, Nothing, Nothing, Nothing},
        RowCase{StatusNode, MethodQwkRep, HubAnswer, ProcessorAnswer, NodeDoor, QwkMailer},
        RowCase{StatusNode, MethodPcRelay, HubAnswer, PcRelay, PcRelay, PcRelay},
        RowCase{StatusNode, MethodFido, HubAnswer, ProcessorAnswer, FidoDoor, MailerAnswer}),
    [](const testing::TestParamInfo<RowCase>& info) {
        return CodesName(info.param.status, info.param.method);
    });

TEST_F(PageTest, SelectingAnOptionMarksItRedrawsItsRowsAndKeepsTheCursor) {
    FillPage2Answers();
    // Space on Regional, Enter on FIDO, then Space on PC-Relay.
    ASSERT_TRUE(
        Run(Keys({{' '}, Repeat(KeyTab, 5), {KeyEnter, KeyLeft, ' ', KeyEsc}}), EditStatusPage).returned);
    const auto& shots = Script().shots;

    ExpectMarks(shots[1], {19, 37, 51}, 5, StatusRegional, ' ');
    ExpectRow(shots[1], 8, RegionalSelected);
    EXPECT_EQ(StopAt(shots[1]), 1);

    ExpectMarks(shots[7], {22, 37, 51}, 10, MethodFido, ' ');
    ExpectRow(shots[7], 13, ProcessorAnswer);
    ExpectRow(shots[7], 16, FidoDoor);
    ExpectRow(shots[7], 19, MailerAnswer);
    EXPECT_EQ(StopAt(shots[7]), 7);

    ExpectMarks(LastShot(), {22, 37, 51}, 10, MethodPcRelay, ' ');
    for (int row : {13, 16, 19}) ExpectRow(LastShot(), row, PcRelay);
    EXPECT_EQ(StopAt(LastShot()), 6);

    EXPECT_EQ(form.statusDesired, StatusRegional);
    EXPECT_EQ(form.networkingMethod, MethodPcRelay);
    EXPECT_EQ(form.hubSystem, HubAnswer);  // selecting never empties an answer
    EXPECT_EQ(form.frontEndMailer, MailerAnswer);
    EXPECT_TRUE(state.wizardDone);
}

TEST_F(PageTest, NodeRemovesTheDoorStopAndHubBringsItBack) {
    FillPage2Answers();
    form.statusDesired = StatusHub;
    form.networkingMethod = MethodQwkRep;
    const auto keys = Keys({{KeyRight, KeyRight, ' '},
                            Repeat(KeyTab, 6),
                            Repeat(KeyShiftTab, 7),
                            {KeyEnter},
                            Repeat(KeyTab, 7),
                            {KeyEsc}});
    ASSERT_TRUE(Run(keys, EditStatusPage).returned);
    const auto& shots = Script().shots;
    ExpectRow(shots[3], 16, NodeDoor);
    const std::vector<int> stops = StopsOfShots();
    EXPECT_EQ(std::vector<int>(stops.begin() + 3, stops.begin() + 17),
              (std::vector<int>{3, 4, 5, 6, 7, 8, 11, 8, 7, 6, 5, 4, 3, 2}));
    ExpectRow(shots[17], 16, DoorAnswer);
    EXPECT_EQ(std::vector<int>(stops.begin() + 17, stops.end()), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(form.statusDesired, StatusHub);
    EXPECT_EQ(form.mailDoor, DoorAnswer);
}

TEST_F(PageTest, SwitchingFromFidoToQwkRepKeepsTheMailerAnswer) {
    FillPage2Answers();
    form.networkingMethod = MethodFido;
    ASSERT_TRUE(Run({KeyTab, KeyTab, KeyTab, KeyTab, ' ', KeyEsc}, EditStatusPage).returned);
    ExpectRow(LastShot(), 19, QwkMailer);
    ExpectRow(LastShot(), 16, DoorAnswer);
    EXPECT_EQ(form.networkingMethod, MethodQwkRep);
    EXPECT_EQ(form.frontEndMailer, MailerAnswer);
}

TEST_F(PageTest, OtherKeysOnAChoiceStopDoNothing) {
    ASSERT_TRUE(Run({'a', 'X', '1', Extended(ScanF1), KeyBackspace, KeyEsc}, EditStatusPage).returned);
    for (const ScreenShot& shot : Script().shots) {
        EXPECT_EQ(StopAt(shot), 1);
        EXPECT_EQ(shot.screen, Script().shots.front().screen);
    }
    EXPECT_EQ(form.statusDesired, StatusNone);
}

TEST_F(PageTest, TextStopsEditInPlaceAndLeftRightStayInTheText) {
    // Stop 4 (hub system): type, move left inside the text, overwrite; then on to stop 5.
    ASSERT_TRUE(
        Run({KeyTab, KeyTab, KeyTab, 'a', 'b', KeyLeft, 'X', KeyRight, KeyTab, KeyEsc}, EditStatusPage)
            .returned);
    EXPECT_EQ(form.hubSystem, "aX");
    EXPECT_EQ(StopAt(LastShot()), 5);
}

struct LeaveCase {
    const char* name;
    std::vector<KeyEvent> keys;
    uint8_t pageNumber;
    bool wizardDone;
};

TEST_F(PageTest, PgUpPgDnAndEscLeaveFromChoiceAndTextStops) {
    const LeaveCase cases[] = {
        {"PgUp on a choice", {KeyPgUp}, 1, false},
        {"PgDn on a choice", {KeyPgDn}, 3, false},
        {"Esc on a choice", {KeyEsc}, 2, true},
        {"PgUp in a comment", {KeyUp, 'c', KeyPgUp}, 1, false},
        {"PgDn in a comment", {KeyUp, 'c', KeyPgDn}, 3, false},
        {"Esc in a comment", {KeyUp, 'c', KeyEsc}, 2, true},
    };
    for (const LeaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClearApplication();
        state = WizardState{2, false, false};
        ASSERT_TRUE(Run(c.keys, EditStatusPage).returned);
        EXPECT_EQ(state.pageNumber, c.pageNumber);
        EXPECT_EQ(state.wizardDone, c.wizardDone);
        EXPECT_FALSE(state.generateRequested);
        EXPECT_EQ(form.comments[2], c.keys.size() > 1 ? "c" : "");
    }
}

TEST(PadRightTest, FillsToTheWidth) {
    EXPECT_EQ(PadRight("", 78), std::string(78, ' '));
    const std::string full(78, 'q');
    EXPECT_EQ(PadRight(full, 78), full);
    EXPECT_EQ(PadRight("abc", 5), "abc  ");
    EXPECT_EQ(PadRight("abc", 0).size(), 255u);  // the count wraps as an 8-bit number; the text holds 255
}

// ---- Page 3 ----

TEST_F(PageTest, AgreementPageSwitchesBetweenItsTwoFields) {
    ASSERT_TRUE(Run({KeyUp, 'd', KeyEnter, 'n', KeyTab, 'e', KeyDown, 'm', KeyShiftTab, 'f', KeyEsc},
                    EditAgreementPage)
                    .returned);
    EXPECT_EQ(form.yourName, "nm");
    EXPECT_EQ(form.todaysDate, "def");
    EXPECT_TRUE(state.wizardDone);
    EXPECT_FALSE(state.generateRequested);
    EXPECT_EQ(Script().shots.front().cursorX, 13);
    EXPECT_EQ(Script().shots.front().cursorY, 16);
    EXPECT_EQ(Script().shots[1].cursorX, 16);
    EXPECT_EQ(Script().shots[1].cursorY, 17);
}

TEST_F(PageTest, AgreementPageShowsStoredAnswersAndKeepsMaximumLengths) {
    form.yourName = "Marla Quillfeather";
    state.pageNumber = 3;
    ASSERT_TRUE(
        Run(Keys({Repeat('x', 40), {KeyTab}, TypedKeys("1994-03-15-extra"), {KeyPgUp}}), EditAgreementPage)
            .returned);
    EXPECT_EQ(TextAt(Script().shots.front().screen, 13, 16, 19), "Marla Quillfeather ");
    EXPECT_EQ(TextAt(Script().shots.front().screen, 16, 17, 10), std::string(10, '~'));
    EXPECT_EQ(form.yourName, "Marla Quillfeather" + std::string(32, 'x'));
    EXPECT_EQ(form.todaysDate, "1994-03-15");
    EXPECT_EQ(state.pageNumber, 2);
    EXPECT_FALSE(state.wizardDone);
}

struct ConfirmCase {
    const char* name;
    std::vector<KeyEvent> keys;
    bool confirmed;
};

TEST(ConfirmGenerateTest, YesOrNoInAnyFormAndNothingElse) {
    const std::vector<KeyEvent> ignored = {KeyEsc, KeyEnter, KeyPgUp, 'x', ' '};
    const ConfirmCase cases[] = {
        {"Y", {'Y'}, true},
        {"y", {'y'}, true},
        {"Shift-F6", {Extended(89)}, true},
        {"Alt-2", {Extended(121)}, true},
        {"N", {'N'}, false},
        {"n", {'n'}, false},
        {"Alt-F7", {Extended(110)}, false},
    };
    for (const ConfirmCase& c : cases) {
        SCOPED_TRACE(c.name);
        bool confirmed = !c.confirmed;
        ScreenBuffer before{};
        ScreenBuffer withBox{};
        ASSERT_TRUE(RunScripted(Keys({ignored, c.keys}), [&] {
                        FillScreen();
                        before = console.screen;
                        DrawCrunched(ConfirmBoxImage, ConfirmBoxOffset);
                        withBox = console.screen;
                        console.screen = before;
                        confirmed = ConfirmGenerate();
                    }).returned);
        EXPECT_EQ(confirmed, c.confirmed);
        for (const ScreenShot& shot : Script().shots) {
            EXPECT_EQ(shot.screen, withBox);
            EXPECT_EQ(shot.cursorShape, CursorHidden);
        }
        EXPECT_EQ(console.screen, before);
        EXPECT_EQ(console.cursorShape, CursorNormal);
    }
}

TEST_F(PageTest, PgDnOnPageThreeConfirmsOrEditsTheSameFieldAgain) {
    ASSERT_TRUE(Run({KeyTab, 'a', KeyPgDn, 'n', 'b', KeyPgDn, 'y'}, EditAgreementPage).returned);
    const auto& shots = Script().shots;
    // After N the page is as it was before PgDn, and the same field is edited again.
    EXPECT_NE(shots[3].screen, shots[2].screen);
    EXPECT_EQ(shots[4].screen, shots[2].screen);
    EXPECT_EQ(shots[4].cursorX, 17);
    EXPECT_EQ(shots[4].cursorY, 17);
    EXPECT_EQ(shots[4].cursorShape, CursorNormal);
    EXPECT_EQ(form.todaysDate, "ab");
    EXPECT_TRUE(state.wizardDone);
    EXPECT_TRUE(state.generateRequested);
}

}  // namespace
}  // namespace quorvix
