// The memory of a nodelist's entries: blocks of many entries each, every entry its fixed part followed
// by the characters of its texts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "listings/nodelist.h"
#include "listings/text_scan.h"

namespace quorvix {

// The most characters each text keeps, in the order of NodeText.
inline constexpr uint8_t TextMaxima[NodeTextCount] = {50, 40, 35, 35, 5, 255};
inline constexpr std::size_t TextsRoom = 50 + 40 + 35 + 35 + 5 + 255;

// How many characters past the end of any entry's texts a scan may read without leaving the entry's
// block: the last SlackBytes of a block are never handed out.
inline constexpr std::size_t SlackBytes = 2 * VectorWidth;

// A new entry in the list's memory: the fixed part, then size characters of texts; null when memory
// cannot be had.
NodeEntry* NewEntry(NodeList& list, const NodeEntry& fixed, const char* texts, std::size_t size);

}  // namespace quorvix
