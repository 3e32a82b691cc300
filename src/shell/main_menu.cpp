#include <string_view>

#include "application/application_form.h"
#include "application/wizard.h"
#include "console/console.h"
#include "listings/listing_viewer.h"
#include "listings/nodelist_browser.h"
#include "screens/catalogue.h"
#include "shell/info_topics.h"
#include "shell/program.h"

namespace quorvix {

uint8_t MenuItem = 1;

namespace {

constexpr uint8_t ItemCount = 11;
constexpr uint8_t ExitItem = 11;
static_assert(MainMenuBarsHeight == ItemCount, "the menu's image has a bar for every item");
constexpr uint8_t BarOn = 0x70;
constexpr uint8_t BarOff = 0x0E;
constexpr uint8_t BarColumn = MainMenuBarsColumn;
constexpr uint8_t BarWidth = MainMenuBarsWidth;
constexpr uint8_t ItemLetterColumn = MainMenuLettersColumn;
constexpr uint8_t BarRow(uint8_t item) {
    return static_cast<uint8_t>(MainMenuBarsRow + item - 1);
}
constexpr std::string_view ClosingMessage = "Thank you for considering Quorvix!";

// The actions of items A-J; each returns with the full screen as its window. The menu draws itself
// again afterwards.
void (*const ItemActions[ItemCount - 1])() = {
    [] { ShowInfoTopic(InfoTopicId::General); },   [] { ShowInfoTopic(InfoTopicId::Rules); },
    [] { ShowInfoTopic(InfoTopicId::Structure); }, [] { ListingViewer(ConferenceListingName); },
    [] { ListingViewer(SystemListingName); },      [] { ShowNodelist(); },
    [] { ShowInfoTopic(InfoTopicId::Council); },   [] { ShowInfoTopic(InfoTopicId::Methods); },
    [] { ShowInfoTopic(InfoTopicId::Newcomer); },  [] { RunApplicationWizard(); },
};

void DrawMenu() {
    SetCursorShape(CursorHidden);
    DrawCrunched(MainMenuImage, MainMenuOffset);
}

// Runs an item's action and brings the menu back; answers true when the item is X.
bool SelectItem(uint8_t item) {
    if (item == ExitItem) return true;
    ItemActions[item - 1]();
    DrawMenu();
    return false;
}

void MoveBar(uint8_t scanCode) {
    if (scanCode == ScanUp || scanCode == ScanWheelUp) MenuItem = MenuItem == 1 ? ItemCount : MenuItem - 1;
    if (scanCode == ScanDown || scanCode == ScanWheelDown)
        MenuItem = MenuItem == ItemCount ? 1 : MenuItem + 1;
}

// The item whose bar row the last click fell on, or 0.
uint8_t ClickedItem() {
    for (uint8_t item = 1; item <= ItemCount; ++item) {
        if (ClickedWithin(BarColumn, BarRow(item), BarWidth)) return item;
    }
    return 0;
}

// The arrows and the wheel move the bar; a click on an item moves the bar there and chooses the item.
// Answers true when the item is X.
bool ActOnExtendedKey(uint8_t scanCode) {
    DrawMenuBar(MenuItem, BarOff);
    if (scanCode != ScanMouseClick) {
        MoveBar(scanCode);
        return false;
    }
    const uint8_t item = ClickedItem();
    if (item == 0) return false;
    MenuItem = item;
    return SelectItem(item);
}

}  // namespace

bool NoSnowRequested(int argc, char** argv) {
    if (argc < 2) return false;
    std::string_view argument = argv[1];
    constexpr std::string_view expected = "NOSNOW";
    if (argument.size() != expected.size()) return false;
    for (std::size_t i = 0; i < argument.size(); ++i) {
        if (UpperCaseLetter(static_cast<uint8_t>(argument[i])) != static_cast<uint8_t>(expected[i]))
            return false;
    }
    return true;
}

void ShowOpeningScreen() {
    for (int row = 0; row < OpeningScreenHeight; ++row) {
        for (int column = 0; column < OpeningScreenWidth; ++column) {
            const int offset = 2 * (row * OpeningScreenWidth + column);
            console.textAttribute = OpeningScreenCells[offset + 1];
            PutChar(OpeningScreenCells[offset]);
        }
        console.textAttribute = 0x07;
        NewLine();
    }
    if (console.monochromeScreen) PaintAttribute(14, 1, 880, 0x07);
    console.textAttribute = 0x07;
    PutText("Press any key to continue . . .");
    // Any key goes on, an extended one too: its scan code must not reach the menu as a letter. A click
    // is a press too; a wheel step or a paste asks for nothing and is passed over.
    for (;;) {
        if (GetKey() != 0) return;
        const uint8_t scanCode = GetKey();
        if (scanCode == ScanMouseClick || !IsMouseOrPasteScan(scanCode)) return;
    }
}

void DrawMenuBar(uint8_t item, uint8_t attribute) {
    MoveCursor(BarColumn, BarRow(item));
    PaintAttribute(BarRow(item), BarColumn, BarWidth, attribute);
}

void RunMainMenu() {
    bool quit = false;
    while (!quit) {
        DrawMenuBar(MenuItem, BarOn);
        SetReaderCursor(ItemLetterColumn, BarRow(MenuItem));
        const uint8_t code = GetKey();
        if (code == 0) {
            quit = ActOnExtendedKey(GetKey());
            continue;
        }
        const uint8_t letter = UpperCaseLetter(code);
        if (letter >= 'A' && letter <= 'J') {
            quit = SelectItem(static_cast<uint8_t>(letter - 'A' + 1));
        } else if (letter == 'X') {
            quit = true;
        } else if (code == CharEnter) {
            quit = SelectItem(MenuItem);
        }
    }
}

namespace {

[[noreturn]] void Run(bool noSnow, const Caller* caller, const FrontEnd& frontEnd) {
    InitConsole(frontEnd);
    console.snowCheck = !noSnow;
    console.directOutput = true;
    console.textAttribute = 0x07;
    ClearWindow();
    ShowOpeningScreen();
    DrawMenu();
    MenuItem = 1;
    ClearApplication();
    if (caller != nullptr) PresetApplicantName(caller->firstName, caller->lastName);
    SetBoardCaller(caller != nullptr);
    RunMainMenu();
    CloseQuorvix();
}

}  // namespace

void RunQuorvix(int argc, char** argv, const FrontEnd& frontEnd) {
    Run(NoSnowRequested(argc, argv), nullptr, frontEnd);
}

void RunQuorvixForCaller(const Caller& caller, const FrontEnd& frontEnd) {
    Run(false, &caller, frontEnd);
}

// Also when a caller's time is up in the middle of a screen: the whole screen is the window again.
void CloseQuorvix() {
    RestoreWindow(FullScreen);
    console.textAttribute = 0x07;
    ClearWindow();
    SetCursorShape(CursorNormal);
    PutText(ClosingMessage);
    NewLine();
    EndProgram(0, ClosingMessage);
}

}  // namespace quorvix
