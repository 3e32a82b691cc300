// Nodelist differences: the weekly edit scripts that turn last week's nodelist into this week's, and
// the check value that a nodelist's first line carries to prove the result whole.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace quorvix {

// The 16-bit CRC (polynomial x^16 + x^12 + x^5 + 1, starting from 0, high bit first) of a nodelist's
// text from the first character of its second line up to its end or its Ctrl-Z, which is left out.
uint16_t NodelistCrc(std::string_view text);
// The check value that a nodelist's first line ends with: ": " and five decimal digits. False when
// the line carries none.
bool HeaderCrc(std::string_view firstLine, uint16_t& crc);

// Applies the difference to the list: its first line must be the list's first line, then come the
// commands "Ann" (add the nn lines that follow), "Cnn" (copy nn lines of the list) and "Dnn" (pass
// over nn lines of the list), which must use up the list exactly. The new list goes to result, and
// its CRC must be the one its first line carries. Both texts end at their end or at a Ctrl-Z. Gives
// 0, StatusDiffDoesNotFit, StatusDiffWrongCrc or StatusNotEnoughMemory (no room for a result as long
// as both texts); result is undefined unless 0.
uint16_t ApplyNodediff(std::string_view list, std::string_view diff, std::vector<uint8_t>& result);

}  // namespace quorvix
