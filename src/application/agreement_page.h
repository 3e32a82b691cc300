// Page 3 of the application: the sysop's name and the date, and the box that confirms generation.
#pragma once

#include <array>

#include "application/application_form.h"

namespace quorvix {

// The two fields of page 3 in their editing order.
std::array<FormField, 2> AgreementFields();

// Edits page 3 on the drawn page until Esc, PgUp, or PgDn confirmed in the box; gives the step that
// follows.
WizardStep EditAgreementPage();

// Shows the confirmation box, waits for Y or N and puts back the rows it covered; true for Y.
bool ConfirmGenerate();

// Waits for Y or N in either case, judging each key value alone (so an extended key's scan code counts
// as the character of that code); true for Y. Every other key is ignored without a sound.
bool WaitForYesOrNo();

}  // namespace quorvix
