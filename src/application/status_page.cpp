#include "application/status_page.h"

#include <array>

#include "application/field_editor.h"
#include "console/console.h"

namespace quorvix {

namespace {

constexpr uint8_t RowWidth = 78;
constexpr uint8_t TextColumn = 2;
constexpr uint8_t StatusRow = 5;
constexpr uint8_t MethodRow = 10;
constexpr uint8_t HubRow = 8;
constexpr uint8_t ProcessorRow = 13;
constexpr uint8_t DoorRow = 16;
constexpr uint8_t MailerRow = 19;
constexpr StatusStop StopCount = 13;

constexpr std::string_view RegionalOnEntry = "Not applicable - you must go through The Halcyon Workshop";
constexpr std::string_view RegionalSelected = "You must go through The Halcyon Workshop host system";
constexpr std::string_view NodeDoor = "Not required of QWK/REP node systems.";
constexpr std::string_view PcRelayRows = "Not applicable to PCRelay systems.";
constexpr std::string_view FidoDoor = "Not applicable to FIDO systems.";
constexpr std::string_view QwkRepMailer = "Not applicable to QWK/REP systems.";

constexpr std::array<uint8_t, 3> MarkColumnsOfStatus = {19, 37, 51};
constexpr std::array<uint8_t, 3> MarkColumnsOfMethod = {22, 37, 51};

struct StopPlace {
    uint8_t column;
    uint8_t row;
};

// Indexed by stop - 1.
constexpr std::array<StopPlace, StopCount> StopPlaces = {{
    {19, StatusRow},
    {37, StatusRow},
    {51, StatusRow},
    {TextColumn, HubRow},
    {22, MethodRow},
    {37, MethodRow},
    {51, MethodRow},
    {TextColumn, ProcessorRow},
    {TextColumn, DoorRow},
    {TextColumn, MailerRow},
    {TextColumn, 22},
    {TextColumn, 23},
    {TextColumn, 24},
}};

bool IsStatusStop(StatusStop stop) {
    return stop >= 1 && stop <= 3;
}
bool IsMethodStop(StatusStop stop) {
    return stop >= 5 && stop <= 7;
}

bool StopApplies(StatusStop stop) {
    const ApplicationForm& form = applicationForm;
    switch (stop) {
        case 4:
            return form.statusDesired != StatusRegional;
        case 8:
            return form.networkingMethod != MethodPcRelay;
        case 9:
            return form.networkingMethod == MethodQwkRep && form.statusDesired != StatusNode;
        case 10:
            return form.networkingMethod == MethodFido;
        default:
            return true;
    }
}

TextRef AnswerOfStop(StatusStop stop) {
    ApplicationForm& form = applicationForm;
    switch (stop) {
        case 4:
            return form.hubSystem;
        case 8:
            return form.mailProcessor;
        case 9:
            return form.mailDoor;
        case 10:
            return form.frontEndMailer;
        default:
            return form.comments[stop - 11];
    }
}

void PutAt(uint8_t column, uint8_t row, std::string_view text) {
    MoveCursor(column, row);
    PutText(text);
}

// Row texts cover columns 2-79, so a shorter text blanks what a longer one left.
void PutRow(uint8_t row, std::string_view text) {
    PutAt(TextColumn, row, PadRight(text, RowWidth).view());
}

void PutMarks(const std::array<uint8_t, 3>& columns, uint8_t row, uint8_t chosen) {
    for (uint8_t i = 0; i < columns.size(); ++i) PutAt(columns[i], row, i + 1 == chosen ? "X" : " ");
}

void PutDoorRowOfQwkRep() {
    PutRow(DoorRow, applicationForm.statusDesired == StatusNode ? NodeDoor : applicationForm.mailDoor.view());
}

void PutMethodRows() {
    const ApplicationForm& form = applicationForm;
    switch (form.networkingMethod) {
        case MethodQwkRep:
            PutRow(ProcessorRow, form.mailProcessor);
            PutDoorRowOfQwkRep();
            PutRow(MailerRow, QwkRepMailer);
            break;
        case MethodPcRelay:
            PutRow(ProcessorRow, PcRelayRows);
            PutRow(DoorRow, PcRelayRows);
            PutRow(MailerRow, PcRelayRows);
            break;
        case MethodFido:
            PutRow(ProcessorRow, form.mailProcessor);
            PutRow(DoorRow, FidoDoor);
            PutRow(MailerRow, form.frontEndMailer);
            break;
        default:
            break;
    }
}

// The marks and row texts of the stored codes, as the page shows them when it is entered.
void DrawStoredChoices() {
    const ApplicationForm& form = applicationForm;
    if (form.statusDesired != StatusNone) {
        PutAt(MarkColumnsOfStatus[form.statusDesired - 1], StatusRow, "X");
        if (form.statusDesired == StatusRegional) {
            PutAt(TextColumn, HubRow, RegionalOnEntry);
        } else {
            PutRow(HubRow, form.hubSystem);
        }
    }
    if (form.networkingMethod != MethodNone) {
        PutAt(MarkColumnsOfMethod[form.networkingMethod - 1], MethodRow, "X");
        PutMethodRows();
    }
    for (uint8_t i = 0; i < form.comments.size(); ++i) PutAt(TextColumn, 22 + i, form.comments[i]);
}

void SelectStatus(StatusStop stop) {
    ApplicationForm& form = applicationForm;
    form.statusDesired = stop;
    PutMarks(MarkColumnsOfStatus, StatusRow, stop);
    PutRow(HubRow, stop == StatusRegional ? RegionalSelected : form.hubSystem.view());
    if (form.networkingMethod == MethodQwkRep) PutDoorRowOfQwkRep();
}

void SelectMethod(StatusStop stop) {
    applicationForm.networkingMethod = static_cast<uint8_t>(stop - 4);
    PutMarks(MarkColumnsOfMethod, MethodRow, applicationForm.networkingMethod);
    PutMethodRows();
}

void SelectOption(StatusStop stop) {
    if (IsStatusStop(stop)) {
        SelectStatus(stop);
    } else {
        SelectMethod(stop);
    }
    MoveCursor(StopPlaces[stop - 1].column, StopPlaces[stop - 1].row);
}

// How a key on a stop moves the page on.
enum class StopMove : uint8_t { Stay, Back, Forward, Escape, PageUp, PageDown };

StopMove MoveOfFieldExit(FieldExit exit) {
    switch (exit) {
        case FieldExitEnter:
        case FieldExitNext:
            return StopMove::Forward;
        case FieldExitPrevious:
            return StopMove::Back;
        case FieldExitEscape:
            return StopMove::Escape;
        case FieldExitPageUp:
            return StopMove::PageUp;
        case FieldExitPageDown:
            return StopMove::PageDown;
    }
    return StopMove::Stay;
}

StopMove MoveOfExtendedKey(uint8_t scanCode) {
    switch (scanCode) {
        case ScanUp:
        case ScanLeft:
        case ScanShiftTab:
            return StopMove::Back;
        case ScanDown:
        case ScanRight:
            return StopMove::Forward;
        case ScanPgUp:
            return StopMove::PageUp;
        case ScanPgDn:
            return StopMove::PageDown;
        default:
            return StopMove::Stay;
    }
}

StopMove RunChoiceStop(StatusStop stop) {
    const uint8_t key = GetKey();
    switch (key) {
        case 0:
            return MoveOfExtendedKey(GetKey());
        case ' ':
        case CharEnter:
            SelectOption(stop);
            return StopMove::Stay;
        case CharTab:
            return StopMove::Forward;
        case CharEscape:
            return StopMove::Escape;
        default:
            return StopMove::Stay;
    }
}

StopMove RunTextStop(StatusStop stop) {
    const StopPlace place = StopPlaces[stop - 1];
    return MoveOfFieldExit(EditField(place.column, place.row, RowWidth, AnswerOfStop(stop), false));
}

// Answers true when the move leaves the page.
bool ApplyMove(StopMove move, StatusStop& stop, WizardState& state) {
    switch (move) {
        case StopMove::Stay:
            return false;
        case StopMove::Back:
            MoveStop(stop, -1);
            return false;
        case StopMove::Forward:
            MoveStop(stop, +1);
            return false;
        case StopMove::Escape:
            state.wizardDone = true;
            state.generateRequested = false;
            return true;
        case StopMove::PageUp:
            --state.pageNumber;
            return true;
        case StopMove::PageDown:
            ++state.pageNumber;
            return true;
    }
    return false;
}

}  // namespace

LimitedText<255> PadRight(std::string_view text, uint8_t width) {
    LimitedText<255> padded(text);
    const uint8_t count = static_cast<uint8_t>(width - padded.size());
    for (int i = 0; i < count; ++i) padded.append(' ');
    return padded;
}

void MoveStop(StatusStop& stop, int step) {
    do {
        if (step > 0) {
            stop = stop >= StopCount ? 1 : stop + 1;
        } else {
            stop = stop <= 1 ? StopCount : stop - 1;
        }
    } while (!StopApplies(stop));
    MoveCursor(StopPlaces[stop - 1].column, StopPlaces[stop - 1].row);
}

void EditStatusPage(WizardState& state) {
    console.textAttribute = 0x07;
    DrawStoredChoices();
    StatusStop stop = 1;
    MoveCursor(StopPlaces[0].column, StopPlaces[0].row);
    for (;;) {
        const bool choice = IsStatusStop(stop) || IsMethodStop(stop);
        const StopMove move = choice ? RunChoiceStop(stop) : RunTextStop(stop);
        if (ApplyMove(move, stop, state)) return;
    }
}

}  // namespace quorvix
