#include "application/application_form.h"

#include <vector>

#include "console/console.h"

namespace quorvix {

ApplicationForm applicationForm;

void ClearApplication() {
    applicationForm = ApplicationForm{};
}

void PresetApplicantName(std::string_view firstName, std::string_view lastName) {
    applicationForm.firstName = firstName;
    applicationForm.lastName = lastName;
}

WizardStep StepAfterLeaving(FieldExit exit, WizardStep previous, WizardStep next) {
    switch (exit) {
        case FieldExitPageUp:
            return previous;
        case FieldExitPageDown:
            return next;
        default:
            return WizardStep::Cancelled;
    }
}

FieldExit EditFields(std::span<const FormField> fields, bool (*leaves)(FieldExit exit)) {
    console.textAttribute = 0x07;
    for (const FormField& field : fields) {
        MoveCursor(field.column, field.row);
        PutText(field.answer.view());
    }
    std::vector<ClickPlace> places;
    for (const FormField& field : fields)
        places.push_back({field.column, field.row, field.answer.capacity()});
    const std::size_t count = fields.size();
    std::size_t current = 0;
    for (;;) {
        const FormField& field = fields[current];
        const FieldExit exit = EditField(field.column, field.row, field.answer, places);
        switch (exit) {
            case FieldExitEnter:
            case FieldExitNext:
                current = (current + 1) % count;
                break;
            case FieldExitPrevious:
                current = (current + count - 1) % count;
                break;
            case FieldExitClick:
                current = *ClickedPlace(places);
                break;
            default:
                if (leaves(exit)) return exit;
                break;
        }
    }
}

}  // namespace quorvix
