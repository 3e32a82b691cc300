// Page 2 of the application: status and networking method, the answers that go with them, comments.
#pragma once

#include <cstdint>
#include <string_view>

#include "application/application_form.h"
#include "console/limited_text.h"

namespace quorvix {

// The stop of page 2 that has the cursor, 1-13: choice stops 1-3 (status) and 5-7 (method), text stops
// 4 (hub system), 8-10 (mail processor, mail door, front-end mailer) and 11-13 (comments).
using StatusStop = uint8_t;

// Edits page 2 on the drawn page until Esc, PgUp or PgDn.
void EditStatusPage(WizardState& state);

// Moves to the next stop in the direction of step (+1 or -1) that applies to the chosen codes, with
// wrap-around, and puts the cursor there.
void MoveStop(StatusStop& stop, int step);

// The text followed by spaces up to width characters; a text already that long comes back unchanged.
LimitedText<255> PadRight(std::string_view text, uint8_t width);

}  // namespace quorvix
