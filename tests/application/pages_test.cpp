/*
 * These tests feed the pages of the application form a fixed list of keys and check the cursor,
 * the screen, the stored answers and the step each page returns. Run first covers the screen with
 * '~', so a cell that still shows '~' later was not drawn by the page. The script keeps one shot
 * for each key, taken as that key is about to be read: shots[0] is the page on entry, shots[i + 1]
 * shows what key i did, and LastShot shows the page before its final key. The answers live in the
 * one global applicationForm, which has to be cleared before each independent run. The last test
 * runs the whole wizard instead, to compare the field and stop positions with the real page
 * images.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "application/agreement_page.h"
#include "application/application_form.h"
#include "application/general_page.h"
#include "application/status_page.h"
#include "application/wizard.h"
#include "screens/catalogue.h"
#include "support/test_support.h"

namespace quorvix {
namespace {

using test::FillScreen;
using test::Keys;
using test::Repeat;

using test::CharAt;
using test::LastShot;
using test::RunScripted;
using test::TextAt;

// An answer as a full text row shows it, blank-filled to the 78 cells between the borders. The
// text may hold at most 78 characters: the subtraction is unsigned, so a longer one would ask for
// a huge run of blanks and throw.
std::string Padded(std::string_view text) {
    return std::string(text) + std::string(78 - text.size(), ' ');
}

class PageTest : public testing::Test {
   protected:
    // The form outlives each test, so answers left by an earlier one would otherwise show up on
    // the page under test.
    void SetUp() override { ClearApplication(); }

    // Runs one page under a key script and leaves its result in step. Callers assert `returned`
    // first, because step, the shots and the answers only describe a finished visit if the page
    // came back.
    test::RunResult Run(std::vector<KeyEvent> keys, WizardStep (*page)()) {
        return RunScripted(std::move(keys), [&] {
            // The fill has to come before the page draws, and it is repeated on every call, so a
            // test can call Run several times without seeing the cells of the previous run.
            FillScreen();
            step = page();
        });
    }

    // Holds a real result only after Run, as the page's return value replaces this starting value.
    WizardStep step = WizardStep::Page1;
    // A reference to the global form, not a copy, so a test can store answers before Run and read
    // what the page stored after it.
    ApplicationForm& form = applicationForm;
};

// Sets a plain answer, one element of the comment array, an answer of page 3 and both codes, so
// that each kind of member is seen to be reset.
TEST(ClearApplicationTest, EmptiesEveryAnswerAndBothCodes) {
    applicationForm.lastName = "Quillfeather";
    applicationForm.comments[2] = "late";
    applicationForm.todaysDate = "1994-03-15";
    applicationForm.statusDesired = StatusDesired::Node;
    applicationForm.networkingMethod = MethodFido;
    ClearApplication();
    EXPECT_TRUE(applicationForm.lastName.empty());
    EXPECT_TRUE(applicationForm.comments[2].empty());
    EXPECT_TRUE(applicationForm.todaysDate.empty());
    EXPECT_EQ(applicationForm.statusDesired, StatusDesired::None);
    EXPECT_EQ(applicationForm.networkingMethod, MethodNone);
}

// ---- Page 1 ----

TEST_F(PageTest, GeneralPageVisitsItsFieldsInOrderAndWraps) {
    // Key 2 * i is the letter typed in field i + 1 and key 2 * i + 1 the Tab that leaves it, so
    // shots[2 * i] shows the cursor on entering that field. The fourth field, for example, gets
    // 'd' as key 6 and is checked in shots[6].
    std::vector<KeyEvent> keys;
    for (int i = 0; i < 14; ++i) keys.insert(keys.end(), {'a' + i, KeyTab});
    keys.push_back(KeyPgDn);
    ASSERT_TRUE(Run(keys, EditGeneralPage).returned);

    const auto& shots = Script().shots;
    const auto fields = GeneralFields();
    for (int i = 0; i < 14; ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(shots[2 * i].cursorX, fields[i].column);
        EXPECT_EQ(shots[2 * i].cursorY, fields[i].row);
        EXPECT_EQ(fields[i].answer.view(), std::string(1, static_cast<char>('a' + i)));
    }
    // The first field starts at column 13 and already holds "a", and Tab enters a field after its
    // text, hence column 14.
    EXPECT_EQ(LastShot().cursorX, 14);  // Tab in the last field went back to the first
    EXPECT_EQ(LastShot().cursorY, 4);
    EXPECT_EQ(step, WizardStep::Page2);
}

// Up in the first field wraps to the hours of operation, Enter goes on to the last name, and
// Shift-Tab goes back, where 'o' joins the 'h'. Two Downs then wrap to the last name and reach the
// first name. Esc cancels the page without undoing what was typed.
TEST_F(PageTest, GeneralPageWrapsBackwardAndEscKeepsTheTyping) {
    ASSERT_TRUE(
        Run({KeyUp, 'h', KeyEnter, 'l', KeyShiftTab, 'o', KeyDown, KeyDown, 'f', KeyEsc}, EditGeneralPage)
            .returned);
    EXPECT_EQ(form.hoursOfOperation, "ho");
    EXPECT_EQ(form.lastName, "l");
    EXPECT_EQ(form.firstName, "f");
    EXPECT_EQ(step, WizardStep::Cancelled);
}

// There is no page before this one, so PgUp does not return: 'y' lands behind 'x' in the first
// name, and only PgDn ends the call.
TEST_F(PageTest, GeneralPagePgUpEditsTheSameFieldAgain) {
    ASSERT_TRUE(Run({KeyTab, 'x', KeyPgUp, 'y', KeyPgDn}, EditGeneralPage).returned);
    EXPECT_EQ(form.firstName, "xy");
    EXPECT_EQ(step, WizardStep::Page2);
}

TEST_F(PageTest, GeneralPageMovesToTheClickedFieldAndIgnoresClicksBesideThem) {
    // The label of the BBS numbers, that field, then the hours of operation; the click on a label does
    // nothing, and none of them leaves the page, though PgUp on page 1 would not either.
    ASSERT_TRUE(
        Run({ClickAt(12, 16), 'a', ClickAt(66, 16), 'b', ClickAt(60, 24), 'c', ClickAt(30, 16), 'd', KeyPgDn},
            EditGeneralPage)
            .returned);
    EXPECT_EQ(form.lastName, "a");
    EXPECT_EQ(form.bbsNumbers, "bd") << "entered after its text, as Tab enters it";
    EXPECT_EQ(form.hoursOfOperation, "c");
    // Shot 3 is taken after the second click, the one that enters the field of the BBS numbers.
    EXPECT_EQ(Script().shots[3].cursorY, 16);
    EXPECT_EQ(step, WizardStep::Page2);
}

TEST_F(PageTest, AClickOnALetterOfAnotherFieldEditsThere) {
    form.lastName = "Tennant";
    // Tab to the first name, then a click on the last name's "e" (column 14) and on past its end.
    ASSERT_TRUE(Run({KeyTab, ClickAt(14, 4), '2', ClickAt(53, 4), 'M', ClickAt(30, 4), 'x', KeyPgDn},
                    EditGeneralPage)
                    .returned);
    // The last name starts at column 13, so the click on column 14 puts the cursor on its second
    // letter and '2' replaces the 'e'. The later click at column 30 lies past the text, so the
    // cursor goes to its end and 'x' is appended.
    EXPECT_EQ(form.lastName, "T2nnantx");
    EXPECT_EQ(form.firstName, "M");
    EXPECT_EQ(Script().shots[3].cursorX, 15) << "the cursor stands after the 2";
}

TEST_F(PageTest, GeneralPageShowsFullLengthAnswersAsStored) {
    const auto fields = GeneralFields();
    // Each field gets far more than it can hold, in a letter of its own, so the stored text is cut
    // to the field's capacity and a field drawn in the wrong place would show the wrong letter.
    for (int i = 0; i < 14; ++i) fields[i].answer.assign(std::string(255, static_cast<char>('A' + i)));

    ASSERT_TRUE(Run({KeyEsc}, EditGeneralPage).returned);
    const ScreenShot& shot = Script().shots.front();
    for (int i = 0; i < 14; ++i) {
        SCOPED_TRACE(i + 1);
        const FormField& field = fields[i];
        const int width = field.answer.capacity();
        EXPECT_EQ(TextAt(shot.screen, field.column, field.row, width), std::string(width, 'A' + i));
        // The cell just after the field must still be filler, which shows that the page draws no
        // wider than the answer's capacity.
        EXPECT_EQ(CharAt(shot.screen, field.column + width, field.row), '~');
    }
    EXPECT_EQ(test::AttrAt(shot.screen, 53, 4), 0x07);
}

TEST_F(PageTest, GeneralPageFieldsKeepTheirMaximumLengths) {
    // Four Tabs lead to field 5, which holds 2 characters, five more to field 10 with 40, and
    // three more to field 13 with 5. The surplus keys are dropped, and a full field does not move
    // on by itself; if it did, the Tab counts would lead to other fields.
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

// Text stops have rows of their own; in them the cursor stands wherever the text has it.
int StopAt(const ScreenShot& shot) {
    // Stops are numbered from 1 and StatusStopPlaces from 0. Options share a row, so a choice stop
    // must match the column too: (19, 5) is stop 1, while any column of row 8 is stop 4. A cursor
    // at no stop gives 0, which no expected list contains.
    for (int i = 0; i < 13; ++i) {
        const StopPlace& place = StatusStopPlaces[i];
        if (place.row == shot.cursorY && (!place.choice || place.column == shot.cursorX)) return i + 1;
    }
    return 0;
}

// Element i is the stop at which key i was read, so a script of n keys gives n stops, the first of
// them the stop on entry.
std::vector<int> StopsOfShots() {
    std::vector<int> stops;
    for (const ScreenShot& shot : Script().shots) stops.push_back(StopAt(shot));
    return stops;
}

// The name of a case of the two codes, for tables of cases that have them.
template <typename Case>
std::string CodesName(const testing::TestParamInfo<Case>& info) {
    // Both lists are indexed by the numeric value of the code and must stay in that order. Hub
    // with FIDO gives "Hub_Fido"; the parts use only letters because test names allow no spaces or
    // dashes.
    static const char* const statuses[] = {"NoStatus", "Regional", "Hub", "Node"};
    static const char* const methods[] = {"NoMethod", "QwkRep", "PcRelay", "Fido"};
    return std::string(statuses[static_cast<uint8_t>(info.param.status)]) + "_" + methods[info.param.method];
}

// One pair of codes and the stops that apply under it. The list must begin with stop 1, where the
// page is entered, and leaves out the return to it, which the test adds.
struct StopCase {
    StatusDesired status;
    uint8_t method;
    std::vector<int> stops;  // forward from stop 1
};

// Takes the page fixture and the parameter from two bases, so that the tests of this table can
// still use Run and form.
class StatusStops : public PageTest, public testing::WithParamInterface<StopCase> {};

TEST_P(StatusStops, ForwardAndBackwardVisitOnlyTheStopsThatApply) {
    const StopCase& c = GetParam();
    // As many presses as there are stops make one full round, and the shot before Esc shows the
    // return to stop 1, so the expected list is one longer than c.stops.
    std::vector<int> forward = c.stops;
    forward.push_back(1);
    std::vector<int> backward = {1};
    // The reversed list without its last element, the leading 1, goes between the two visits to
    // stop 1. For {1, 2, 3, 5, 6, 7, 11, 12, 13} this gives 1, 13, 12, 11, 7, 6, 5, 3, 2, 1.
    backward.insert(backward.end(), c.stops.rbegin(), c.stops.rend() - 1);
    backward.push_back(1);

    for (KeyEvent next : {KeyTab, KeyDown}) {
        form.statusDesired = c.status;
        form.networkingMethod = c.method;
        ASSERT_TRUE(
            Run(Keys({Repeat(next, static_cast<int>(c.stops.size())), {KeyEsc}}), EditStatusPage).returned);
        EXPECT_EQ(StopsOfShots(), forward) << "forward with " << next;
    }
    // The codes are not set again here, so these runs also depend on moving between stops
    // selecting nothing.
    for (KeyEvent back : {KeyShiftTab, KeyUp}) {
        ASSERT_TRUE(
            Run(Keys({Repeat(back, static_cast<int>(c.stops.size())), {KeyEsc}}), EditStatusPage).returned);
        EXPECT_EQ(StopsOfShots(), backward) << "backward with " << back;
    }
}

// The sixteen lists follow from four rules. Stop 4, the hub system, is missing under Regional;
// stop 8, the mail processor, under PC-Relay; stop 9, the mail door, is there only for QWK/REP and
// then not for a Node; stop 10, the mailer, only for FIDO. The two groups of options and the three
// comments, stops 11 to 13, apply under every pair. With no method chosen, stop 8 is already open
// but 9 and 10 are not.
INSTANTIATE_TEST_SUITE_P(
    EveryCombination, StatusStops,
    testing::Values(StopCase{StatusDesired::None, MethodNone, {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13}},
                    StopCase{StatusDesired::None, MethodQwkRep, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13}},
                    StopCase{StatusDesired::None, MethodPcRelay, {1, 2, 3, 4, 5, 6, 7, 11, 12, 13}},
                    StopCase{StatusDesired::None, MethodFido, {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13}},
                    StopCase{StatusDesired::Regional, MethodNone, {1, 2, 3, 5, 6, 7, 8, 11, 12, 13}},
                    StopCase{StatusDesired::Regional, MethodQwkRep, {1, 2, 3, 5, 6, 7, 8, 9, 11, 12, 13}},
                    StopCase{StatusDesired::Regional, MethodPcRelay, {1, 2, 3, 5, 6, 7, 11, 12, 13}},
                    StopCase{StatusDesired::Regional, MethodFido, {1, 2, 3, 5, 6, 7, 8, 10, 11, 12, 13}},
                    StopCase{StatusDesired::Hub, MethodNone, {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13}},
                    StopCase{StatusDesired::Hub, MethodQwkRep, {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13}},
                    StopCase{StatusDesired::Hub, MethodPcRelay, {1, 2, 3, 4, 5, 6, 7, 11, 12, 13}},
                    StopCase{StatusDesired::Hub, MethodFido, {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13}},
                    StopCase{StatusDesired::Node, MethodNone, {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13}},
                    StopCase{StatusDesired::Node, MethodQwkRep, {1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13}},
                    StopCase{StatusDesired::Node, MethodPcRelay, {1, 2, 3, 4, 5, 6, 7, 11, 12, 13}},
                    StopCase{StatusDesired::Node, MethodFido, {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13}}),
    CodesName<StopCase>);

// Stands for a row the page leaves untouched, which differs from a row it draws blank.
constexpr const char* Nothing = nullptr;
constexpr const char* HubAnswer = "Riverbend Exchange";
constexpr const char* ProcessorAnswer = "Sorterby 2.0";
constexpr const char* DoorAnswer = "Readmore door";
constexpr const char* MailerAnswer = "Skiffmail 1.4";
// The hub row has two texts for Regional: this one when the page is entered with that code stored,
// the next one when the option is selected on the page.
constexpr const char* RegionalOnEntry = "Not applicable - you must go through The Halcyon Workshop";
constexpr const char* RegionalSelected = "You must go through The Halcyon Workshop host system";
constexpr const char* NodeDoor = "Not required of QWK/REP node systems.";
constexpr const char* PcRelay = "Not applicable to PCRelay systems.";
constexpr const char* FidoDoor = "Not applicable to FIDO systems.";
constexpr const char* QwkMailer = "Not applicable to QWK/REP systems.";

// The codes stored before entry and the text expected in four rows, named by row number: the hub
// system, the mail processor, the mail door and the front-end mailer. Nothing means that the row
// keeps its filler.
struct RowCase {
    StatusDesired status;
    uint8_t method;
    const char *row8, *row13, *row16, *row19;
};

// Tells three results apart. A null text means that columns 2 to 79 are all filler; a padded text
// fills those 78 cells with blanks after it; an unpadded one leaves filler right behind its last
// letter. The last two also compare columns 1 and 80, so a text that spills over the border cells
// fails.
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

constexpr StatusStop StatusGroup = 1;  // the first stop of each group of options
constexpr StatusStop MethodGroup = 5;
// The rows of the text stops that the codes decide about, and of the first comment.
constexpr int HubRow = StatusStopPlaces[4 - 1].row;
constexpr int ProcessorRow = StatusStopPlaces[8 - 1].row;
constexpr int DoorRow = StatusStopPlaces[9 - 1].row;
constexpr int MailerRow = StatusStopPlaces[10 - 1].row;
constexpr int CommentRow = StatusStopPlaces[11 - 1].row;

// Checks the three marks of one group; chosen counts from 1 within the group, and 0 expects no
// mark. For MethodGroup and chosen 3 it looks at stops 5, 6 and 7 and wants the X at stop 7. The
// caller passes '~' for a page just entered, which draws only the chosen mark, and a blank after a
// selection, which clears the other two.
void ExpectMarks(const ScreenShot& shot, StatusStop group, uint8_t chosen, char other) {
    for (int i = 0; i < 3; ++i) {
        const StopPlace& place = StatusStopPlaces[group - 1 + i];
        EXPECT_EQ(CharAt(shot.screen, place.column, place.row), i + 1 == chosen ? 'X' : other)
            << "mark " << i + 1;
    }
}

// Fills every text answer of the page, whatever the codes, so a test can tell an answer that is
// hidden from one that was never given. The middle comment stays empty to show how an empty answer
// is drawn.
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
    ExpectMarks(shot, StatusGroup, static_cast<uint8_t>(c.status), '~');
    ExpectMarks(shot, MethodGroup, c.method, '~');
    // Only the text shown for Regional on entry is drawn without blanks behind it; the stored hub
    // answer is padded to the full row.
    ExpectRow(shot, HubRow, c.row8, c.status != StatusDesired::Regional);
    ExpectRow(shot, ProcessorRow, c.row13);
    ExpectRow(shot, DoorRow, c.row16);
    ExpectRow(shot, MailerRow, c.row19);
    // Comments are drawn on entry without padding, so filler follows the text at once, and the
    // empty second comment draws nothing at all.
    EXPECT_EQ(TextAt(shot.screen, 1, CommentRow, 7), "~first~");
    EXPECT_EQ(TextAt(shot.screen, 1, CommentRow + 1, 2), "~~");
    EXPECT_EQ(TextAt(shot.screen, 1, CommentRow + 2, 7), "~third~");
    EXPECT_EQ(StopAt(shot), 1);
    EXPECT_EQ(shot.cursorX, 19);
    EXPECT_EQ(shot.cursorY, 5);
}

// With no status the hub row stays undrawn, and with no method the other three rows do, although
// their answers are stored. Under Node the door row differs from Hub only for QWK/REP, where a
// notice replaces the answer. PC-Relay puts the same notice in all three method rows, and FIDO is
// the one method that shows the mailer.
INSTANTIATE_TEST_SUITE_P(
    EveryCombination, StatusRows,
    testing::Values(
        RowCase{StatusDesired::None, MethodNone, Nothing, Nothing, Nothing, Nothing},
        RowCase{StatusDesired::None, MethodQwkRep, Nothing, ProcessorAnswer, DoorAnswer, QwkMailer},
        RowCase{StatusDesired::None, MethodPcRelay, Nothing, PcRelay, PcRelay, PcRelay},
        RowCase{StatusDesired::None, MethodFido, Nothing, ProcessorAnswer, FidoDoor, MailerAnswer},
        RowCase{StatusDesired::Regional, MethodNone, RegionalOnEntry, Nothing, Nothing, Nothing},
        RowCase{StatusDesired::Regional, MethodQwkRep, RegionalOnEntry, ProcessorAnswer, DoorAnswer,
                QwkMailer},
        RowCase{StatusDesired::Regional, MethodPcRelay, RegionalOnEntry, PcRelay, PcRelay, PcRelay},
        RowCase{StatusDesired::Regional, MethodFido, RegionalOnEntry, ProcessorAnswer, FidoDoor,
                MailerAnswer},
        RowCase{StatusDesired::Hub, MethodNone, HubAnswer, Nothing, Nothing, Nothing},
        RowCase{StatusDesired::Hub, MethodQwkRep, HubAnswer, ProcessorAnswer, DoorAnswer, QwkMailer},
        RowCase{StatusDesired::Hub, MethodPcRelay, HubAnswer, PcRelay, PcRelay, PcRelay},
        RowCase{StatusDesired::Hub, MethodFido, HubAnswer, ProcessorAnswer, FidoDoor, MailerAnswer},
        RowCase{StatusDesired::Node, MethodNone, HubAnswer, Nothing, Nothing, Nothing},
        RowCase{StatusDesired::Node, MethodQwkRep, HubAnswer, ProcessorAnswer, NodeDoor, QwkMailer},
        RowCase{StatusDesired::Node, MethodPcRelay, HubAnswer, PcRelay, PcRelay, PcRelay},
        RowCase{StatusDesired::Node, MethodFido, HubAnswer, ProcessorAnswer, FidoDoor, MailerAnswer}),
    CodesName<RowCase>);

TEST_F(PageTest, SelectingAnOptionMarksItRedrawsItsRowsAndKeepsTheCursor) {
    FillPage2Answers();
    // Space on Regional, Enter on FIDO, then Space on PC-Relay.
    ASSERT_TRUE(
        Run(Keys({{' '}, Repeat(KeyTab, 5), {KeyEnter, KeyLeft, ' ', KeyEsc}}), EditStatusPage).returned);
    const auto& shots = Script().shots;

    ExpectMarks(shots[1], StatusGroup, static_cast<uint8_t>(StatusDesired::Regional), ' ');
    ExpectRow(shots[1], HubRow, RegionalSelected);
    EXPECT_EQ(StopAt(shots[1]), 1);

    // Selecting Regional has removed stop 4, so the five Tabs pass 2, 3, 5 and 6 and end on 7,
    // FIDO. Enter is key 6, which makes shots[7] the first one with its rows. Left then leads to
    // stop 6, where Space selects PC-Relay.
    ExpectMarks(shots[7], MethodGroup, MethodFido, ' ');
    ExpectRow(shots[7], ProcessorRow, ProcessorAnswer);
    ExpectRow(shots[7], DoorRow, FidoDoor);
    ExpectRow(shots[7], MailerRow, MailerAnswer);
    EXPECT_EQ(StopAt(shots[7]), 7);

    ExpectMarks(LastShot(), MethodGroup, MethodPcRelay, ' ');
    for (int row : {ProcessorRow, DoorRow, MailerRow}) ExpectRow(LastShot(), row, PcRelay);
    EXPECT_EQ(StopAt(LastShot()), 6);

    EXPECT_EQ(form.statusDesired, StatusDesired::Regional);
    EXPECT_EQ(form.networkingMethod, MethodPcRelay);
    EXPECT_EQ(form.hubSystem, HubAnswer);  // selecting never empties an answer
    EXPECT_EQ(form.frontEndMailer, MailerAnswer);
    EXPECT_EQ(step, WizardStep::Cancelled);
}

TEST_F(PageTest, AClickSelectsAnOptionOrMovesToATextAnswer) {
    FillPage2Answers();
    // The name of Hub, the bracket of FIDO, the second comment; from a choice stop and from text stops.
    ASSERT_TRUE(
        Run({ClickAt(41, 5), ClickAt(50, 10), ClickAt(30, 23), 'k', ClickAt(5, CommentRow), 'm', KeyEsc},
            EditStatusPage)
            .returned);
    const auto& shots = Script().shots;
    ExpectMarks(shots[1], StatusGroup, static_cast<uint8_t>(StatusDesired::Hub), ' ');
    EXPECT_EQ(StopAt(shots[1]), 2);
    ExpectMarks(shots[2], MethodGroup, MethodFido, ' ');
    ExpectRow(shots[2], DoorRow, FidoDoor);
    EXPECT_EQ(StopAt(shots[2]), 7);
    EXPECT_EQ(StopAt(shots[3]), 12);
    EXPECT_EQ(form.statusDesired, StatusDesired::Hub);
    EXPECT_EQ(form.networkingMethod, MethodFido);
    EXPECT_EQ(form.comments[1], "k");
    // "first" starts at column 2, so the click on column 5 puts the cursor on its 's', which 'm'
    // replaces.
    EXPECT_EQ(form.comments[0], "firmt") << "the click that leads to a field puts the cursor where it fell";
    EXPECT_EQ(step, WizardStep::Cancelled);
}

TEST_F(PageTest, ClicksOffTheOptionsAndOnAnswersThatDoNotApplyDoNothing) {
    FillPage2Answers();
    form.networkingMethod = MethodPcRelay;
    // Regional takes the hub answer away; PC-Relay the three method rows. The clicks: the hub row, the
    // mail processor row, the gap between two options, the border, the row under the options.
    ASSERT_TRUE(Run({ClickAt(20, 5), ClickAt(10, HubRow), ClickAt(10, ProcessorRow), ClickAt(32, 5),
                     ClickAt(1, 5), ClickAt(19, 6), KeyWheelDown, PasteOf("x"), KeyEsc},
                    EditStatusPage)
                    .returned);
    // From the second shot on Regional is selected, and none of the clicks, the wheel or the paste
    // may move the cursor from stop 1.
    for (std::size_t i = 1; i < Script().shots.size(); ++i) EXPECT_EQ(StopAt(Script().shots[i]), 1) << i;
    EXPECT_EQ(form.statusDesired, StatusDesired::Regional);
    EXPECT_EQ(form.hubSystem, HubAnswer);
    EXPECT_EQ(form.networkingMethod, MethodPcRelay);
}

// The reader position is checked apart from the cursor: it is 0 until something is selected, then
// follows the mark of the option selected last, first by key and then by a click on FIDO, stop 7.
TEST_F(PageTest, TheSelectedOptionIsWhereAScreenReaderIsLeft) {
    ASSERT_TRUE(Run({' ', ClickAt(55, 10), KeyEsc}, EditStatusPage).returned);
    const auto& shots = Script().shots;
    EXPECT_EQ(shots[0].readerColumn, 0) << "nothing is selected on entry";
    EXPECT_EQ(shots[1].readerColumn, StatusStopPlaces[0].column);
    EXPECT_EQ(shots[1].readerRow, StatusStopPlaces[0].row);
    EXPECT_EQ(shots[2].readerColumn, StatusStopPlaces[7 - 1].column);
    EXPECT_EQ(shots[2].readerRow, StatusStopPlaces[7 - 1].row);
}

TEST_F(PageTest, NodeRemovesTheDoorStopAndHubBringsItBack) {
    FillPage2Answers();
    form.statusDesired = StatusDesired::Hub;
    form.networkingMethod = MethodQwkRep;
    // Two Rights and Space select Node. Six Tabs then go from stop 3 to 11, stepping over the
    // door, and seven Shift-Tabs go back to stop 2, where Enter, key 16, selects Hub. The last
    // seven Tabs must end on stop 9, the door.
    const auto keys = Keys({{KeyRight, KeyRight, ' '},
                            Repeat(KeyTab, 6),
                            Repeat(KeyShiftTab, 7),
                            {KeyEnter},
                            Repeat(KeyTab, 7),
                            {KeyEsc}});
    ASSERT_TRUE(Run(keys, EditStatusPage).returned);
    const auto& shots = Script().shots;
    ExpectRow(shots[3], DoorRow, NodeDoor);
    const std::vector<int> stops = StopsOfShots();
    // Shots 3 to 16 are those taken under Node. The list of stops from shot 17 on starts with 2
    // again because selecting Hub leaves the cursor where it is.
    EXPECT_EQ(std::vector<int>(stops.begin() + 3, stops.begin() + 17),
              (std::vector<int>{3, 4, 5, 6, 7, 8, 11, 8, 7, 6, 5, 4, 3, 2}));
    ExpectRow(shots[17], DoorRow, DoorAnswer);
    EXPECT_EQ(std::vector<int>(stops.begin() + 17, stops.end()), (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(form.statusDesired, StatusDesired::Hub);
    EXPECT_EQ(form.mailDoor, DoorAnswer);
}

TEST_F(PageTest, SwitchingFromFidoToQwkRepKeepsTheMailerAnswer) {
    FillPage2Answers();
    form.networkingMethod = MethodFido;
    // With no status chosen the four Tabs end on stop 5, QWK/REP. Its selection swaps the two
    // rows: the door answer appears, and a notice covers the mailer, whose answer stays stored.
    ASSERT_TRUE(Run({KeyTab, KeyTab, KeyTab, KeyTab, ' ', KeyEsc}, EditStatusPage).returned);
    ExpectRow(LastShot(), MailerRow, QwkMailer);
    ExpectRow(LastShot(), DoorRow, DoorAnswer);
    EXPECT_EQ(form.networkingMethod, MethodQwkRep);
    EXPECT_EQ(form.frontEndMailer, MailerAnswer);
}

// The letters include 'X', the mark itself, to show that a choice stop takes no typing. Comparing
// whole screens also catches a character drawn away from the cursor.
TEST_F(PageTest, OtherKeysOnAChoiceStopDoNothing) {
    ASSERT_TRUE(Run({'a', 'X', '1', Extended(ScanF1), KeyBackspace, KeyEsc}, EditStatusPage).returned);
    for (const ScreenShot& shot : Script().shots) {
        EXPECT_EQ(StopAt(shot), 1);
        EXPECT_EQ(shot.screen, Script().shots.front().screen);
    }
    EXPECT_EQ(form.statusDesired, StatusDesired::None);
}

TEST_F(PageTest, TextStopsEditInPlaceAndLeftRightStayInTheText) {
    // Stop 4 (hub system): type, move left inside the text, overwrite; then on to stop 5.
    ASSERT_TRUE(
        Run({KeyTab, KeyTab, KeyTab, 'a', 'b', KeyLeft, 'X', KeyRight, KeyTab, KeyEsc}, EditStatusPage)
            .returned);
    // Left puts the cursor on the 'b', and 'X' replaces it. Right at the end of the text stays in
    // the field; had it moved on, the Tab would have ended beyond stop 5.
    EXPECT_EQ(form.hubSystem, "aX");
    EXPECT_EQ(StopAt(LastShot()), 5);
}

// A nodelist of a zone, a host, a hub and a node, for picking the hub system from it.
const std::string PickList =
    "Zone,57,Quorvix_Zone,Cityville,Ann_Coord,555-0100,9600,CM\r\n"
    ",1,Zone_Node,Cityville,Bo_Op,555-0101,9600\r\n"
    "Host,100,Rainshadow_Data_BBS,Townsend,Cy_Host,555-0102,9600,CM,IBN\r\n"
    "Hub,10,Hub_Ten_" +
    std::string(42, 'x') +
    ",Hubton,Di_Hub,555-0103,9600\r\n"
    ",11,Plain_Node,Hubton,Ed_Op,555-0104,9600\r\n";

constexpr KeyEvent KeyF2 = Extended(ScanF2);

// Each case types an answer first, so that Enter in the browser is seen to replace it and Esc to
// keep it. The expected texts turn the list's underscores into blanks and add the address as
// zone:net/node, where the zone entry counts as net 57, node 0. One Down leads from the zone to
// the host, past the plain node between them.
TEST_F(PageTest, F2AtTheHubStopPicksTheSystemFromTheNodelist) {
    test::ScratchDir dir;
    dir.write("QUORLIST.001", PickList);
    struct PickCase {
        const char* what;
        std::vector<KeyEvent> browserKeys;
        std::string answer;
    };
    // The name is 8 + 42 = 50 characters and the address with its blank 12 more, 62 in all, which
    // fits the 78 cells of the answer.
    const std::string longest = "Hub Ten " + std::string(42, 'x') + " (57:100/10)";
    const PickCase cases[] = {
        {"Enter picks the top entry, the hosts and hubs shown", {KeyEnter}, "Quorvix Zone (57:57/0)"},
        {"the first host", {KeyDown, KeyEnter}, "Rainshadow Data BBS (57:100/0)"},
        {"a name of 50 characters fits whole", {KeyDown, KeyDown, KeyEnter}, longest},
        {"Esc leaves the answer", {KeyDown, KeyEsc}, "typed"},
        {"the browser's Find", Keys({{'/'}, TypedKeys("rain"), {KeyEnter, KeyEnter}}),
         "Rainshadow Data BBS (57:100/0)"},
    };
    for (const PickCase& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one test and so one SetUp; without this an answer picked in one case
        // would stand before the "typed" of the next.
        ClearApplication();
        const std::vector<KeyEvent> keys =
            Keys({{KeyTab, KeyTab, KeyTab}, TypedKeys("typed"), {KeyF2}, c.browserKeys, {KeyTab, KeyEsc}});
        ASSERT_TRUE(Run(keys, EditStatusPage).returned);
        EXPECT_EQ(form.hubSystem, c.answer);
        const auto& shots = Script().shots;
        // Three Tabs and the five letters of "typed" come before F2, so this is the shot in which
        // F2 is about to be read.
        const ScreenShot& beforeF2 = shots[3 + 5];
        // The last two keys are Tab and Esc, so this is the field again just after the browser
        // closed, however many keys the browser took.
        const ScreenShot& afterPick = shots[shots.size() - 2];
        EXPECT_EQ(TextAt(beforeF2.screen, 2, 9, 37), "F2 picks the system from the nodelist");
        EXPECT_EQ(TextAt(afterPick.screen, 2, 8, 78), Padded(c.answer)) << "back on the page, in the field";
        EXPECT_EQ(TextAt(afterPick.screen, 2, 9, 37), "F2 picks the system from the nodelist");
        EXPECT_EQ(TextAt(LastShot().screen, 2, 9, 37), std::string(37, '~'))
            << "the hint gives its cells back";
        // The page leaves row 1 alone, so its equality shows that what the browser covered was put
        // back.
        EXPECT_EQ(TextAt(afterPick.screen, 1, 1, 80), TextAt(beforeF2.screen, 1, 1, 80));
        EXPECT_EQ(afterPick.cursorX, 2 + c.answer.size());
        EXPECT_EQ(afterPick.cursorY, 8);
    }
}

TEST_F(PageTest, F2ElsewhereOnThePageDoesNothing) {
    // Seven Tabs lead to stop 8, the mail processor, a text stop like the hub's. F2 is ignored
    // there, and the 'a' after it still reaches the field.
    ASSERT_TRUE(Run({KeyTab, KeyTab, KeyTab, KeyTab, KeyTab, KeyTab, KeyTab, KeyF2, 'a', KeyTab, KeyEsc},
                    EditStatusPage)
                    .returned);
    EXPECT_EQ(form.mailProcessor, "a");
    EXPECT_EQ(Script().shots.size(), 11u) << "no browser was opened";
}

struct LeaveCase {
    const char* name;
    std::vector<KeyEvent> keys;
    WizardStep step;
};

TEST_F(PageTest, PgUpPgDnAndEscLeaveFromChoiceAndTextStops) {
    // Up from stop 1 wraps to stop 13, the third comment, so the cases with more than one key
    // leave from a text stop and the others from a choice.
    const LeaveCase cases[] = {
        {"PgUp on a choice", {KeyPgUp}, WizardStep::Page1},
        {"PgDn on a choice", {KeyPgDn}, WizardStep::Page3},
        {"Esc on a choice", {KeyEsc}, WizardStep::Cancelled},
        {"PgUp in a comment", {KeyUp, 'c', KeyPgUp}, WizardStep::Page1},
        {"PgDn in a comment", {KeyUp, 'c', KeyPgDn}, WizardStep::Page3},
        {"Esc in a comment", {KeyUp, 'c', KeyEsc}, WizardStep::Cancelled},
    };
    for (const LeaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClearApplication();
        ASSERT_TRUE(Run(c.keys, EditStatusPage).returned);
        EXPECT_EQ(step, c.step);
        // The typed comment stays in the form whichever key leaves the page, Esc included.
        EXPECT_EQ(form.comments[2], c.keys.size() > 1 ? "c" : "");
    }
}

// ---- Page 3 ----

TEST_F(PageTest, AgreementPageSwitchesBetweenItsTwoFields) {
    // With two fields each move leads to the other one, in either direction: Up wraps to the date,
    // Enter goes to the name, and so on. 'd', 'e' and 'f' therefore go to the date and 'n' and 'm'
    // to the name.
    ASSERT_TRUE(Run({KeyUp, 'd', KeyEnter, 'n', KeyTab, 'e', KeyDown, 'm', KeyShiftTab, 'f', KeyEsc},
                    EditAgreementPage)
                    .returned);
    EXPECT_EQ(form.yourName, "nm");
    EXPECT_EQ(form.todaysDate, "def");
    EXPECT_EQ(step, WizardStep::Cancelled);
    const auto fields = AgreementFields();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Script().shots[i].cursorX, fields[i].column);
        EXPECT_EQ(Script().shots[i].cursorY, fields[i].row);
    }
}

TEST_F(PageTest, AgreementPageMovesToTheClickedField) {
    ASSERT_TRUE(
        Run({ClickAt(20, 17), 'x', ClickAt(13, 16), 'y', ClickAt(13, 18), 'z', KeyEsc}, EditAgreementPage)
            .returned);
    EXPECT_EQ(form.todaysDate, "x");
    // The click on row 18 is below both fields and is ignored, so 'z' follows 'y' in the name.
    EXPECT_EQ(form.yourName, "yz");
    EXPECT_EQ(step, WizardStep::Cancelled);
}

TEST_F(PageTest, AgreementPageShowsStoredAnswersAndKeepsMaximumLengths) {
    form.yourName = "Marla Quillfeather";
    ASSERT_TRUE(
        Run(Keys({Repeat('x', 40), {KeyTab}, TypedKeys("1994-03-15-extra"), {KeyPgUp}}), EditAgreementPage)
            .returned);
    const auto fields = AgreementFields();
    // The nineteenth cell is a blank because the field being edited shows its unused part as
    // blanks. The empty date, not yet entered, still shows filler.
    EXPECT_EQ(TextAt(Script().shots.front().screen, fields[0].column, fields[0].row, 19),
              "Marla Quillfeather ");
    EXPECT_EQ(TextAt(Script().shots.front().screen, fields[1].column, fields[1].row, 10),
              std::string(10, '~'));
    // The stored name has 18 characters and the field holds 50, so 32 of the 40 typed letters fit
    // and the other 8 are dropped.
    EXPECT_EQ(form.yourName, "Marla Quillfeather" + std::string(32, 'x'));
    EXPECT_EQ(form.todaysDate, "1994-03-15");
    EXPECT_EQ(step, WizardStep::Page2);
}

// Where the catalogue places an image.
uint16_t CatalogueOffset(const CrunchedImage& image) {
    // An image is recognised by its address, not by its contents, so the argument must be the very
    // object the catalogue points to. If it is absent, the test is marked as failed but goes on
    // with offset 0.
    for (const ScreenEntry& entry : ScreenCatalogue) {
        if (entry.image == &image) return static_cast<uint16_t>(CellOffset(entry.column, entry.row));
    }
    ADD_FAILURE() << "the image is not in the catalogue";
    return 0;
}

struct ConfirmCase {
    const char* name;
    std::vector<KeyEvent> keys;
    bool confirmed;
};

TEST(ConfirmGenerateTest, YesOrNoInAnyFormAndNothingElse) {
    // These come before the deciding key in every case. As the table expects both answers, a key
    // from this list that was wrongly taken for yes or no would give the wrong result in some
    // case.
    const std::vector<KeyEvent> ignored = {KeyEsc,       KeyEnter,        KeyPgUp,      'x',
                                           ' ',          ClickAt(40, 12), KeyWheelDown, KeyWheelUp,
                                           PasteOf("y"), ClickAt(1, 1)};
    // 89, 121 and 110 are also the ASCII codes of 'Y', 'y' and 'n', and the extended keys with
    // these codes count as the same answers.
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
        // Starts as the opposite of what is expected, so the check cannot pass unless
        // ConfirmGenerate's result is stored.
        bool confirmed = !c.confirmed;
        ScreenBuffer before{};
        ScreenBuffer withBox{};
        ASSERT_TRUE(RunScripted(Keys({ignored, c.keys}), [&] {
                        FillScreen();
                        before = console.screen;
                        // Draws the box once by hand at its catalogue position to get the expected
                        // screen, then puts the old screen back, so that ConfirmGenerate starts
                        // from the same cells and has to draw the box itself.
                        DrawCrunched(ConfirmBoxImage, CatalogueOffset(ConfirmBoxImage));
                        withBox = console.screen;
                        console.screen = before;
                        confirmed = ConfirmGenerate();
                    }).returned);
        EXPECT_EQ(confirmed, c.confirmed);
        // The box must look the same at every key, so an ignored key changes nothing on the screen
        // and does not bring the cursor back.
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
    // The date starts at column 16 and holds "a", so the cursor is back behind it, and the next
    // letter gives "ab".
    EXPECT_EQ(shots[4].cursorX, 17);
    EXPECT_EQ(shots[4].cursorY, 17);
    EXPECT_EQ(shots[4].cursorShape, CursorNormal);
    EXPECT_EQ(form.todaysDate, "ab");
    EXPECT_EQ(step, WizardStep::Generate);
}

// ---- The fields and stops against the pages as the wizard draws them ----

// The page-1 and page-3 answers hold, and their fields show, as many characters as these.
constexpr std::array<int, 14> GeneralWidths = {25, 25, 50, 50, 2, 15, 50, 30, 50, 40, 40, 40, 5, 19};
constexpr std::array<int, 2> AgreementWidths = {50, 10};

// A text field lies on blank cells inside the frame, just after the blank that follows its label.
void ExpectFieldAfterLabel(const ScreenBuffer& screen, int column, int row, int width) {
    SCOPED_TRACE(testing::Message() << "field at " << column << ", " << row);
    EXPECT_EQ(TextAt(screen, column, row, width), std::string(width, ' '));
    // Column 80 is the border, so the last cell of a field may be column 79 at most. A field of 25
    // at column 53 ends at 77.
    EXPECT_LE(column + width - 1, 79);
    EXPECT_EQ(CharAt(screen, column - 1, row), ' ');
    EXPECT_NE(CharAt(screen, column - 2, row), ' ');
}

// A click from the option's opening bracket to the last letter of its name selects it; the cells
// just before and after take no click.
void ExpectOptionTakesClicksOnItsBracketsAndName(const ScreenBuffer& page2, StatusStop stop) {
    const StopPlace& place = StatusStopPlaces[stop - 1];
    // The place's column is that of the mark, between the brackets; the closing bracket and a
    // blank follow, so the name starts three columns on. After the loop, end is the first blank
    // behind the name, one past the last cell that takes a click.
    int end = place.column + 3;
    while (CharAt(page2, end, place.row) != ' ') ++end;
    // Stops 1 to 3 stand for the status codes 1 to 3 and stops 5 to 7 for the method codes 1 to 3,
    // so stop 6 gives 2. Stop 4 is a text stop and must not be passed in.
    const uint8_t chosen = static_cast<uint8_t>(stop < 4 ? stop : stop - 4);
    // Two cells on each side of the edges: the first and last are just outside, the middle two
    // just inside. For a mark at column 19 the left pair is 17 and 18.
    const uint8_t columns[] = {static_cast<uint8_t>(place.column - 2), static_cast<uint8_t>(place.column - 1),
                               static_cast<uint8_t>(end - 1), static_cast<uint8_t>(end)};
    for (const uint8_t column : columns) {
        // Without this the code selected by an earlier click would remain and make a click outside
        // look as if it had selected the option.
        ClearApplication();
        ASSERT_TRUE(RunScripted({ClickAt(column, place.row), KeyEsc}, EditStatusPage).returned);
        const uint8_t selected =
            stop < 4 ? static_cast<uint8_t>(applicationForm.statusDesired) : applicationForm.networkingMethod;
        const bool inside = column >= place.column - 1 && column < end;
        EXPECT_EQ(selected, inside ? chosen : 0) << "column " << int{column};
    }
}

TEST(PageLayout, FieldsAndStopsLieWhereThePagesLeaveRoomForThem) {
    ClearApplication();
    // The form has to be empty, since the fields are checked for blanks. The four shots are the
    // introduction and pages 1, 2 and 3, each taken before the key that leaves it.
    ASSERT_TRUE(RunScripted({'Y', KeyPgDn, KeyPgDn, KeyEsc}, RunApplicationWizard).returned);
    const auto& shots = Script().shots;
    ASSERT_EQ(shots.size(), 4u);

    const auto general = GeneralFields();
    for (std::size_t i = 0; i < general.size(); ++i) {
        EXPECT_EQ(general[i].answer.capacity(), GeneralWidths[i]) << "page 1 field " << i + 1;
        ExpectFieldAfterLabel(shots[1].screen, general[i].column, general[i].row,
                              general[i].answer.capacity());
    }
    const auto agreement = AgreementFields();
    for (std::size_t i = 0; i < agreement.size(); ++i) {
        EXPECT_EQ(agreement[i].answer.capacity(), AgreementWidths[i]) << "page 3 field " << i + 1;
        ExpectFieldAfterLabel(shots[3].screen, agreement[i].column, agreement[i].row,
                              agreement[i].answer.capacity());
    }

    const ScreenBuffer page2 = shots[2].screen;  // a copy: the option checks run scripts of their own
    for (StatusStop stop = 1; stop <= StatusStopPlaces.size(); ++stop) {
        SCOPED_TRACE(testing::Message() << "stop " << int{stop});
        const StopPlace& place = StatusStopPlaces[stop - 1];
        if (place.choice) {
            // No option is selected in an empty form, so each mark is a blank between its
            // brackets.
            EXPECT_EQ(TextAt(page2, place.column - 1, place.row, 3), "( )");
            ExpectOptionTakesClicksOnItsBracketsAndName(page2, stop);
            continue;
        }
        // A text stop has its row to itself, from column 2 to the border.
        EXPECT_EQ(place.column, 2);
        EXPECT_EQ(AnswerOfStop(stop).capacity(), 78);
        // "\xBA" is the double vertical line of code page 437, the border at columns 1 and 80; the
        // 78 cells between them must be blank for the answer.
        EXPECT_EQ(TextAt(page2, 1, place.row, 80), "\xBA" + std::string(78, ' ') + "\xBA");
    }
}

}  // namespace
}  // namespace quorvix
