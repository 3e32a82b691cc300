// The one-line field editor of the application pages: edits one answer inside a highlighted field and
// tells the caller how the user left it.
#pragma once

#include <cstdint>

#include "console/limited_text.h"

namespace quorvix {

enum FieldExit : uint8_t {
    FieldExitEnter = 0,
    FieldExitPrevious = 1,
    FieldExitNext = 2,
    FieldExitEscape = 3,
    FieldExitPageUp = 4,
    FieldExitPageDown = 5,
    FieldExitPick = 6,  // F2, only in a field that offers a list to pick its answer from
};

// Edits text in its field at (column, row) of the active window, as many cells wide as the text can
// hold characters, until one of Enter, Tab, Shift-Tab, Esc, Up, Down, PgUp or PgDn; the edits are kept
// whichever way the field is left. On return the field shows the final text in the attribute that was
// current on entry. A field that offers a pick list is left with F2 too.
FieldExit EditField(uint8_t column, uint8_t row, TextRef text, bool offersPick = false);

}  // namespace quorvix
