// Letters as the program compares them: keys and names in either case.
#pragma once

#include <cstdint>

namespace quorvix {

// A lower-case letter a-z as its capital; every other code as it is.
constexpr uint8_t UpperCaseLetter(uint8_t code) {
    return code >= 'a' && code <= 'z' ? static_cast<uint8_t>(code - 'a' + 'A') : code;
}

}  // namespace quorvix
