/*
 * Drives the application wizard end to end with scripted keys and checks the screens it shows, the
 * files it leaves in a scratch folder and the words of its closing screen. A test sets the global
 * applicationForm directly or by typed keys, may inject a file fault or mark the user as a board
 * caller, then runs the wizard and reads the recorded screenshots. The form, the faults, the
 * caller flag and the script record are shared global state, so the fixture clears the first three
 * around its tests. Written files are compared byte for byte with golden files.
 */
#include "application/wizard.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "application/application_form.h"
#include "application/in_locale.h"
#include "application/status_page.h"
#include "fileio/files.h"
#include "screens/catalogue.h"
#include "support/test_support.h"
#include "widgets/cells.h"

namespace quorvix {
namespace {

using test::InLocale;
using test::Keys;
using test::Repeat;

using test::LastShot;
using test::RunScripted;
using test::TextAt;

// Y on the introduction, PgDn through the three pages, Y in the confirmation box.
const std::vector<KeyEvent> Generate = {'Y', KeyPgDn, KeyPgDn, KeyPgDn, 'Y'};
// The key that leaves the submission screen.
constexpr KeyEvent AnyKey = 'k';

// What the closing screen says about the file on row 2, in the image's yellow.
constexpr std::string_view Created =
    "Your application file has been created in the current directory; its name";
// Expected after the user ignores a failed create. Like the other sentences here it breaks off
// before the file name, which the screen continues on row 3 as "is NAME.APL.".
constexpr std::string_view NotCreated =
    "Your application file was NOT written: it could not be created. Its name";
// Expected when a failed close is ignored: the lines were written, but nothing new appears under
// the file's name.
constexpr std::string_view NotSaved =
    "Your application file was NOT written: it could not be saved. Its name";
// Expected when a failed write is ignored: the file does appear under its name, short of the line
// that failed.
constexpr std::string_view NotWhole =
    "Your application file was NOT written in full: writing it failed. Its name";
// Takes the place of the usual success sentence for a board caller; a failed create still shows
// the same words as for a local user.
constexpr std::string_view Received =
    "Your application file has been received by the board you called; its name";

// Reads in binary so that the CR LF line ends survive for a byte-for-byte comparison. A fixture
// that cannot be opened comes back as an empty string, so the comparison fails rather than the
// read.
std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(QUORVIX_FIXTURES) + "/application/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> DirectoryEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename());
    // Directory iteration has no defined order, so the names are sorted by byte value to make
    // whole-list comparisons stable. Upper case therefore comes before lower case.
    std::sort(names.begin(), names.end());
    return names;
}

// The answers of filled.APL.
void FillForm() {
    ApplicationForm& f = applicationForm;
    // Twelve letters, so the name is cut to eight: Quillfeather gives QUILLFEA.APL, the name that
    // several tests below spell out. Changing an answer here means changing filled.APL with it.
    f.lastName = "Quillfeather";
    f.firstName = "Marla";
    f.streetAddress = "1234 Lantern Way";
    f.city = "Brookhaven Falls";
    f.stateOrProvince = "OR";
    f.postalCode = "97000-1234";
    f.bbsName = "The Copper Kettle BBS";
    f.bbsLocation = "Brookhaven Falls, OR, USA";
    f.bbsNumbers = "503-555-0142, 503-555-0143";
    f.bbsSoftware = "Hearthboard 3.1";
    f.modem = "Kestrel 9600 V.32";
    f.systemAge = "Four years";
    f.nodeCount = "2";
    f.hoursOfOperation = "24 hours";
    f.statusDesired = StatusDesired::Hub;
    f.hubSystem = "Riverbend Exchange";
    f.networkingMethod = MethodFido;
    f.mailProcessor = "Sorterby 2.0";
    f.mailDoor = "Readmore door";  // not asked with FIDO, written all the same
    f.frontEndMailer = "Skiffmail 1.4";
    f.comments = {LimitedText<78>("Looking forward to joining."), LimitedText<78>(""),
                  LimitedText<78>("  Two leading spaces, two trailing  ")};
    f.yourName = "Marla Quillfeather";
    f.todaysDate = "1994-03-15";
}

// The file's lines without the one at index (0-based).
std::string WithoutLine(const std::string& file, int index) {
    std::string result;
    std::size_t start = 0;
    for (int line = 0; start < file.size(); ++line) {
        // The step of 2 passes the CR LF, so each piece keeps its own line end. Every line, the
        // last one included, must end in CR LF, because the next start is reckoned from where find
        // lands.
        const std::size_t end = file.find("\r\n", start) + 2;
        if (line != index) result += file.substr(start, end - start);
        start = end;
    }
    return result;
}

// How many times the I/O error box asked about this label (once per key it waited for).
int DialogsFor(std::string_view label) {
    int count = 0;
    for (const ScreenShot& shot : Script().shots) {
        // A substring match on row 12, so a full label such as "Closing application file" counts
        // one step, while the bare "application file" counts the dialogs of the create, write and
        // close steps together.
        if (test::RowText(shot.screen, 12).find(label) != std::string::npos) ++count;
    }
    return count;
}

// The box shows its error message on row 14, two rows below the label. This searches all shots of
// the run and does not tie the message to a particular label.
bool AnyDialogSays(std::string_view message) {
    for (const ScreenShot& shot : Script().shots) {
        if (test::RowText(shot.screen, 14).find(message) != std::string::npos) return true;
    }
    return false;
}

// GoogleTest builds a new fixture object for each test, so each test gets its own scratch folder,
// but the form, the fault list and the caller flag are global and have to be reset by hand.
class WizardTest : public testing::Test {
   protected:
    // The form may still hold answers from an earlier test, such as the last names set by the file
    // name tests, which do not use this fixture.
    void SetUp() override {
        ClearApplication();
        ClearFileFaults();
    }
    // A fault that was injected but never reached, or a caller flag left on, would otherwise
    // change the outcome of the next test in the same process.
    void TearDown() override {
        ClearFileFaults();
        SetBoardCaller(false);
    }

    // The result tells the two ways out apart: returned is set when the wizard comes back to its
    // caller, ended when Abort stops the program. Tests assert one of them first, since the
    // screenshots mean little if the run stopped elsewhere.
    test::RunResult Run(std::vector<KeyEvent> keys) {
        return RunScripted(std::move(keys), RunApplicationWizard);
    }

    // The wizard creates its files in the current directory, and the tests find them here. Listing
    // the whole folder also shows up any stray file left beside the expected one.
    test::ScratchDir dir;
};

struct NameCase {
    const char* lastName;
    const char* fileName;
};

// The cut to eight comes after the dropping: "ab cd.ef gh ij" first becomes abcdefghij and then
// ABCDEFGH. Only ASCII letters are capitalised, so the byte E9 stays as it is, and a name with
// nothing left gives the bare ".APL". A slash is kept here; it is the create step that refuses it.
TEST(MakeApplicationFileNameTest, DropsSpacesAndDotsCutsToEightAndCapitalises) {
    const NameCase cases[] = {
        {"ab cd.ef gh ij", "ABCDEFGH.APL"},
        {"x'y z", "X'YZ.APL"},
        {"Ab-c", "AB-C.APL"},
        {"", ".APL"},
        {" . .. ", ".APL"},
        {"abcdefghijk", "ABCDEFGH.APL"},
        {"\xE9t\xE9", "\xE9T\xE9.APL"},
        {"a/b", "A/B.APL"},
        {"a\x01 b\x1F.c\x7F", "ABC.APL"},  // control characters never reach a file name
        {"\x82\x82\x82\x82\x82\x82\x82\x82\x82x", "\x82\x82\x82\x82\x82\x82\x82\x82.APL"},
    };
    for (const NameCase& c : cases) {
        applicationForm.lastName = c.lastName;
        EXPECT_EQ(MakeApplicationFileName().view(), c.fileName) << c.lastName;
    }
}

TEST_F(WizardTest, FilledFormGivesTheGoldenFileAndTheSubmissionScreen) {
    FillForm();
    const test::RunResult run = Run(Keys({Generate, {AnyKey}}));
    ASSERT_TRUE(run.returned);
    EXPECT_EQ(dir.read("QUILLFEA.APL"), Fixture("filled.APL"));
    EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"QUILLFEA.APL"});

    const ScreenShot& submission = LastShot();
    // TextAt takes column, row and length. Column 5 is where the name begins after "is " at column
    // 2, and 13 is the twelve characters of the name plus the full stop.
    EXPECT_EQ(TextAt(submission.screen, 5, 3, 13), "QUILLFEA.APL.");
    EXPECT_EQ(test::AttrAt(submission.screen, 5, 3), 0x0E);
    EXPECT_EQ(submission.cursorShape, CursorHidden);
    EXPECT_EQ(applicationForm.lastName, "Quillfeather");  // generating keeps the answers
}

// A caller in a door: the board's name for them fills the two name fields, and the closing screen says
// where the file went, in the place and the colour of the usual words; a failure still says so.
TEST_F(WizardTest, InADoorTheNamesArePresetAndTheClosingScreenSaysTheBoardReceivedTheFile) {
    PresetApplicantName("Tobias R.", "Wendlow");
    SetBoardCaller(true);
    ASSERT_TRUE(Run(Keys({Generate, {AnyKey}})).returned);
    EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"WENDLOW.APL"});
    const std::string file = dir.read("WENDLOW.APL");
    // Last name and first name stand on consecutive lines in that order; the leading CR LF makes
    // sure the match starts at the beginning of a line.
    EXPECT_NE(file.find("\r\nWendlow\r\nTobias R.\r\n"), std::string::npos) << file;
    const ScreenBuffer& closing = LastShot().screen;
    // Comparing the full row, 78 padded cells between two border characters, also proves that
    // nothing of another sentence is left behind the shorter text.
    EXPECT_EQ(test::RowText(closing, 2), "\xBA" + PadRight(Received, 78).str() + "\xBA");
    EXPECT_EQ(test::AttrAt(closing, 2, 2), 0x0E);
    EXPECT_EQ(TextAt(closing, 2, 3, 15), "is WENDLOW.APL.");

    InjectFileFault(FileOp::Create, 1, 5);
    ASSERT_TRUE(Run(Keys({Generate, {'I', AnyKey}})).returned);
    EXPECT_EQ(test::RowText(LastShot().screen, 2), "\xBA" + PadRight(NotCreated, 78).str() + "\xBA");
}

// The number takes its room from the end of the cut name: with 123 only five letters fit, so
// Quayle gives QUAYL123, while 12 leaves six and gives QUAYLE12. The short Ng keeps both letters
// even with 9999.
TEST(MakeApplicationFileNameTest, ANumberedNameKeepsEightCharacters) {
    struct NumberedCase {
        const char* lastName;
        uint32_t number;
        const char* fileName;
    };
    const NumberedCase cases[] = {
        {"Quayle", 1, "QUAYLE1.APL"},     {"Quayle", 12, "QUAYLE12.APL"}, {"Quayle", 123, "QUAYL123.APL"},
        {"Marchetti", 1, "MARCHET1.APL"}, {"Ng", 9999, "NG9999.APL"},     {"O'Dell-Ray", 45, "O'DELL45.APL"},
    };
    for (const NumberedCase& c : cases) {
        applicationForm.lastName = c.lastName;
        EXPECT_EQ(NumberedApplicationFileName(c.number).view(), c.fileName) << c.lastName << " " << c.number;
    }
}

// Many callers of a board write into the door's one folder: a caller's file never replaces another's,
// and is named on the closing screen under the name it took. The local program replaces its own.
TEST_F(WizardTest, InADoorACallersFileTakesTheNextFreeName) {
    SetBoardCaller(true);
    // Occupies number 1 under a lower-case spelling. The first caller gets the plain QUAYLE.APL,
    // the second must skip 1 and take QUAYLE2.APL, and the third gets QUAYLE3.APL, even though the
    // host's file system may tell the two cases apart.
    dir.write("quayle1.apl", "a lower-case name is the same name");
    const char* const expected[] = {"QUAYLE.APL", "QUAYLE2.APL", "QUAYLE3.APL"};
    for (const char* name : expected) {
        // Starts each round as a new caller, with a form that holds nothing but the preset names.
        ClearApplication();
        PresetApplicantName("Odile", "Quayle");
        ASSERT_TRUE(Run(Keys({Generate, {AnyKey}})).returned);
        EXPECT_NE(dir.read(name).find("\r\nQuayle\r\nOdile\r\n"), std::string::npos) << name;
        EXPECT_EQ(TextAt(LastShot().screen, 5, 3, static_cast<int>(std::strlen(name)) + 1),
                  std::string(name) + ".");
    }
    EXPECT_EQ(dir.read("quayle1.apl"), "a lower-case name is the same name");
    std::vector<std::string> entries = DirectoryEntries(dir.path());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"QUAYLE.APL", "QUAYLE2.APL", "QUAYLE3.APL", "quayle1.apl"}))
        << "no new file of our own is left behind";

    // The form still holds Quayle from the last round, so the local run aims at a name that is
    // already taken. The count stays at four because the file is replaced instead of numbered.
    SetBoardCaller(false);
    ASSERT_TRUE(Run(Keys({Generate, {AnyKey}})).returned);
    EXPECT_EQ(TextAt(LastShot().screen, 5, 3, 11), "QUAYLE.APL.");
    EXPECT_EQ(DirectoryEntries(dir.path()).size(), 4u) << "the local program replaced its QUAYLE.APL";
}

// A board caller whose real name is one word has no last name: PgDn on page 1 says why and edits the
// last name again, so that no file is ever named ".APL". The local program writes ".APL" as it did.
TEST_F(WizardTest, InADoorALastNameThatNamesNoFileIsAskedFor) {
    SetBoardCaller(true);
    PresetApplicantName("Nightowl", " . ");
    // The preset last name " . " has three characters but leaves nothing for a file name, so the
    // first PgDn is refused. End and three Backspaces empty the field, the second PgDn is refused
    // as well, and only after Quayle is typed do the three PgDn lead through the pages to the
    // confirmation.
    const auto keys = Keys({{'Y', KeyPgDn, KeyEnd},
                            test::Repeat(KeyBackspace, 3),
                            {KeyPgDn},
                            {'Q', 'u', 'a', 'y', 'l', 'e', KeyPgDn, KeyPgDn, KeyPgDn, 'Y', AnyKey}});
    ASSERT_TRUE(Run(keys).returned);
    const auto& shots = Script().shots;
    ASSERT_GE(shots.size(), 3u);
    // A shot is taken at each wait for a key, before that key acts: shot 0 is the introduction,
    // shot 1 is page 1 waiting for PgDn, and shot 2 is page 1 again with the refusal on it.
    const ScreenShot& refused = shots[2];
    EXPECT_EQ(TextAt(refused.screen, 13, 5, 59),
              "Please give your last name: it names your application file.");
    EXPECT_EQ(test::AttrAt(refused.screen, 13, 5), 0x0E);
    EXPECT_EQ(refused.cursorY, 4) << "the last name is edited again";
    EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"QUAYLE.APL"});

    SetBoardCaller(false);
    ClearApplication();
    ASSERT_TRUE(Run(Keys({Generate, {AnyKey}})).returned);
    EXPECT_EQ(dir.read(".APL"), Fixture("empty.APL"));
}

TEST_F(WizardTest, EmptyFormGivesTheEmptyGoldenFile) {
    ASSERT_TRUE(Run(Keys({Generate, {AnyKey}})).returned);
    EXPECT_EQ(dir.read(".APL"), Fixture("empty.APL"));
    EXPECT_EQ(TextAt(LastShot().screen, 5, 3, 5), ".APL.");
}

TEST_F(WizardTest, GeneratingAgainReplacesTheWholeFile) {
    FillForm();
    // A long old file, so that writing over it without cutting it would leave a tail of z. The
    // second run then replaces the wizard's own output, which would show up any appending.
    dir.write("QUILLFEA.APL", std::string(5000, 'z'));
    ASSERT_TRUE(Run(Keys({Generate, {AnyKey}})).returned);
    ASSERT_TRUE(Run(Keys({Generate, {AnyKey}})).returned);
    EXPECT_EQ(dir.read("QUILLFEA.APL"), Fixture("filled.APL"));
}

TEST_F(WizardTest, CodesChosenOnPageTwoAreWrittenAsDigits) {
    // Page 2: Node on stop 3, then stop 4, stop 5, PC-Relay on stop 6.
    const auto keys = Keys({{'y', KeyPgDn, KeyRight, KeyRight, ' ', KeyTab, KeyTab, KeyRight, KeyEnter,
                             KeyPgDn, KeyPgDn, 'y', AnyKey}});
    ASSERT_TRUE(Run(keys).returned);
    const std::string file = dir.read(".APL");
    std::vector<std::string> lines;
    std::istringstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 28u);
    EXPECT_EQ(lines[17], "3\r");
    EXPECT_EQ(lines[19], "2\r");
}

TEST_F(WizardTest, PagesShowTheirStatusLinesAndTheHoursLabel) {
    ASSERT_TRUE(Run({'Y', KeyPgDn, KeyPgDn, KeyEsc}).returned);
    const auto& shots = Script().shots;
    // Four keys give four shots: the introduction, then pages 1, 2 and 3, each seen before the key
    // that leaves it.
    ASSERT_EQ(shots.size(), 4u);
    const auto textAt = [](const ScreenShot& shot, int column, int row, std::string_view text) {
        return TextAt(shot.screen, column, row, static_cast<int>(text.size())) == text;
    };
    EXPECT_TRUE(
        textAt(shots[1], 8, 25, "<PgDn> for next screen, <Esc> to exit w/o creating application file"));
    EXPECT_TRUE(textAt(shots[1], 40, 24, "Hours of operation: "));
    EXPECT_EQ(test::AttrAt(shots[1].screen, 40, 24), 0x0E);
    EXPECT_EQ(test::AttrAt(shots[1].screen, 8, 25), 0x07);
    EXPECT_TRUE(textAt(shots[2], 8, 25, "<PgUp> for previous screen, <PgDn> for next screen, <Esc> to exit"));
    EXPECT_TRUE(textAt(shots[3], 2, 25,
                       "<PgUp> for previous screen, <PgDn> to generate application file, <Esc> to exit"));
}

TEST_F(WizardTest, IntroductionWaitsForYesOrNo) {
    ASSERT_TRUE(
        Run({'x', KeyEsc, KeyEnter, KeyPgDn, ClickAt(56, 24), KeyWheelDown, PasteOf("Y"), 'n'}).returned);
    const auto& shots = Script().shots;
    // Eight events were each waited for in turn, so the first seven changed nothing and the n was
    // the one that left. A click on the cursor's own cell and a pasted Y do not count as an
    // answer.
    EXPECT_EQ(shots.size(), 8u);  // no page was shown
    for (const ScreenShot& shot : shots) {
        EXPECT_EQ(shot.screen, shots.front().screen);
        EXPECT_EQ(shot.cursorX, 56);
        EXPECT_EQ(shot.cursorY, 24);
        EXPECT_EQ(shot.cursorShape, CursorNormal);
    }

    // Shift-F6 carries the code of Y.
    ASSERT_TRUE(Run({Extended(89), KeyEsc}).returned);
    EXPECT_EQ(Script().shots.size(), 2u);
    EXPECT_EQ(TextAt(LastShot().screen, 40, 24, 20), "Hours of operation: ");
}

TEST_F(WizardTest, TheClosingScreenGoesBackOnAKeyOrAClickButNotOnTheWheelOrAPaste) {
    struct Case {
        const char* what;
        std::vector<KeyEvent> keys;
        std::size_t waits;    // on the closing screen
        // Zero when the key was used up completely. An extended key such as the up arrow leaves
        // the screen with its first half, and its scan code stays pending for the next read.
        uint8_t pendingScan;  // what the menu reads next without a wait
    };
    const Case cases[] = {
        {"a key", {AnyKey}, 1, 0},
        {"a click", {ClickAt(40, 12)}, 1, 0},
        {"the wheel and a paste, then a click",
         {KeyWheelUp, PasteOf("x"), KeyWheelDown, ClickAt(1, 1)},
         4,
         0},
        {"an extended key leaves its scan code for the menu", {KeyWheelUp, KeyUp}, 2, ScanUp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(Run(Keys({Generate, c.keys})).returned);
        // The shots are those of the latest run only: five for the keys of Generate plus one for
        // each wait on the closing screen, so the wheel and paste case expects 5 + 4 = 9.
        EXPECT_EQ(Script().shots.size(), Generate.size() + c.waits);
        EXPECT_EQ(PeekScan(), c.pendingScan);
    }
}

TEST_F(WizardTest, AnswersComeBackOnTheNextVisitAfterEsc) {
    ASSERT_TRUE(Run(Keys({{'Y'}, TypedKeys("Quill"), {KeyEsc}})).returned);
    ASSERT_TRUE(Run({'Y', KeyEsc}).returned);
    EXPECT_EQ(TextAt(LastShot().screen, 13, 4, 6), "Quill ");
    // The field starts at column 13 and Quill has five letters, so the cursor stands at 13 + 5 =
    // 18, just behind the recalled text.
    EXPECT_EQ(LastShot().cursorX, 18);
    EXPECT_EQ(applicationForm.lastName, "Quill");
}

struct LeaveCase {
    const char* name;
    std::vector<KeyEvent> keys;
};

TEST_F(WizardTest, LeavingWithoutConfirmationNeverTouchesAnExistingFile) {
    applicationForm.lastName = "Quillfeather";
    const LeaveCase cases[] = {
        {"N on the introduction", {'N'}},
        {"Esc on page 1", {'Y', KeyEsc}},
        {"Esc on page 2", {'Y', KeyPgDn, KeyEsc}},
        {"Esc on page 3", {'Y', KeyPgDn, KeyPgDn, KeyEsc}},
        {"N in the box, then Esc", {'Y', KeyPgDn, KeyPgDn, KeyPgDn, 'N', KeyEsc}},
    };
    dir.write("QUILLFEA.APL", "an earlier application");
    // The time stamp catches what the content check cannot: a file rewritten with the same text.
    // The cases share one form and one folder, so a change made by any of them would also show in
    // those that follow.
    const auto before = std::filesystem::last_write_time(dir.path() / "QUILLFEA.APL");
    for (const LeaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Run(c.keys).returned);
        EXPECT_EQ(dir.read("QUILLFEA.APL"), "an earlier application");
        EXPECT_EQ(std::filesystem::last_write_time(dir.path() / "QUILLFEA.APL"), before);
        EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"QUILLFEA.APL"});
    }
}

// ---- Failures ----

TEST_F(WizardTest, NameWithAPathIsRefusedAndNothingIsWrittenAnywhere) {
    // Dots are dropped before the name is used, so "../escape" turns into "/ESCAPE.APL", a path at
    // the root; that is why the root is checked below as well as the parent folder.
    for (const char* lastName : {"a/b", "sub\\x", "../escape"}) {
        SCOPED_TRACE(lastName);
        ClearApplication();
        applicationForm.lastName = lastName;
        // With folder A present, A/B.APL would be a path that can be created, so the refusal must
        // come from the name itself and not from a missing folder. Creating it again in later
        // rounds does no harm.
        std::filesystem::create_directory(dir.path() / "A");
        // Retry fails the same way; after Ignore there is no file to write to, so nothing more is tried.
        const test::RunResult run = Run(Keys({Generate, {'R', 'I'}, {AnyKey}}));
        ASSERT_TRUE(run.returned);
        EXPECT_EQ(DialogsFor("Creating application file"), 2);
        EXPECT_TRUE(AnyDialogSays("Path not found"));
        EXPECT_EQ(DialogsFor("Writing application file"), 0);
        EXPECT_EQ(DialogsFor("Closing application file"), 0);
        EXPECT_EQ(TextAt(LastShot().screen, 2, 2, static_cast<int>(NotCreated.size())), NotCreated);
        EXPECT_TRUE(std::filesystem::is_empty(dir.path() / "A"));
        EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"A"});
        EXPECT_FALSE(std::filesystem::exists(dir.path().parent_path() / "ESCAPE.APL"));
        EXPECT_FALSE(std::filesystem::exists("/ESCAPE.APL"));
    }
}

TEST_F(WizardTest, AbortOnARefusedNameEndsTheProgram) {
    applicationForm.lastName = "a/b";
    const test::RunResult run = Run(Keys({Generate, {'A'}}));
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(DirectoryEntries(dir.path()).empty());
}

TEST_F(WizardTest, CreateInAReadOnlyDirectoryIsReported) {
    // Mode 0555 takes away the right to add entries to the folder, so the create fails in the file
    // system itself without an injected fault.
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    test::RunResult run;
    {
        // Permission bits do not hold back root, so the run is made as an ordinary user. The inner
        // block ends that before the folder's mode is restored, which has to happen so that the
        // folder can be cleared away.
        const test::AsOrdinaryUser ordinaryUser;
        run = Run(Keys({Generate, {'A'}}));
    }
    chmod(dir.path().c_str(), 0755);
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(DialogsFor("Creating application file"), 1);
    EXPECT_TRUE(AnyDialogSays("Access denied"));
}

TEST_F(WizardTest, AbortWhileTheFileIsWrittenLeavesTheOldFileAndNoNewOne) {
    FillForm();
    dir.write("QUILLFEA.APL", "an earlier application");
    // Abort ends the process with std::exit, which unwinds nothing, as the real program does.
    EXPECT_EXIT(
        {
            InjectFileFault(FileOp::Write, 5, StatusDiskFull);
            StartScriptedConsole(Keys({Generate, {'A'}}));
            programEndHook = [](int exitCode, std::string_view) { std::exit(exitCode); };
            RunApplicationWizard();
            std::exit(1);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"QUILLFEA.APL"});
    EXPECT_EQ(dir.read("QUILLFEA.APL"), "an earlier application");
}

// What a failed step leaves under the file's name.
enum class Left : uint8_t { WholeFile, AllButOneLine, OldFile, NoFile };

// One step of the file made to fail once, and the user's answer to the dialog.
struct FaultCase {
    const char* name;
    FileOp op;
    int nth;  // the failing call of the operation: 1 for the create or the close, the line for a write
    uint16_t status;
    KeyEvent answer;
    const char* label;
    const char* message;
    Left left;
    std::string_view words;
};

// GoogleTest finds this by argument type and prints the case's name in messages; without it the
// struct would be shown as raw bytes.
void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name;
}

// Joins the resets and scratch folder of WizardTest with GetParam, which TEST_P needs.
class FileFaults : public WizardTest, public testing::WithParamInterface<FaultCase> {};

TEST_P(FileFaults, AreReportedOnceAndTheClosingScreenSaysWhatBecameOfTheFile) {
    const FaultCase& c = GetParam();
    FillForm();
    if (c.left == Left::OldFile) dir.write("QUILLFEA.APL", "an earlier application");
    // The fault strikes once, on call number nth of the operation, so a Retry succeeds and the run
    // goes on with the keys that follow the answer.
    InjectFileFault(c.op, c.nth, c.status);
    ASSERT_TRUE(Run(Keys({Generate, {c.answer, AnyKey}})).returned);
    EXPECT_EQ(DialogsFor(c.label), 1);
    EXPECT_EQ(DialogsFor("application file"), 1);  // no other step failed after it
    EXPECT_TRUE(AnyDialogSays(c.message));

    const std::string golden = Fixture("filled.APL");
    switch (c.left) {
        case Left::WholeFile:
            EXPECT_EQ(dir.read("QUILLFEA.APL"), golden);
            break;
        case Left::AllButOneLine:
            // Writes are counted from 1 and WithoutLine counts from 0: a fault on write 5 removes
            // index 4.
            EXPECT_EQ(dir.read("QUILLFEA.APL"), WithoutLine(golden, c.nth - 1));
            break;
        case Left::OldFile:
            EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{"QUILLFEA.APL"});
            EXPECT_EQ(dir.read("QUILLFEA.APL"), "an earlier application");
            break;
        case Left::NoFile:
            EXPECT_TRUE(DirectoryEntries(dir.path()).empty());
            break;
    }
    const ScreenBuffer& closing = LastShot().screen;
    EXPECT_EQ(test::RowText(closing, 2), "\xBA" + PadRight(c.words, 78).str() + "\xBA");
    EXPECT_EQ(test::AttrAt(closing, 2, 2), 0x0E);
    // The sentence starts at column 2, so its last character is at column 1 plus its length.
    // Checking both ends shows that the yellow covers the whole sentence.
    EXPECT_EQ(test::AttrAt(closing, 1 + static_cast<int>(c.words.size()), 2), 0x0E);
    EXPECT_EQ(TextAt(closing, 2, 3, 16), "is QUILLFEA.APL.");
}

// The three steps differ under Ignore: a failed create stops everything, a failed write skips one
// line and goes on, and a failed close keeps the earlier file. Under Retry the result must equal
// the golden file, so a line written twice would fail too. CaseName turns the descriptions into
// test names, which may not contain spaces.
INSTANTIATE_TEST_SUITE_P(
    Table, FileFaults,
    testing::Values(FaultCase{"Retry after a failed create writes the whole file", FileOp::Create, 1, 5, 'R',
                              "Creating application file", "Access denied", Left::WholeFile, Created},
                    FaultCase{"Ignore after a failed create tries nothing more", FileOp::Create, 1, 5, 'I',
                              "Creating application file", "Access denied", Left::NoFile, NotCreated},
                    FaultCase{"Disk full on a line then retry writes that line once", FileOp::Write, 5, 101,
                              'r', "Writing application file", "Disk full", Left::WholeFile, Created},
                    FaultCase{"Disk full on a line then ignore goes on with the next line", FileOp::Write, 5,
                              101, 'i', "Writing application file", "Disk full", Left::AllButOneLine,
                              NotWhole},
                    FaultCase{"Retry of a comment line repeats only that comment", FileOp::Write, 25, 101,
                              'R', "Writing application file", "Disk full", Left::WholeFile, Created},
                    FaultCase{"A failed close is reported and retried", FileOp::Close, 1, 101, 'R',
                              "Closing application file", "Disk full", Left::WholeFile, Created},
                    FaultCase{"A failed close that is ignored leaves nothing new under the name",
                              FileOp::Close, 1, 101, 'I', "Closing application file", "Disk full",
                              Left::OldFile, NotSaved}),
    [](const testing::TestParamInfo<FaultCase>& info) { return test::CaseName(info.param.name); });

struct HostNameCase {
    const char* name;
    const char* locale;
    const char* lastName;  // in CP437, as typed
    const char* shown;     // on the closing screen, in CP437
    const char* hostName;  // in the locale's encoding
};

void PrintTo(const HostNameCase& c, std::ostream* out) {
    *out << c.name;
}

class HostNames : public WizardTest, public testing::WithParamInterface<HostNameCase> {};

// The same name is checked in two encodings: on disk in that of the locale, on screen in CP437,
// where one byte fills one cell, so the byte length of shown is also its width. The locale is
// switched only for the run itself.
TEST_P(HostNames, AreTheNameInTheLocalesEncoding) {
    const HostNameCase& c = GetParam();
    applicationForm.lastName = c.lastName;
    {
        const InLocale locale(c.locale);
        ASSERT_TRUE(Run(Keys({Generate, {AnyKey}})).returned);
    }
    EXPECT_EQ(DirectoryEntries(dir.path()), std::vector<std::string>{c.hostName});
    const std::string shown = std::string(c.shown) + ".";
    EXPECT_EQ(TextAt(LastShot().screen, 5, 3, static_cast<int>(shown.size())), shown);
    EXPECT_EQ(DialogsFor("application file"), 0);
}

// The cut counts characters: ten CP437 bytes become eight, which take sixteen bytes in UTF-8
// before .APL. In the C locale the accented letter has no form, so file and screen both show an
// underscore. Some literals are split because a following b or B would be read as part of the
// hexadecimal escape.
INSTANTIATE_TEST_SUITE_P(
    Table, HostNames,
    testing::Values(
        HostNameCase{"Accented letter in UTF-8", "C.UTF-8", "\x82lan", "\x82LAN.APL", "\xC3\xA9LAN.APL"},
        HostNameCase{"Eight characters, not eight bytes", "C.UTF-8",
                     "\x82\x9C\x82\x9C\x82\x9C\x82\x9C\x82\x9C", "\x82\x9C\x82\x9C\x82\x9C\x82\x9C.APL",
                     "\xC3\xA9\xC2\xA3\xC3\xA9\xC2\xA3\xC3\xA9\xC2\xA3\xC3\xA9\xC2\xA3.APL"},
        HostNameCase{"Line drawing in UTF-8", "C.UTF-8",
                     "a\xCD"
                     "b",
                     "A\xCD"
                     "B.APL",
                     "A\xE2\x95\x90"
                     "B.APL"},
        HostNameCase{"Control characters are dropped", "C.UTF-8",
                     "a\x01"
                     "b\x1B\x7F",
                     "AB.APL", "AB.APL"},
        HostNameCase{"A letter the locale lacks is shown as the host has it", "C", "\x82lan", "_LAN.APL",
                     "_LAN.APL"}),
    [](const testing::TestParamInfo<HostNameCase>& info) { return test::CaseName(info.param.name); });

}  // namespace
}  // namespace quorvix
