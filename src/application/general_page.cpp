#include "application/general_page.h"

namespace quorvix {

std::array<FormField, 14> GeneralFields() {
    ApplicationForm& form = applicationForm;
    return {{
        {13, 4, form.lastName},
        {53, 4, form.firstName},
        {18, 6, form.streetAddress},
        {8, 8, form.city},
        {21, 10, form.stateOrProvince},
        {45, 10, form.postalCode},
        {12, 12, form.bbsName},
        {39, 14, form.bbsLocation},
        {17, 16, form.bbsNumbers},
        {16, 18, form.bbsSoftware},
        {33, 20, form.modem},
        {36, 22, form.systemAge},
        {18, 24, form.nodeCount},
        {60, 24, form.hoursOfOperation},
    }};
}

WizardStep EditGeneralPage() {
    // Page 1 has no page before it, so PgUp edits the same field again.
    const FieldExit exit = EditFields(GeneralFields(), [](FieldExit way) { return way != FieldExitPageUp; });
    return StepAfterLeaving(exit, WizardStep::Page1, WizardStep::Page2);
}

}  // namespace quorvix
