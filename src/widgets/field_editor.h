// The one-line field editor of the application pages: edits one answer inside a highlighted field and
// tells the caller how the user left it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "console/limited_text.h"

namespace quorvix {

enum FieldExit : uint8_t {
    FieldExitEnter = 0,
    FieldExitPrevious = 1,
    FieldExitNext = 2,
    FieldExitEscape = 3,
    FieldExitPageUp = 4,
    FieldExitPageDown = 5,
    FieldExitClick = 6,  // a click on another of the page's places (ClickedPlace tells which)
    FieldExitPick = 7,   // F2, only in a field that offers a list to pick its answer from
};

// Cells on one row that a click can choose: a field, an option; in the active window's coordinates.
struct ClickPlace {
    uint8_t column;
    uint8_t row;
    uint8_t width;
};

// The place the last click fell on, if any.
std::optional<std::size_t> ClickedPlace(std::span<const ClickPlace> places);

// Edits text in its field at (column, row) of the active window, as many cells wide as the text can
// hold characters, until one of Enter, Tab, Shift-Tab, Esc, Up, Down, PgUp or PgDn, or a click on one
// of places outside the field; the edits are kept whichever way the field is left. A click inside the
// field moves the edit position there, and so does the click that brought the user to the field; a paste is
// typed into the field, its control characters left out. On return the field shows the final text in the
// attribute that was current on entry, and the cursor has its normal shape. A field that offers a pick list
// is left with F2 too.
FieldExit EditField(uint8_t column, uint8_t row, TextRef text, std::span<const ClickPlace> places = {},
                    bool offersPick = false);

}  // namespace quorvix
