#include "application/agreement_page.h"

#include <algorithm>

#include "console/console.h"
#include "screens/catalogue.h"

namespace quorvix {

namespace {

// The box's place as its screen source gives it; the catalogue holds every image.
const ScreenEntry& ConfirmBoxEntry() {
    static const ScreenEntry& entry =
        *std::find_if(ScreenCatalogue.begin(), ScreenCatalogue.end(),
                      [](const ScreenEntry& e) { return e.image == &ConfirmBoxImage; });
    return entry;
}

}  // namespace

std::array<FormField, 2> AgreementFields() {
    return {{{13, 16, applicationForm.yourName}, {16, 17, applicationForm.todaysDate}}};
}

bool WaitForYesOrNo() {
    uint8_t key = 0;
    do {
        key = UpperCaseLetter(GetKey());
    } while (key != 'Y' && key != 'N');
    return key == 'Y';
}

bool ConfirmGenerate() {
    const ScreenEntry& box = ConfirmBoxEntry();
    // The box's rows are saved whole, from the first column.
    const uint16_t saveOffset = CellOffset(1, box.row);
    const uint16_t saveBytes = static_cast<uint16_t>(box.height * ScreenColumns * 2);
    SetCursorShape(CursorHidden);
    ScreenBuffer saved;
    SaveScreenBytes(saveOffset, saveBytes, saved.data());
    DrawCrunched(ConfirmBoxImage, CellOffset(box.column, box.row));
    const bool confirmed = WaitForYesOrNo();
    RestoreScreenBytes(saveOffset, saved.data(), saveBytes);
    SetCursorShape(CursorNormal);
    return confirmed;
}

WizardStep EditAgreementPage() {
    // PgDn leaves the page only once the box has confirmed; after N the same field is edited again.
    const FieldExit exit = EditFields(
        AgreementFields(), [](FieldExit way) { return way != FieldExitPageDown || ConfirmGenerate(); });
    return StepAfterLeaving(exit, WizardStep::Page2, WizardStep::Generate);
}

}  // namespace quorvix
