// The bytes a caller's BBS client sends for Enter and Backspace, made one form before the key decoder
// sees them: Enter arrives as CR, CR LF, CR NUL or LF and becomes one CR; Backspace arrives as BS or DEL
// and becomes BS. Incremental: a CR LF split between two reads is still one Enter.
#pragma once

#include <string>
#include <string_view>

namespace quorvix {

struct CallerInput {
    bool afterCr = false;  // the last byte was a CR: a LF or NUL next belongs to it
};

// Appends the normalised form of bytes to keys.
void NormaliseCallerInput(CallerInput& input, std::string_view bytes, std::string& keys);

}  // namespace quorvix
