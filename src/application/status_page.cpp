#include "application/status_page.h"

#include <array>
#include <optional>

#include "console/console.h"
#include "listings/nodelist_browser.h"
#include "widgets/cells.h"
#include "widgets/field_editor.h"

namespace quorvix {

namespace {

constexpr uint8_t RowWidth = 78;
constexpr uint8_t TextColumn = 2;
constexpr StatusStop StopCount = StatusStopPlaces.size();
static_assert(FirstCommentStop + 2 == StopCount, "the comments are the last three stops");

constexpr uint8_t RowOf(StatusStop stop) {
    return StatusStopPlaces[stop - 1].row;
}
constexpr uint8_t HubRow = RowOf(HubSystemStop);
constexpr uint8_t ProcessorRow = RowOf(MailProcessorStop);
constexpr uint8_t DoorRow = RowOf(MailDoorStop);
constexpr uint8_t MailerRow = RowOf(FrontEndMailerStop);
constexpr uint8_t FirstCommentRow = RowOf(FirstCommentStop);

// At the hub system's stop, F2 picks the system from the nodelist; the row under its field says so.
constexpr uint8_t PickHintRow = HubRow + 1;
constexpr uint8_t PickHintAttribute = 0x0E;
constexpr std::string_view PickHint = "F2 picks the system from the nodelist";

constexpr std::string_view RegionalOnEntry = "Not applicable - you must go through The Halcyon Workshop";
constexpr std::string_view RegionalSelected = "You must go through The Halcyon Workshop host system";
constexpr std::string_view NodeDoor = "Not required of QWK/REP node systems.";
constexpr std::string_view PcRelayRows = "Not applicable to PCRelay systems.";
constexpr std::string_view FidoDoor = "Not applicable to FIDO systems.";
constexpr std::string_view QwkRepMailer = "Not applicable to QWK/REP systems.";

bool IsStatusStop(StatusStop stop) {
    return stop >= FirstStatusStop && stop < FirstStatusStop + 3;
}

void PlaceCursorAt(StatusStop stop) {
    MoveCursor(StatusStopPlaces[stop - 1].column, RowOf(stop));
}

bool StopApplies(StatusStop stop) {
    const ApplicationForm& form = applicationForm;
    switch (stop) {
        case HubSystemStop:
            return form.statusDesired != StatusDesired::Regional;
        case MailProcessorStop:
            return form.networkingMethod != MethodPcRelay;
        case MailDoorStop:
            return form.networkingMethod == MethodQwkRep && form.statusDesired != StatusDesired::Node;
        case FrontEndMailerStop:
            return form.networkingMethod == MethodFido;
        default:
            return true;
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

// The marks of the three options from the first stop of their group; chosen is 1-3 or 0 for none.
void PutMarks(StatusStop first, uint8_t chosen) {
    for (uint8_t i = 0; i < 3; ++i) {
        PutAt(StatusStopPlaces[first - 1 + i].column, RowOf(first), i + 1 == chosen ? "X" : " ");
    }
}

void PutDoorRowOfQwkRep() {
    PutRow(DoorRow,
           applicationForm.statusDesired == StatusDesired::Node ? NodeDoor : applicationForm.mailDoor.view());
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
    if (form.statusDesired != StatusDesired::None) {
        PlaceCursorAt(FirstStatusStop + static_cast<uint8_t>(form.statusDesired) - 1);
        PutText("X");
        if (form.statusDesired == StatusDesired::Regional) {
            PutAt(TextColumn, HubRow, RegionalOnEntry);
        } else {
            PutRow(HubRow, form.hubSystem);
        }
    }
    if (form.networkingMethod != MethodNone) {
        PlaceCursorAt(FirstMethodStop + form.networkingMethod - 1);
        PutText("X");
        PutMethodRows();
    }
    for (uint8_t i = 0; i < form.comments.size(); ++i)
        PutAt(TextColumn, FirstCommentRow + i, form.comments[i]);
}

void SelectStatus(StatusStop stop) {
    ApplicationForm& form = applicationForm;
    form.statusDesired = static_cast<StatusDesired>(stop - FirstStatusStop + 1);
    PutMarks(FirstStatusStop, static_cast<uint8_t>(form.statusDesired));
    PutRow(HubRow, form.statusDesired == StatusDesired::Regional ? RegionalSelected : form.hubSystem.view());
    if (form.networkingMethod == MethodQwkRep) PutDoorRowOfQwkRep();
}

void SelectMethod(StatusStop stop) {
    applicationForm.networkingMethod = static_cast<uint8_t>(stop - FirstMethodStop + 1);
    PutMarks(FirstMethodStop, applicationForm.networkingMethod);
    PutMethodRows();
}

void SelectOption(StatusStop stop) {
    if (IsStatusStop(stop)) {
        SelectStatus(stop);
    } else {
        SelectMethod(stop);
    }
    PlaceCursorAt(stop);
    SetReaderCursor(StatusStopPlaces[stop - 1].column, RowOf(stop));
}

// The lengths of the options' names after their brackets, by choice stop (0 for the text stops).
constexpr std::array<uint8_t, StopCount> OptionNameLengths = {8, 3, 4, 0, 7, 8, 4};

// Where a click chooses each stop: an option from its opening bracket to the end of its name, a text
// answer its field; a text stop that does not apply to the chosen codes takes no click.
std::array<ClickPlace, StopCount> StopClickPlaces() {
    std::array<ClickPlace, StopCount> places{};
    for (StatusStop stop = 1; stop <= StopCount; ++stop) {
        const StopPlace& place = StatusStopPlaces[stop - 1];
        if (place.choice) {
            places[stop - 1] = {static_cast<uint8_t>(place.column - 1), place.row,
                                static_cast<uint8_t>(4 + OptionNameLengths[stop - 1])};
        } else if (StopApplies(stop)) {
            places[stop - 1] = {place.column, place.row, AnswerOfStop(stop).capacity()};
        }
    }
    return places;
}

// The way an extended key leaves a choice stop, as a field would be left; none for the other keys.
std::optional<FieldExit> ExitOfExtendedKey(uint8_t scanCode) {
    switch (scanCode) {
        case ScanUp:
        case ScanLeft:
        case ScanShiftTab:
            return FieldExitPrevious;
        case ScanDown:
        case ScanRight:
            return FieldExitNext;
        case ScanPgUp:
            return FieldExitPageUp;
        case ScanPgDn:
            return FieldExitPageDown;
        default:
            return std::nullopt;
    }
}

// One key on a choice stop: Space and Enter select its option and stay; none for the keys that stay.
std::optional<FieldExit> RunChoiceStop(StatusStop stop, std::span<const ClickPlace> places) {
    switch (GetKey()) {
        case 0: {
            const uint8_t scanCode = GetKey();
            if (scanCode != ScanMouseClick) return ExitOfExtendedKey(scanCode);
            if (ClickedPlace(places)) return FieldExitClick;
            return std::nullopt;
        }
        case ' ':
        case CharEnter:
            SelectOption(stop);
            return std::nullopt;
        case CharTab:
            return FieldExitNext;
        case CharEscape:
            return FieldExitEscape;
        default:
            return std::nullopt;
    }
}

// The hint stands over cells of the page that are kept and given back when it goes.
struct PickHintCells {
    std::array<uint8_t, 2 * PickHint.size()> saved;
};

PickHintCells ShowPickHint() {
    PickHintCells cells;
    const uint16_t offset = static_cast<uint16_t>(CellOffset(TextColumn, PickHintRow));
    SaveScreenBytes(offset, cells.saved.size(), cells.saved.data());
    const uint8_t attribute = console.textAttribute;
    console.textAttribute = PickHintAttribute;
    PutAt(TextColumn, PickHintRow, PickHint);
    console.textAttribute = attribute;
    return cells;
}

void HidePickHint(const PickHintCells& cells) {
    RestoreScreenBytes(static_cast<uint16_t>(CellOffset(TextColumn, PickHintRow)), cells.saved.data(),
                       cells.saved.size());
}

// The browser covers the page while the user picks; the page comes back as it was.
void PickHubSystem() {
    std::array<uint8_t, ScreenBytes> page;
    SaveScreenBytes(0, ScreenBytes, page.data());
    const uint8_t attribute = console.textAttribute;
    const CursorShape shape = console.cursorShape;
    SetCursorShape(CursorHidden);
    const std::optional<std::string> picked = PickNodelistSystem();
    RestoreScreenBytes(0, page.data(), ScreenBytes);
    console.textAttribute = attribute;
    SetCursorShape(shape);
    if (picked) applicationForm.hubSystem = *picked;
}

// Edits a text stop; at the hub system's stop F2 offers the nodelist, and the stop stays.
std::optional<FieldExit> RunTextStop(StatusStop stop, std::span<const ClickPlace> places) {
    const StopPlace& place = StatusStopPlaces[stop - 1];
    if (stop != HubSystemStop) return EditField(place.column, place.row, AnswerOfStop(stop), places);
    const PickHintCells hint = ShowPickHint();
    const FieldExit exit = EditField(place.column, place.row, AnswerOfStop(stop), places, true);
    HidePickHint(hint);
    if (exit != FieldExitPick) return exit;
    PickHubSystem();
    return std::nullopt;
}

}  // namespace

TextRef AnswerOfStop(StatusStop stop) {
    ApplicationForm& form = applicationForm;
    switch (stop) {
        case HubSystemStop:
            return form.hubSystem;
        case MailProcessorStop:
            return form.mailProcessor;
        case MailDoorStop:
            return form.mailDoor;
        case FrontEndMailerStop:
            return form.frontEndMailer;
        default:
            return form.comments[stop - FirstCommentStop];
    }
}

void MoveStop(StatusStop& stop, int step) {
    do {
        if (step > 0) {
            stop = stop >= StopCount ? 1 : stop + 1;
        } else {
            stop = stop <= 1 ? StopCount : stop - 1;
        }
    } while (!StopApplies(stop));
    PlaceCursorAt(stop);
}

WizardStep EditStatusPage() {
    console.textAttribute = 0x07;
    DrawStoredChoices();
    StatusStop stop = 1;
    PlaceCursorAt(stop);
    for (;;) {
        const StopPlace& place = StatusStopPlaces[stop - 1];
        const std::array<ClickPlace, StopCount> places = StopClickPlaces();
        const std::optional<FieldExit> exit =
            place.choice ? RunChoiceStop(stop, places) : RunTextStop(stop, places);
        if (!exit) continue;
        switch (*exit) {
            case FieldExitClick:
                // A click on an option selects it, as Space there would; one on a text answer edits it.
                stop = static_cast<StatusStop>(*ClickedPlace(places) + 1);
                PlaceCursorAt(stop);
                if (StatusStopPlaces[stop - 1].choice) SelectOption(stop);
                break;
            case FieldExitEnter:
            case FieldExitNext:
                MoveStop(stop, +1);
                break;
            case FieldExitPrevious:
                MoveStop(stop, -1);
                break;
            default:
                return StepAfterLeaving(*exit, WizardStep::Page1, WizardStep::Page3);
        }
    }
}

}  // namespace quorvix
