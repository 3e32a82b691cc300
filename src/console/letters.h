// Letters and digits as the program compares and reads them: keys and names in either case, and the
// decimal numbers of files and key sequences. ASCII only: the other characters of code page 437 have
// no case here.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quorvix {

// A lower-case letter a-z as its capital; every other code as it is.
constexpr uint8_t UpperCaseLetter(uint8_t code) {
    return code >= 'a' && code <= 'z' ? static_cast<uint8_t>(code - 'a' + 'A') : code;
}
constexpr char UpperCase(char c) {
    return static_cast<char>(UpperCaseLetter(static_cast<uint8_t>(c)));
}
// A capital A-Z as its small letter; every other character as it is.
constexpr char LowerCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (UpperCase(a[i]) != UpperCase(b[i])) return false;
    }
    return true;
}

constexpr bool IsDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

// The value of a text made of decimal digits and nothing else, when it is no larger than largest;
// none for an empty text, any other character, or a larger value (however many digits it has).
constexpr std::optional<uint32_t> DecimalNumber(std::string_view digits, uint32_t largest = UINT32_MAX) {
    if (digits.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : digits) {
        if (!IsDecimalDigit(c)) return std::nullopt;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > largest) return std::nullopt;
    }
    return static_cast<uint32_t>(value);
}

}  // namespace quorvix
