#include "application/agreement_page.h"

#include <array>

#include "console/console.h"
#include "screens/catalogue.h"

namespace quorvix {

namespace {

// Rows 9-15 whole, which the box covers.
constexpr uint16_t BoxSaveOffset = CellOffset(1, 9);
constexpr uint16_t BoxSaveBytes = 7 * 160;

}  // namespace

bool WaitForYesOrNo() {
    uint8_t key = 0;
    do {
        key = UpperCaseLetter(GetKey());
    } while (key != 'Y' && key != 'N');
    return key == 'Y';
}

bool ConfirmGenerate() {
    SetCursorShape(CursorHidden);
    std::array<uint8_t, BoxSaveBytes> saved;
    SaveScreenBytes(BoxSaveOffset, BoxSaveBytes, saved.data());
    DrawCrunched(ConfirmBoxImage, ConfirmBoxOffset);
    const bool confirmed = WaitForYesOrNo();
    RestoreScreenBytes(BoxSaveOffset, saved.data(), BoxSaveBytes);
    SetCursorShape(CursorNormal);
    return confirmed;
}

void EditAgreementPage(WizardState& state) {
    ApplicationForm& form = applicationForm;
    const std::array<FormField, 2> fields = {{{13, 16, 50, form.yourName}, {16, 17, 10, form.todaysDate}}};
    console.textAttribute = 0x07;
    ShowAnswers(fields);

    std::size_t current = 0;
    for (;;) {
        switch (EditFormField(fields[current])) {
            case FieldExitEnter:
            case FieldExitNext:
            case FieldExitPrevious:
                current = 1 - current;
                break;
            case FieldExitEscape:
                state.wizardDone = true;
                state.generateRequested = false;
                return;
            case FieldExitPageUp:
                --state.pageNumber;
                return;
            case FieldExitPageDown:
                if (ConfirmGenerate()) {
                    state.wizardDone = true;
                    state.generateRequested = true;
                    return;
                }
                break;
        }
    }
}

}  // namespace quorvix
