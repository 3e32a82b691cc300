#include "application/agreement_page.h"

#include "console/console.h"
#include "screens/catalogue.h"

namespace quorvix {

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
    // The box's rows are saved whole, from the first column.
    constexpr uint16_t saveOffset = CellOffset(1, ConfirmBoxRow);
    constexpr uint16_t saveBytes = ConfirmBoxHeight * RowBytes;
    SetCursorShape(CursorHidden);
    ScreenBuffer saved;
    SaveScreenBytes(saveOffset, saveBytes, saved.data());
    DrawCrunched(ConfirmBoxImage, ConfirmBoxOffset);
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
