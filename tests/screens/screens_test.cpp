// Every screen image decodes to exactly the cells of its source, and keeps the layout facts that the
// code drawing over it relies on: titles, labels, the cells where answers and status lines go.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/crunched.h"
#include "screenc/screen_source.h"
#include "screens/catalogue.h"
#include "support/test_support.h"

namespace quorvix {
namespace {

using test::AttrAt;
using test::CharAt;
using test::TextAt;

constexpr uint8_t Sentinel = 0x01;  // fills the screen before a draw, so untouched cells show
constexpr uint8_t SentinelAttribute = 0x5A;

// The place constants that the compiler wrote for an image.
struct Place {
    // Column and row count from 1; offset is the byte position of that cell, as CellOffset gives
    // it.
    int column, row, width, height;
    uint16_t offset;
};
// PLACE(Rules) becomes { RulesColumn, RulesRow, RulesWidth, RulesHeight, RulesOffset }, so the
// order must be that of Place's members, and a constant that does not exist stops the build.
#define PLACE(stem) \
    { stem##Column, stem##Row, stem##Width, stem##Height, stem##Offset }

// The placement written by hand here is the standard: the catalogue, the source and the place
// constants are each compared with it, not with one another.
struct ImageCase {
    const char* name;
    const char* file;
    int column, row, width, height;
    const char* title;  // null: no title in the top border
    int titleColumn;
    bool spacedTitle;
    Place place;
};

void PrintTo(const ImageCase& image, std::ostream* out) {
    *out << image.name;
}

// clang-format off
const ImageCase Images[] = {
    {"OpeningScreenCells", "opening.screen", 1, 1, 78, 23, nullptr, 0, false, PLACE(OpeningScreen)},
    {"MainMenuImage", "main_menu.screen", 1, 1, 80, 25, nullptr, 0, false, PLACE(MainMenu)},
    {"GeneralInfoImage1", "general_info_1.screen", 1, 1, 80, 25, "Quorvix General Information/Screen 1 of 2", 21, true, PLACE(GeneralInfo1)},
    {"GeneralInfoImage2", "general_info_2.screen", 1, 1, 80, 25, "Quorvix General Information/Screen 2 of 2", 21, true, PLACE(GeneralInfo2)},
    {"RulesImage", "rules.screen", 1, 1, 80, 25, "Quorvix Rules/1 of 1", 31, true, PLACE(Rules)},
    {"StructureImage1", "structure_1.screen", 1, 1, 80, 25, "Quorvix Network Structure/1 of 2", 26, true, PLACE(Structure1)},
    {"StructureImage2", "structure_2.screen", 1, 1, 80, 25, "Quorvix Network Structure/2 of 2", 26, true, PLACE(Structure2)},
    {"ConferenceFrameImage", "conference_frame.screen", 1, 1, 80, 25, "Conference Listing (available in QUORVIX.CNF)", 19, true, PLACE(ConferenceFrame)},
    {"SystemFrameImage", "system_frame.screen", 1, 1, 80, 25, "BBS Listing (available in QUORVIX.BBS)", 23, true, PLACE(SystemFrame)},
    {"CouncilImage1", "council_1.screen", 1, 1, 80, 25, "Council members and their responsibilities/1 of 3", 19, true, PLACE(Council1)},
    {"CouncilImage2", "council_2.screen", 1, 1, 80, 25, "Council members and their responsibilities/2 of 3", 19, true, PLACE(Council2)},
    {"CouncilImage3", "council_3.screen", 1, 1, 80, 25, "Council members and their responsibilities/3 of 3", 19, true, PLACE(Council3)},
    {"MethodsImage1", "methods_1.screen", 1, 1, 80, 25, "Networking methods/1 of 7", 29, true, PLACE(Methods1)},
    {"MethodsImage2", "methods_2.screen", 1, 1, 80, 25, "Networking methods/2 of 7", 29, true, PLACE(Methods2)},
    {"MethodsImage3", "methods_3.screen", 1, 1, 80, 25, "Networking methods/3 of 7", 29, true, PLACE(Methods3)},
    {"MethodsImage4", "methods_4.screen", 1, 1, 80, 25, "Networking methods/4 of 7", 29, true, PLACE(Methods4)},
    {"MethodsImage5", "methods_5.screen", 1, 1, 80, 25, "Networking methods/5 of 7", 29, true, PLACE(Methods5)},
    {"MethodsImage6", "methods_6.screen", 1, 1, 80, 25, "Networking methods/6 of 7", 29, true, PLACE(Methods6)},
    {"MethodsImage7", "methods_7.screen", 1, 1, 80, 25, "Networking methods/7 of 7", 29, true, PLACE(Methods7)},
    {"NewcomerImage1", "newcomer_1.screen", 1, 1, 80, 25, "What is a message network?/1 of 2", 25, true, PLACE(Newcomer1)},
    {"NewcomerImage2", "newcomer_2.screen", 1, 1, 80, 25, "What is a message network?/2 of 2", 25, true, PLACE(Newcomer2)},
    {"ApplicationIntroImage", "application_intro.screen", 1, 1, 80, 25, "Generate an Application", 29, true, PLACE(ApplicationIntro)},
    {"ApplicationPage1Image", "application_page_1.screen", 1, 1, 80, 25, "Application/General Information", 26, true, PLACE(ApplicationPage1)},
    {"ApplicationPage2Image", "application_page_2.screen", 1, 1, 80, 25, "Network Status / Comments", 29, false, PLACE(ApplicationPage2)},
    {"ApplicationPage3Image", "application_page_3.screen", 1, 1, 80, 25, "Password/Rules check", 31, true, PLACE(ApplicationPage3)},
    {"SubmissionImage", "submission.screen", 1, 1, 80, 25, "Submitting your application", 28, true, PLACE(Submission)},
    {"ConfirmBoxImage", "confirm_box.screen", 2, 9, 78, 7, nullptr, 0, false, PLACE(ConfirmBox)},
    {"NodelistFrameImage", "nodelist_frame.screen", 1, 1, 80, 25, "Quorvix FIDO Systems Listing", 27, true, PLACE(NodelistFrame)},
    {"IoErrorBoxImage", "io_error_box.screen", 11, 9, 62, 11, nullptr, 0, false, PLACE(IoErrorBox)},
};
// clang-format on

const ScreenEntry* FindEntry(std::string_view name) {
    // Compares the text of the names, not pointers; the result points into ScreenCatalogue, or is
    // null for an unknown name.
    for (const ScreenEntry& entry : ScreenCatalogue)
        if (name == entry.name) return &entry;
    return nullptr;
}

ScreenSource LoadSource(const char* file) {
    ScreenSource source;
    std::string error;
    // The sources are read from the source tree at run time. This is an EXPECT because ASSERT
    // needs a void function; after a failure the callers get whatever was parsed and meet it in
    // their own checks.
    EXPECT_TRUE(LoadScreenSource(std::string(QUORVIX_SOURCE_DIR "/src/screens/") + file, source, error))
        << error;
    return source;
}

void FillWithSentinel() {
    // A cell is two bytes, the character at the even offset and its attribute after it.
    for (int i = 0; i < ScreenBytes; i += 2) {
        console.screen[i] = Sentinel;
        console.screen[i + 1] = SentinelAttribute;
    }
}

const CrunchedImage& Image(std::string_view name) {
    const ScreenEntry* entry = FindEntry(name);
    EXPECT_NE(entry, nullptr) << name;
    // The name must be in the catalogue and must not be the opening screen, whose image is null.
    return *entry->image;
}

// The screen after drawing the named full-screen image at offset 0.
const ScreenBuffer& Drawn(std::string_view name) {
    // The result refers to the shared console.screen, so the next fill or draw overwrites it; a
    // test has to finish with one image before it draws another.
    FillWithSentinel();
    DrawCrunched(Image(name), 0);
    return console.screen;
}

class ScreenImage : public testing::TestWithParam<ImageCase> {};

TEST_P(ScreenImage, CatalogueEntryHasTheImagesPlacement) {
    const ImageCase& image = GetParam();
    const ScreenEntry* entry = FindEntry(image.name);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->column, image.column);
    EXPECT_EQ(entry->row, image.row);
    EXPECT_EQ(entry->width, image.width);
    EXPECT_EQ(entry->height, image.height);
    const ScreenSource source = LoadSource(image.file);
    EXPECT_EQ(source.name, image.name);
    EXPECT_EQ(source.column, image.column);
    EXPECT_EQ(source.row, image.row);
    EXPECT_EQ(image.place.column, image.column);
    EXPECT_EQ(image.place.row, image.row);
    EXPECT_EQ(image.place.width, image.width);
    EXPECT_EQ(image.place.height, image.height);
    EXPECT_EQ(image.place.offset, CellOffset(image.column, image.row));
}

// Drawing writes exactly the source's rectangle, every cell as the source has it, and nothing else.
TEST_P(ScreenImage, DecodesToExactlyTheCellsOfItsSource) {
    const ImageCase& image = GetParam();
    const ScreenEntry* entry = FindEntry(image.name);
    ASSERT_NE(entry, nullptr);
    const ScreenSource source = LoadSource(image.file);
    // Guards the indexes below: the cells lie row by row, width * height of them.
    ASSERT_EQ(source.cells.size(), static_cast<std::size_t>(image.width * image.height));
    // The opening screen has no crunched image; its cells stand plain in OpeningScreenCells, two
    // bytes each, so they are compared directly and nothing is drawn.
    if (entry->image == nullptr) {
        for (std::size_t i = 0; i < source.cells.size(); ++i) {
            ASSERT_EQ(OpeningScreenCells[2 * i], source.cells[i].character) << "cell " << i;
            ASSERT_EQ(OpeningScreenCells[2 * i + 1], source.cells[i].attribute) << "cell " << i;
        }
        return;
    }
    ASSERT_GT(entry->image->length, 0);
    EXPECT_EQ(entry->image->data[entry->image->length - 1], 0x18) << "an image ends with a new line";

    FillWithSentinel();
    DrawCrunched(*entry->image, SourceDestination(source));
    for (int row = 1; row <= ScreenRows; ++row) {
        for (int column = 1; column <= ScreenColumns; ++column) {
            // Counts from 0 inside the image. For the confirm box at column 2, row 9 and 78 wide,
            // screen column 79 gives x = 77, inside, and column 80 gives 78, outside; column 2 of
            // row 10 is cell 1 * 78 + 0.
            const int x = column - image.column, y = row - image.row;
            const bool inside = x >= 0 && x < image.width && y >= 0 && y < image.height;
            // Outside the image the sentinel must still stand, which catches a draw that runs over
            // its edge.
            const SourceCell want =
                inside ? source.cells[y * image.width + x] : SourceCell{Sentinel, SentinelAttribute};
            ASSERT_EQ(CharAt(console.screen, column, row), want.character)
                << "column " << column << " row " << row;
            ASSERT_EQ(AttrAt(console.screen, column, row), want.attribute)
                << "column " << column << " row " << row;
        }
    }
}

// The frame that every full-screen page shares: the status lines written over row 25 rely on it.
class FullScreenPage : public testing::TestWithParam<ImageCase> {};

TEST_P(FullScreenPage, HasTheCommonFrameAndTitle) {
    const ImageCase& image = GetParam();
    const ScreenBuffer& screen = Drawn(image.name);
    EXPECT_EQ(CharAt(screen, 1, 1), 0xC9);
    EXPECT_EQ(CharAt(screen, 80, 1), 0xBB);
    EXPECT_EQ(CharAt(screen, 1, 25), 0xC8);
    EXPECT_EQ(CharAt(screen, 80, 25), 0xBC);
    for (int row = 2; row <= 24; ++row) {
        EXPECT_EQ(CharAt(screen, 1, row), 0xBA) << "row " << row;
        EXPECT_EQ(CharAt(screen, 80, row), 0xBA) << "row " << row;
        EXPECT_EQ(AttrAt(screen, 1, row), 0x07) << "row " << row;
        EXPECT_EQ(AttrAt(screen, 80, row), 0x07) << "row " << row;
    }
    // The rules page carries a hint in its bottom border: the text takes columns 22 to 59 with one
    // cell on either side, hence 21 to 60. Here just the colour of these cells is checked; the
    // RulesImage test checks the text.
    const bool rules = std::string_view(image.name) == "RulesImage";
    for (int column = 2; column <= 79; ++column) {
        const bool hint = rules && column >= 21 && column <= 60;
        if (!hint) {
            EXPECT_EQ(CharAt(screen, column, 25), 0xCD) << column;
        }
        EXPECT_EQ(AttrAt(screen, column, 25), hint ? 0x0E : 0x07) << column;
    }

    // Among the full-screen pages this is the main menu; its top border must run unbroken between
    // the corners.
    if (image.title == nullptr) {
        EXPECT_EQ(TextAt(screen, 2, 1, 78), std::string(78, '\xCD'));
        return;
    }
    const std::string title = image.title;
    const int length = static_cast<int>(title.size());
    EXPECT_EQ(TextAt(screen, image.titleColumn, 1, length), title);
    for (int i = 0; i < length; ++i) EXPECT_EQ(AttrAt(screen, image.titleColumn + i, 1), 0x0E);
    // A title is set off by a space on both sides, or stands right against the line when
    // spacedTitle is false, as on application page 2.
    const uint8_t beside = image.spacedTitle ? ' ' : 0xCD;
    EXPECT_EQ(CharAt(screen, image.titleColumn - 1, 1), beside);
    EXPECT_EQ(CharAt(screen, image.titleColumn + length, 1), beside);
    // These bound the cells that are not border. "Quorvix Rules/1 of 1" has 20 characters from
    // column 31, so with its spaces it takes 30 to 51; "Network Status / Comments" has 25 from
    // column 29 and no spaces around it, so it takes 29 to 53.
    const int first = image.titleColumn - (image.spacedTitle ? 1 : 0);
    const int last = image.titleColumn + length - (image.spacedTitle ? 0 : 1);
    for (int column = 2; column <= 79; ++column) {
        if (column < first || column > last) {
            EXPECT_EQ(CharAt(screen, column, 1), 0xCD) << column;
        }
    }
}

// The names are plain identifiers, which gtest takes as they are, so they need no test::CaseName.
std::string CaseName(const testing::TestParamInfo<ImageCase>& info) {
    return info.param.name;
}

// Chosen by size, so the opening screen and the two boxes stay out, and a new 80 x 25 page in
// Images is taken in without a change here.
std::vector<ImageCase> FullScreenImages() {
    std::vector<ImageCase> pages;
    std::copy_if(std::begin(Images), std::end(Images), std::back_inserter(pages),
                 [](const ImageCase& image) { return image.width == 80 && image.height == 25; });
    return pages;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, ScreenImage, testing::ValuesIn(Images), CaseName);
INSTANTIATE_TEST_SUITE_P(Catalogue, FullScreenPage, testing::ValuesIn(FullScreenImages()), CaseName);

TEST(ScreenCatalogue, HoldsEveryImageOnceWithTheOpeningScreenFirst) {
    // Equal sizes and one match for each name of the table together leave no room for an extra or
    // doubled entry.
    ASSERT_EQ(ScreenCatalogue.size(), std::size(Images));
    EXPECT_STREQ(ScreenCatalogue[0].name, "OpeningScreenCells");
    EXPECT_EQ(ScreenCatalogue[0].image, nullptr);
    for (const ImageCase& image : Images) {
        const auto count = std::count_if(
            ScreenCatalogue.begin(), ScreenCatalogue.end(),
            [&](const ScreenEntry& entry) { return image.name == std::string_view(entry.name); });
        EXPECT_EQ(count, 1) << image.name;
    }
}

// Cells (column, row) to (column + width - 1, row) hold spaces: text written there by the program
// must not mix with the image.
void ExpectBlank(const ScreenBuffer& screen, int column, int row, int width) {
    // Compares characters, not colours, so a coloured blank field passes.
    EXPECT_EQ(TextAt(screen, column, row, width), std::string(width, ' '))
        << "column " << column << " row " << row;
}

void ExpectText(const ScreenBuffer& screen, int column, int row, std::string_view text, uint8_t attribute) {
    // Reads as many cells as the text is long, so what follows the text is not checked here;
    // callers add ExpectBlank where it matters.
    EXPECT_EQ(TextAt(screen, column, row, static_cast<int>(text.size())), text) << "row " << row;
    for (int i = 0; i < static_cast<int>(text.size()); ++i)
        EXPECT_EQ(AttrAt(screen, column + i, row), attribute) << text << " at column " << column + i;
}

TEST(MainMenuImage, ItemsTitleAndLinesStandWhereTheMenuPaintsItsBar) {
    const char* items[] = {"General information",
                           "Network rules",
                           "Network structure",
                           "Listing of conferences",
                           "Listing of all Quorvix systems",
                           "Listing of Quorvix FIDO systems",
                           "Council members and their responsibilities",
                           "Networking methods",
                           "What is a message network? (for the newcomer)",
                           "Generate an application",
                           "Exit this program"};
    const ScreenBuffer& screen = Drawn("MainMenuImage");
    ExpectText(screen, 13, 2, "Quorvix Information and Applications Generator Version 2.0", 0x0E);
    // Item k stands in row k + 7, so the items take rows 8 to 18.
    for (int k = 1; k <= 11; ++k) {
        // The letter and seven dots are eight characters from column 20, so the item text starts
        // in column 28.
        ExpectText(screen, 20, k + 7, std::string(1, "ABCDEFGHIJX"[k - 1]) + "......." + items[k - 1], 0x0E);
        ExpectBlank(screen, 2, k + 7, 18);
        // For "Network rules", 13 characters, end is 41 and the blanks run over 39 cells to column
        // 79, the last before the frame.
        const int end = 28 + static_cast<int>(std::string_view(items[k - 1]).size());
        ExpectBlank(screen, end, k + 7, 80 - end);
    }
    // Rows 4 and 7 are single lines across the inside; row 5 between them must just hold some
    // text, so its wording can change without touching this test.
    EXPECT_EQ(TextAt(screen, 2, 4, 78), std::string(78, '\xC4'));
    EXPECT_EQ(TextAt(screen, 2, 7, 78), std::string(78, '\xC4'));
    EXPECT_NE(TextAt(screen, 2, 5, 78), std::string(78, ' '));
    for (int row = 19; row <= 24; ++row) ExpectBlank(screen, 2, row, 78);
}

TEST(MainMenuImage, ItsPlacesCoverTheItemsBetweenTheFrame) {
    const ScreenBuffer& screen = Drawn("MainMenuImage");
    // The cells just left and right of the bars are the frame's sides, so a bar fills the inside
    // of its row and leaves the frame alone. The row count comes from the image's place, and the
    // string of 11 letters has to keep up with it.
    for (int k = 0; k < MainMenuBarsHeight; ++k) {
        EXPECT_EQ(CharAt(screen, MainMenuLettersColumn, MainMenuLettersRow + k), "ABCDEFGHIJX"[k]);
        EXPECT_EQ(CharAt(screen, MainMenuBarsColumn - 1, MainMenuBarsRow + k), 0xBA);
        EXPECT_EQ(CharAt(screen, MainMenuBarsColumn + MainMenuBarsWidth, MainMenuBarsRow + k), 0xBA);
    }
    // One row counter serves both places above, so letters and bars must start in the same row.
    EXPECT_EQ(MainMenuLettersRow, MainMenuBarsRow);
}

struct Label {
    int column, row;
    const char* text;
    int answerColumn, answerWidth;  // the cells the program writes the answer into
};

void ExpectLabels(const ScreenBuffer& screen, std::span<const Label> labels) {
    for (const Label& label : labels) {
        ExpectText(screen, label.column, label.row, label.text, 0x0E);
        // At least one blank separates a label from its answer: "BBS name:" takes columns 2 to 10,
        // 11 is blank and the answer starts in 12.
        ExpectBlank(screen, label.column + static_cast<int>(std::string_view(label.text).size()), label.row,
                    1);
        ExpectBlank(screen, label.answerColumn, label.row, label.answerWidth);
    }
}

TEST(ApplicationPage1Image, LabelsStandLeftOfBlankAnswerFields) {
    const Label labels[] = {
        {2, 4, "Last name:", 13, 25},
        {41, 4, "First name:", 53, 25},
        {2, 6, "Street address:", 18, 50},
        {2, 8, "City:", 8, 50},
        {2, 10, "State or Province:", 21, 2},
        {28, 10, "ZIP/Postal Code:", 45, 15},
        {2, 12, "BBS name:", 12, 50},
        {2, 14, "BBS city and state/province/country:", 39, 30},
        {2, 16, "BBS number(s):", 17, 50},
        {2, 18, "BBS software:", 16, 40},
        {2, 20, "Modem brand and maximum speed:", 33, 40},
        {2, 22, "How long has your system been up?", 36, 40},
        {2, 24, "How many nodes?", 18, 5},
    };
    const ScreenBuffer& screen = Drawn("ApplicationPage1Image");
    ExpectLabels(screen, labels);
    ExpectBlank(screen, 17, 24, 63);  // the wizard writes the hours label and its answer from column 40
}

TEST(ApplicationPage2Image, QuestionsOptionsAndAnswerRowsAreWhereThePageWrites) {
    const ScreenBuffer& screen = Drawn("ApplicationPage2Image");
    ExpectText(screen, 2, 5, "Status desired:", 0x0E);
    ExpectText(screen, 2, 10, "Networking method:", 0x0E);
    struct Option {
        // Column of the opening bracket; the blank between the brackets is part of the text
        // compared.
        int bracket, row;
        const char* text;
    };
    const Option options[] = {{18, 5, "( ) Regional"}, {36, 5, "( ) Hub"},       {50, 5, "( ) Node"},
                              {21, 10, "( ) QWK/REP"}, {36, 10, "( ) PC-Relay"}, {50, 10, "( ) FIDO"}};
    for (const Option& option : options) ExpectText(screen, option.bracket, option.row, option.text, 0x0E);
    // The row is kept as text to share an array with its question; stoi turns it back below.
    const char* questions[][2] = {
        {"7", "If you chose hub or node, name of system where you want to pick up mail:"},
        {"12", "What mail processor program will you use?"},
        {"15", "What mail door will you provide for your users?"},
        {"18", "What front-end mailer do you plan to use?"},
        {"21", "Any additional comments you'd like to make? This is completely optional."},
    };
    for (const auto& question : questions) ExpectText(screen, 2, std::stoi(question[0]), question[1], 0x0E);
    // The rows right after the questions must be free: 8 after 7, 13 after 12, and three rows for
    // the comments after 21.
    for (int row : {8, 13, 16, 19, 22, 23, 24}) ExpectBlank(screen, 2, row, 78);
}

TEST(ApplicationPage3Image, NameAndDateFieldsAreBlank) {
    const Label labels[] = {{2, 16, "Your name:", 13, 50}, {2, 17, "Today's date:", 16, 10}};
    ExpectLabels(Drawn("ApplicationPage3Image"), labels);
}

TEST(ApplicationIntroImage, QuestionEndsJustBeforeTheCursor) {
    const ScreenBuffer& screen = Drawn("ApplicationIntroImage");
    ExpectText(screen, 2, 24, "Are you ready to continue with the application (Y/N)?", 0x0E);
    // The question's 53 characters end in column 54, so column 55 and the rest of the row up to
    // the frame are free.
    ExpectBlank(screen, 55, 24, 25);
}

TEST(SubmissionImage, FileNameReadsOnFromTheWordIs) {
    const ScreenBuffer& screen = Drawn("SubmissionImage");
    EXPECT_NE(TextAt(screen, 2, 2, 78), std::string(78, ' '));
    // The sentence of row 2 runs on to "is", and the 76 cells from column 4 to the frame are left
    // for the file name.
    ExpectText(screen, 2, 3, "is", 0x0E);
    ExpectBlank(screen, 4, 3, 76);
    ExpectText(screen, 2, 24, "Press any key to return the main menu . . .", 0x0E);
}

TEST(RulesImage, HintInTheBottomBorderAndRulesMarked) {
    const ScreenBuffer& screen = Drawn("RulesImage");
    ExpectText(screen, 22, 25, "Press <Esc> to return to the main menu", 0x0E);
    EXPECT_EQ(CharAt(screen, 2, 7), 0xFE);
    // A row starts with the 0xFE mark or, where a rule runs on, with a blank; column 3 is the gap
    // in both cases.
    for (int row = 7; row <= 22; ++row) {
        EXPECT_TRUE(CharAt(screen, 2, row) == 0xFE || CharAt(screen, 2, row) == ' ') << "row " << row;
        EXPECT_EQ(CharAt(screen, 3, row), ' ') << "row " << row;
    }
}

TEST(ListingFrames, InsideIsBlankForTheListingWindow) {
    for (const char* name : {"ConferenceFrameImage", "SystemFrameImage", "NodelistFrameImage"}) {
        const ScreenBuffer& screen = Drawn(name);
        for (int row = 2; row <= 24; ++row) {
            ExpectBlank(screen, 2, row, 78);
            // Blank cells still carry a colour, so the attributes are checked apart from the
            // characters.
            for (int column = 2; column <= 79; ++column) EXPECT_EQ(AttrAt(screen, column, row), 0x07) << name;
        }
    }
}

TEST(ConfirmBoxImage, QuestionAndChoicesInTheirRowsAndColours) {
    FillWithSentinel();
    // This box covers part of the screen, so it is drawn at its own offset and not through Drawn,
    // which puts an image at 0. It takes columns 2 to 79 and rows 9 to 15.
    DrawCrunched(Image("ConfirmBoxImage"), ConfirmBoxOffset);
    const ScreenBuffer& screen = console.screen;
    EXPECT_EQ(CharAt(screen, 2, 9), 0xC9);
    EXPECT_EQ(CharAt(screen, 79, 15), 0xBC);
    for (int column = 2; column <= 79; ++column) {
        EXPECT_EQ(AttrAt(screen, column, 9), 0x0E);
        EXPECT_EQ(AttrAt(screen, column, 15), 0x0E);
    }
    for (int row : {10, 11}) {
        EXPECT_NE(TextAt(screen, 3, row, 76), std::string(76, ' '));
        for (int column = 3; column <= 78; ++column) EXPECT_EQ(AttrAt(screen, column, row), 0x07);
    }
    ExpectText(screen, 29, 13, "<Y>es, generate a .APL file", 0x0E);
    ExpectText(screen, 29, 14, "<N>o, don't generate it yet", 0x0E);
}

TEST(IoErrorBoxImage, TextsAndKeyMarksInTheirColoursWithTheMessageRowsFree) {
    FillWithSentinel();
    DrawCrunched(Image("IoErrorBoxImage"), IoErrorBoxOffset);
    const ScreenBuffer& screen = console.screen;
    EXPECT_EQ(CharAt(screen, 11, 9), 0xC9);
    EXPECT_EQ(CharAt(screen, 72, 9), 0xBB);
    EXPECT_EQ(CharAt(screen, 11, 19), 0xC8);
    EXPECT_EQ(CharAt(screen, 72, 19), 0xBC);
    ExpectText(screen, 17, 10, "An input/output error has occurred at this point", 0x2F);
    ExpectText(screen, 23, 11, "during the execution of this program:", 0x2F);
    // Three rows are kept free for the error's own text. Their colour is checked from column 11 to
    // 72, so the frame cells at both sides have it too.
    for (int row = 12; row <= 14; ++row) {
        ExpectBlank(screen, 12, row, 60);
        for (int column = 11; column <= 72; ++column) EXPECT_EQ(AttrAt(screen, column, row), 0x2E);
    }
    // "Do you want to " is 15 characters with its final space, so <R> starts in column 27; the
    // three cells of a key mark have 0x2E, and the word goes on in 0x2F from column 30.
    ExpectText(screen, 12, 15, "Do you want to ", 0x2F);
    ExpectText(screen, 27, 15, "<R>", 0x2E);
    ExpectText(screen, 30, 15, "etry the operation", 0x2F);
    ExpectText(screen, 27, 16, "<I>", 0x2E);
    ExpectText(screen, 30, 16, "gnore this error", 0x2F);
    ExpectText(screen, 27, 17, "or", 0x2F);
    ExpectText(screen, 27, 18, "<A>", 0x2E);
    ExpectText(screen, 30, 18, "bort this program?", 0x2F);
    ExpectBlank(screen, 48, 18, 24);  // the accepted letter is echoed at column 49
}

uint8_t OpeningChar(int column, int row) {
    // The cells lie row by row, two bytes each. With a width of 78, column 17 of row 14 is cell 13
    // * 78 + 16 = 1030, at byte 2060. Column and row count from 1 and must lie inside the image.
    return OpeningScreenCells[2 * ((row - 1) * OpeningScreenWidth + column - 1)];
}
uint8_t OpeningAttr(int column, int row) {
    return OpeningScreenCells[2 * ((row - 1) * OpeningScreenWidth + column - 1) + 1];
}
std::string OpeningText(int column, int row, int count) {
    std::string text;
    // A count that runs past the width goes on in the next row, as the cells have no row ends.
    for (int i = 0; i < count; ++i) text += static_cast<char>(OpeningChar(column + i, row));
    return text;
}

TEST(IoErrorBoxImage, ItsPlacesFallOnTheAnswersAndTheFreeRows) {
    FillWithSentinel();
    DrawCrunched(IoErrorBoxImage, IoErrorBoxOffset);
    const ScreenBuffer& screen = console.screen;
    // Reading exactly the place's width must give the whole answer, so a place one cell too wide
    // or too narrow fails.
    EXPECT_EQ(TextAt(screen, IoErrorBoxRetryColumn, IoErrorBoxRetryRow, IoErrorBoxRetryWidth),
              "<R>etry the operation");
    EXPECT_EQ(TextAt(screen, IoErrorBoxIgnoreColumn, IoErrorBoxIgnoreRow, IoErrorBoxIgnoreWidth),
              "<I>gnore this error");
    EXPECT_EQ(TextAt(screen, IoErrorBoxAbortColumn, IoErrorBoxAbortRow, IoErrorBoxAbortWidth),
              "<A>bort this program?");
    // The question mark stands two columns before the answer cell, so a blank keeps the echoed
    // letter apart from it.
    EXPECT_EQ(TextAt(screen, IoErrorBoxAnswerColumn - 2, IoErrorBoxAnswerRow, 3), "?  ");
    for (int row : {IoErrorBoxLabelRow, IoErrorBoxHeadingRow, IoErrorBoxMessageRow}) {
        EXPECT_EQ(TextAt(screen, IoErrorBoxColumn + 1, row, IoErrorBoxWidth - 2), std::string(60, ' '))
            << row;
    }
}

TEST(OpeningScreenCells, HoldsNoCharacterThatTextOutputWouldTakeAsAControl) {
    for (int row = 1; row <= OpeningScreenHeight; ++row)
        for (int column = 1; column <= OpeningScreenWidth; ++column) {
            const uint8_t c = OpeningChar(column, row);
            // Bell, backspace, line feed and carriage return would act instead of showing a
            // character and could shift the picture. Attribute bytes are not checked, since there
            // 0x07 is an ordinary colour.
            EXPECT_TRUE(c != 0x07 && c != 0x08 && c != 0x0A && c != 0x0D) << column << "," << row;
        }
}

TEST(OpeningScreenCells, LogoNameAndTheTwoJoinedBoxes) {
    int blocks = 0;
    for (int row = 1; row <= 13; ++row)
        for (int column = 1; column <= 65; ++column) {
            const uint8_t c = OpeningChar(column, row), a = OpeningAttr(column, row);
            ASSERT_TRUE(c == 0xDB || c == 0xDC || c == ' ') << column << "," << row;
            EXPECT_EQ(a, c == ' ' ? 0x07 : 0x0E) << column << "," << row;
            // Adds 1 for a cell that is not blank. Without the count checked below, an empty logo
            // area would pass the loop.
            blocks += c != ' ';
        }
    EXPECT_GT(blocks, 100);
    for (int row = 4; row <= 6; ++row) {
        EXPECT_NE(OpeningChar(66, row), ' ') << row;
        EXPECT_EQ(OpeningAttr(66, row), 0x07) << row;
    }
    // The upper box takes columns 17 to 67 from row 14 and stands on the lower one, columns 2 to
    // 78 and rows 16 to 23: 0xCA in row 16 joins its sides to the lower box's top line.
    EXPECT_EQ(OpeningChar(17, 14), 0xC9);
    EXPECT_EQ(OpeningChar(67, 14), 0xBB);
    EXPECT_EQ(OpeningChar(17, 16), 0xCA);
    EXPECT_EQ(OpeningChar(67, 16), 0xCA);
    EXPECT_EQ(OpeningChar(2, 16), 0xC9);
    EXPECT_EQ(OpeningChar(78, 16), 0xBB);
    EXPECT_EQ(OpeningChar(2, 23), 0xC8);
    EXPECT_EQ(OpeningChar(78, 23), 0xBC);
    for (int column : {17, 67}) EXPECT_EQ(OpeningAttr(column, 15), 0x1E);
    std::string box, council;
    for (int column = 18; column <= 66; ++column) box += static_cast<char>(OpeningChar(column, 14));
    EXPECT_NE(box.find("Information and application generator"), std::string::npos);
    EXPECT_NE(OpeningText(18, 15, 49), std::string(49, ' '));
    // The line feeds keep find from matching text that is spread over two rows.
    for (int row = 17; row <= 22; ++row) council += OpeningText(3, row, 75) + "\n";
    EXPECT_NE(council.find("The Quorvix Council:"), std::string::npos);
    EXPECT_NE(council.find("555-"), std::string::npos);
}

}  // namespace
}  // namespace quorvix
