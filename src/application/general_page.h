// Page 1 of the application: the sysop's and the system's general information.
#pragma once

#include <array>

#include "application/application_form.h"

namespace quorvix {

// The 14 fields of page 1 in their editing order.
std::array<FormField, 14> GeneralFields();

// Edits page 1 on the drawn page until Esc or PgDn (for a board caller, PgDn only with a last name
// that names a file: without one the page says so and the last name is edited again); gives the step
// that follows.
WizardStep EditGeneralPage();

}  // namespace quorvix
