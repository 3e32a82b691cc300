#include "fileio/io_dialog.h"

#include <algorithm>
#include <array>

#include "console/console.h"
#include "console/crunched.h"
#include "screens/catalogue.h"

namespace quorvix {

uint16_t IoStatus = 0;
bool RetryRequested = false;

namespace {

struct IoMessageEntry {
    uint16_t status;
    std::string_view message;
};

constexpr IoMessageEntry NormalMessages[] = {
    {1, "Invalid function number - REPORT TO AUTHOR"},
    {2, "File not found"},
    {3, "Path not found"},
    {4, "Too many open files"},
    {5, "Access denied"},
    {6, "Invalid file handle - TERMINATE IMMEDIATELY!"},
    {12, "Invalid access code - REPORT TO AUTHOR"},
    {15, "Invalid drive number"},
    {16, "Cannot remove the currently selected directory"},
    {17, "Cannot rename across drives"},
    {100, "Disk read error - attempted to read past the end"},
    {101, "Disk full"},
    {102, "File not assigned - REPORT TO AUTHOR; POSSIBLE BUG"},
    {103, "File not open"},
    {104, "File not open for input"},
    {105, "File not open for output"},
    {106, "Bad numeric format in file - File could be corrupted"},
    {150, "Diskette is write-protected"},
    {151, "Unknown unit - POSSIBLE DOS/SYSTEM ERROR"},
    {152, "Drive not ready (is there a disk in the drive?)"},
    {153, "Unknown command - POSSIBLE DOS/SYSTEM ERROR"},
    {154, "CRC error in data - disk data could be corrupted"},
    {155, "Bad drv. req. struc. len. - POSSIBLE DOS/SYSTEM ERROR"},
    {156, "Disk seek error"},
    {157, "Unknown disk type"},
    {158, "Sector not found - disk may not be formatted"},
    {159, "Printer is out of paper or not turned on"},
    {160, "Device write fault - check device in question"},
    {161, "Device read fault - check device in question"},
    {162, "Hardware failure"},
};

constexpr IoMessageEntry FindMessages[] = {
    {2, "File not found"},
    {3, "Path not found"},
    {5, "Access denied"},
    {6, "Invalid handle - POSSIBLE DOS/SYSTEM ERROR"},
    {8, "Not enough memory"},
    {10, "Invalid environment - POSSIBLE DOS/SYSTEM ERROR"},
    {11, "Invalid format - REPORT TO AUTHOR"},
    {18, "No more files - Check CONFIG.SYS"},
};

// The cells from the box's first to its last in screen order: rows 9 to 19, columns 11 to 72.
constexpr uint16_t SavedBytes = 1724;
constexpr uint8_t LabelRow = 12;
constexpr uint8_t HeadingRow = 13;
constexpr uint8_t MessageRow = 14;
constexpr uint8_t AnswerColumn = 49;
constexpr uint8_t AnswerRow = 18;
constexpr uint8_t Yellow = 14;
constexpr uint8_t White = 15;
constexpr uint8_t Green = 2;
constexpr uint8_t NormalText = 0x07;

// Everything the box changes that Retry and Ignore put back.
struct SavedScene {
    Window window;
    uint8_t attribute;
    uint8_t column, row;
    std::array<uint8_t, SavedBytes> cells;
};

void SaveScene(SavedScene& scene) {
    scene.window = GetWindow();
    scene.attribute = console.textAttribute;
    scene.column = CursorColumn();
    scene.row = CursorRow();
    SaveScreenBytes(IoErrorBoxOffset, SavedBytes, scene.cells.data());
}

void RestoreScene(const SavedScene& scene) {
    RestoreScreenBytes(IoErrorBoxOffset, scene.cells.data(), SavedBytes);
    console.textAttribute = scene.attribute;
    RestoreWindow(scene.window);
    MoveCursor(scene.column, scene.row);
}

void DrawBox(std::string_view label, bool findMode) {
    SetWindow(1, 1, ScreenColumns, ScreenRows);
    DrawCrunched(IoErrorBoxImage, IoErrorBoxOffset);
    SetForeground(Yellow);
    SetBackground(Green);
    PutCentred(label, LabelRow);
    SetForeground(White);
    PutCentred("The error that occurred was:", HeadingRow);
    SetForeground(Yellow);
    const std::string_view message = IoMessage(IoStatus, findMode);
    if (!message.empty()) PutCentred(message, MessageRow);
    MoveCursor(AnswerColumn, AnswerRow);
    if (console.monochromeScreen) {
        console.textAttribute = NormalText;
        PaintAttribute(9, 1, 880, NormalText);
    }
}

// Waits for R, I or A in either case; every other value, the 0 of an extended key included, beeps.
uint8_t AwaitChoice() {
    for (;;) {
        const uint8_t choice = UpperCaseLetter(GetKey());
        if (choice == 'R' || choice == 'I' || choice == 'A') return choice;
        ErrorBeep();
    }
}

[[noreturn]] void AbortProgram() {
    constexpr std::string_view lastWords = "Program aborted.";
    console.textAttribute = NormalText;
    ClearWindow();  // the box set the window to the whole screen
    PutText(lastWords);
    NewLine();
    EndProgram(0, lastWords);
}

}  // namespace

std::string_view IoMessage(uint16_t status, bool findMode) {
    const auto find = [status](const auto& table) -> std::string_view {
        const auto entry = std::find_if(std::begin(table), std::end(table),
                                        [status](const IoMessageEntry& e) { return e.status == status; });
        return entry == std::end(table) ? std::string_view() : entry->message;
    };
    return findMode ? find(FindMessages) : find(NormalMessages);
}

void PutCentred(std::string_view text, uint8_t row) {
    // Callers keep to 75 characters; a text of more than 83 would start left of the screen, so it
    // starts at column 1 instead.
    const int column = std::max(1, 42 - static_cast<int>(text.size() / 2));
    MoveCursor(static_cast<uint8_t>(column), row);
    PutText(text);
}

void ShowIoError(std::string_view label, bool findMode) {
    SavedScene scene;
    SaveScene(scene);
    DrawBox(label, findMode);
    const uint8_t choice = AwaitChoice();
    PutChar(choice);
    if (choice == 'A') AbortProgram();
    RetryRequested = choice == 'R';
    RestoreScene(scene);
}

}  // namespace quorvix
