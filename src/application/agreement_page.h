// Page 3 of the application: the sysop's name and the date, and the box that confirms generation.
#pragma once

#include "application/application_form.h"

namespace quorvix {

// Edits page 3 on the drawn page until Esc, PgUp, or PgDn confirmed in the box.
void EditAgreementPage(WizardState& state);

// Shows the confirmation box over rows 9-15, waits for Y or N and puts the rows back; true for Y.
bool ConfirmGenerate();

// Waits for Y or N in either case, judging each key value alone (so an extended key's scan code counts
// as the character of that code); true for Y. Every other key is ignored without a sound.
bool WaitForYesOrNo();

}  // namespace quorvix
