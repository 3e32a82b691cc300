// The one-line field editor of the application pages: edits one answer inside a highlighted field and
// tells the caller how the user left it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console/limited_text.h"

namespace quorvix {

enum FieldExit : uint8_t {
    FieldExitEnter = 0,
    FieldExitPrevious = 1,
    FieldExitNext = 2,
    FieldExitEscape = 3,
    FieldExitPageUp = 4,
    FieldExitPageDown = 5,
};

// Any LimitedText, whatever its maximum, seen through one plain type so that the editor and the page
// tables need no templates.
struct TextRef {
    void* text;
    uint8_t capacity;
    std::string_view (*read)(const void* text);
    void (*write)(void* text, std::string_view value);

    template <std::size_t Max>
    TextRef(LimitedText<Max>& limited)  // NOLINT: every answer converts freely
        : text(&limited), capacity(Max), read(&ReadText<Max>), write(&WriteText<Max>) {}

    std::string_view view() const { return read(text); }
    void assign(std::string_view value) const { write(text, value); }

   private:
    template <std::size_t Max>
    static std::string_view ReadText(const void* text) {
        return static_cast<const LimitedText<Max>*>(text)->view();
    }
    template <std::size_t Max>
    static void WriteText(void* text, std::string_view value) {
        *static_cast<LimitedText<Max>*>(text) = value;
    }
};

// Edits text in the field of maximumLength cells at (column, row) of the active window until one of
// Enter, Tab, Shift-Tab, Esc, Up, Down, PgUp or PgDn; the edits are kept whichever way the field is
// left. On return the field shows the final text in the attribute that was current on entry.
FieldExit EditField(uint8_t column, uint8_t row, uint8_t maximumLength, TextRef text, bool startEmpty);

}  // namespace quorvix
