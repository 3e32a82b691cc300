#include "fileio/io_dialog.h"

#include <algorithm>
#include <array>

#include "console/console.h"
#include "console/crunched.h"
#include "fileio/files.h"
#include "screens/catalogue.h"

namespace quorvix {

uint16_t IoStatus = 0;
bool RetryRequested = false;

namespace {

struct IoMessageEntry {
    StatusCode status;
    std::string_view message;
};

constexpr IoMessageEntry NormalMessages[] = {
    {StatusInvalidFunction, "Invalid function number - REPORT TO AUTHOR"},
    {StatusFileNotFound, "File not found"},
    {StatusPathNotFound, "Path not found"},
    {StatusTooManyOpenFiles, "Too many open files"},
    {StatusAccessDenied, "Access denied"},
    {StatusInvalidHandle, "Invalid file handle - TERMINATE IMMEDIATELY!"},
    {StatusNotEnoughMemory, "Insufficient memory"},
    {StatusInvalidAccessCode, "Invalid access code - REPORT TO AUTHOR"},
    {StatusInvalidDrive, "Invalid drive number"},
    {StatusCannotRemoveDirectory, "Cannot remove the currently selected directory"},
    {StatusNotSameDevice, "Cannot rename across drives"},
    {StatusFileExists, "File exists"},
    {StatusReadPastEnd, "Disk read error - attempted to read past the end"},
    {StatusDiskFull, "Disk full"},
    {StatusNotAssigned, "File not assigned - REPORT TO AUTHOR; POSSIBLE BUG"},
    {StatusNotOpen, "File not open"},
    {StatusNotOpenForInput, "File not open for input"},
    {StatusNotOpenForOutput, "File not open for output"},
    {StatusBadNumericFormat, "Bad numeric format in file - File could be corrupted"},
    {StatusCannotReplace, "New file written, but it cannot replace the old one"},
    {StatusFileTooLarge, "File too large - more than 4 GB cannot be shown"},
    {StatusArchiveDamaged, "Archive damaged or not a nodelist archive"},
    {StatusDiffDoesNotFit, "Nodelist difference does not fit the nodelist"},
    {StatusDiffWrongCrc, "Nodelist difference gives a list with a wrong CRC"},
    {StatusTooLarge, "Too large for a nodelist - more than 256 MB cannot be read"},
#ifdef _WIN32
    {StatusArchiveLibraryMissing, "Archives cannot be read - archive.dll is missing"},
#else
    {StatusArchiveLibraryMissing, "Archives cannot be read - libarchive.so.13 is missing"},
#endif
    {StatusWriteProtected, "Diskette is write-protected"},
    {StatusUnknownUnit, "Unknown unit - POSSIBLE DOS/SYSTEM ERROR"},
    {StatusDriveNotReady, "Drive not ready (is there a disk in the drive?)"},
    {StatusUnknownCommand, "Unknown command - POSSIBLE DOS/SYSTEM ERROR"},
    {StatusCrcError, "CRC error in data - disk data could be corrupted"},
    {StatusBadRequestLength, "Bad drv. req. struc. len. - POSSIBLE DOS/SYSTEM ERROR"},
    {StatusSeekError, "Disk seek error"},
    {StatusUnknownMediaType, "Unknown disk type"},
    {StatusSectorNotFound, "Sector not found - disk may not be formatted"},
    {StatusOutOfPaper, "Printer is out of paper or not turned on"},
    {StatusWriteFault, "Device write fault - check device in question"},
    {StatusReadFault, "Device read fault - check device in question"},
    {StatusGeneralFailure, "Hardware failure"},
};

constexpr IoMessageEntry FindMessages[] = {
    {StatusFileNotFound, "File not found"},
    {StatusPathNotFound, "Path not found"},
    {StatusAccessDenied, "Access denied"},
    {StatusInvalidHandle, "Invalid handle - POSSIBLE DOS/SYSTEM ERROR"},
    {StatusNotEnoughMemory, "Not enough memory"},
    {StatusInvalidEnvironment, "Invalid environment - POSSIBLE DOS/SYSTEM ERROR"},
    {StatusInvalidFormat, "Invalid format - REPORT TO AUTHOR"},
    {StatusNoMoreFiles, "No more files - Check CONFIG.SYS"},
};

constexpr uint8_t Yellow = 14;
constexpr uint8_t White = 15;
constexpr uint8_t Green = 2;
constexpr uint8_t NormalText = 0x07;

// From the box's first cell to its last in screen order, as its screen source places it.
constexpr uint16_t SavedBytes = ((IoErrorBoxHeight - 1) * ScreenColumns + IoErrorBoxWidth) * 2;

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

void DrawBox(std::string_view label, FindMode mode) {
    SetWindow(1, 1, ScreenColumns, ScreenRows);
    DrawCrunched(IoErrorBoxImage, IoErrorBoxOffset);
    SetForeground(Yellow);
    SetBackground(Green);
    PutCentred(label, IoErrorBoxLabelRow);
    SetForeground(White);
    PutCentred("The error that occurred was:", IoErrorBoxHeadingRow);
    SetForeground(Yellow);
    const std::string_view message = IoMessage(IoStatus, mode);
    if (!message.empty()) PutCentred(message, IoErrorBoxMessageRow);
    MoveCursor(IoErrorBoxAnswerColumn, IoErrorBoxAnswerRow);
    if (console.monochromeScreen) {
        // The whole width of the box's rows shows as normal text.
        console.textAttribute = NormalText;
        PaintAttribute(IoErrorBoxRow, 1, IoErrorBoxHeight * ScreenColumns, NormalText);
    }
}

// Each answer from its "<" to the end of its words.
struct ChoicePlace {
    uint8_t letter;
    uint8_t column;
    uint8_t row;
    uint8_t width;
};
constexpr ChoicePlace ChoicePlaces[] = {
    {'R', IoErrorBoxRetryColumn, IoErrorBoxRetryRow, IoErrorBoxRetryWidth},
    {'I', IoErrorBoxIgnoreColumn, IoErrorBoxIgnoreRow, IoErrorBoxIgnoreWidth},
    {'A', IoErrorBoxAbortColumn, IoErrorBoxAbortRow, IoErrorBoxAbortWidth},
};

// The letter of the answer the last click fell on, or 0.
uint8_t ClickedChoice() {
    for (const ChoicePlace& place : ChoicePlaces) {
        if (ClickedWithin(place.column, place.row, place.width)) {
            return place.letter;
        }
    }
    return 0;
}

// Waits for R, I or A in either case, or a click on one of them; every other value, the 0 of an
// extended key included, beeps. Mouse and paste input asks for no answer and is passed over quietly.
uint8_t AwaitChoice() {
    for (;;) {
        const uint8_t code = GetKey();
        if (code == 0 && IsMouseOrPasteScan(PeekScan())) {
            const uint8_t clicked = GetKey() == ScanMouseClick ? ClickedChoice() : 0;
            if (clicked != 0) return clicked;
            continue;
        }
        const uint8_t choice = UpperCaseLetter(code);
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

std::string_view IoMessage(uint16_t status, FindMode mode) {
    const auto find = [status](const auto& table) -> std::string_view {
        const auto entry = std::find_if(std::begin(table), std::end(table),
                                        [status](const IoMessageEntry& e) { return e.status == status; });
        return entry == std::end(table) ? std::string_view() : entry->message;
    };
    return mode == FindMode::Find ? find(FindMessages) : find(NormalMessages);
}

void PutCentred(std::string_view text, uint8_t row) {
    // Callers keep to 75 characters; a text of more than 83 would start left of the screen, so it
    // starts at column 1 instead.
    const int column = std::max(1, 42 - static_cast<int>(text.size() / 2));
    MoveCursor(static_cast<uint8_t>(column), row);
    PutText(text);
}

void ShowIoError(std::string_view label, FindMode mode) {
    SavedScene scene;
    SaveScene(scene);
    DrawBox(label, mode);
    const uint8_t choice = AwaitChoice();
    PutChar(choice);
    if (choice == 'A') AbortProgram();
    RetryRequested = choice == 'R';
    RestoreScene(scene);
}

}  // namespace quorvix
