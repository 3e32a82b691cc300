#include "application/general_page.h"

#include <string_view>

#include "application/wizard.h"
#include "console/console.h"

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

namespace {

constexpr std::string_view LastNameNeeded = "Please give your last name: it names your application file.";

// A board caller's file is named after the last name, so one that gives no name cannot go on.
bool LastNameMissing() {
    return IsBoardCaller() && MakeApplicationFileName().view() == ".APL";
}

}  // namespace

WizardStep EditGeneralPage() {
    // Page 1 has no page before it, so PgUp edits the same field again. The fields start again at
    // the last name.
    for (;;) {
        const FieldExit exit =
            EditFields(GeneralFields(), [](FieldExit way) { return way != FieldExitPageUp; });
        if (exit != FieldExitPageDown || !LastNameMissing())
            return StepAfterLeaving(exit, WizardStep::Page1, WizardStep::Page2);
        console.textAttribute = 0x0E;
        MoveCursor(13, 5);
        PutText(LastNameNeeded);
    }
}

}  // namespace quorvix
