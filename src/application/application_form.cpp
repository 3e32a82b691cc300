#include "application/application_form.h"

#include <array>

#include "console/console.h"

namespace quorvix {

ApplicationForm applicationForm;

namespace {

constexpr int GeneralFieldCount = 14;

std::array<FormField, GeneralFieldCount> GeneralFields() {
    ApplicationForm& form = applicationForm;
    return {{
        {13, 4, 25, form.lastName},
        {53, 4, 25, form.firstName},
        {18, 6, 50, form.streetAddress},
        {8, 8, 50, form.city},
        {21, 10, 2, form.stateOrProvince},
        {45, 10, 15, form.postalCode},
        {12, 12, 50, form.bbsName},
        {39, 14, 30, form.bbsLocation},
        {17, 16, 50, form.bbsNumbers},
        {16, 18, 40, form.bbsSoftware},
        {33, 20, 40, form.modem},
        {36, 22, 40, form.systemAge},
        {18, 24, 5, form.nodeCount},
        {60, 24, 19, form.hoursOfOperation},
    }};
}

}  // namespace

void ShowAnswers(std::span<const FormField> fields) {
    for (const FormField& field : fields) {
        MoveCursor(field.column, field.row);
        PutText(field.answer.view());
    }
}

FieldExit EditFormField(const FormField& field) {
    return EditField(field.column, field.row, field.maximumLength, field.answer, false);
}

void ClearApplication() {
    applicationForm = ApplicationForm{};
}

void EditGeneralPage(WizardState& state) {
    const std::array<FormField, GeneralFieldCount> fields = GeneralFields();
    console.textAttribute = 0x07;
    ShowAnswers(fields);

    int current = 0;
    for (;;) {
        switch (EditFormField(fields[current])) {
            case FieldExitEnter:
            case FieldExitNext:
                current = (current + 1) % GeneralFieldCount;
                break;
            case FieldExitPrevious:
                current = (current + GeneralFieldCount - 1) % GeneralFieldCount;
                break;
            case FieldExitEscape:
                state.generateRequested = false;
                state.wizardDone = true;
                return;
            case FieldExitPageDown:
                ++state.pageNumber;
                return;
            case FieldExitPageUp:
                break;
        }
    }
}

}  // namespace quorvix
