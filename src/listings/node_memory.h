// The memory of a nodelist's entries: blocks of many entries each, every entry its fixed part followed
// by the characters of its texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

#include "listings/nodelist.h"
#include "listings/text_scan.h"

namespace quorvix {

// The most characters each text keeps, in the order of NodeText.
inline constexpr uint8_t TextMaxima[NodeTextCount] = {50, 40, 35, 35, 5, 255};
inline constexpr std::size_t TextsRoom = 50 + 40 + 35 + 35 + 5 + 255;

// How many characters past the end of any entry's texts a scan may read without leaving the entry's
// block: the last SlackBytes of a block are never handed out.
inline constexpr std::size_t SlackBytes = 2 * VectorWidth;

// A block of entries: this header, then the entries, each at a multiple of alignof(NodeEntry), and
// the SlackBytes that are never handed out.
struct NodeBlockHeader {
    NodeBlock* previous;
    std::size_t used;
};
inline constexpr std::size_t BlockBytes = 64 * 1024;
inline constexpr std::size_t EntryAlignment = alignof(NodeEntry);
static_assert(sizeof(NodeBlockHeader) % EntryAlignment == 0);
static_assert(sizeof(NodeBlockHeader) + sizeof(NodeEntry) + TextsRoom + EntryAlignment + SlackBytes <=
              BlockBytes);
// Blocks are given back without calling the destructors of their entries.
static_assert(std::is_trivially_destructible_v<NodeEntry>);

inline NodeBlockHeader& HeaderOf(NodeBlock* block) {
    return *reinterpret_cast<NodeBlockHeader*>(block);
}

// Room for bytes in the list's newest block or a new one; null when memory for a block cannot be had.
inline void* EntryMemory(NodeList& list, std::size_t bytes) {
    bytes = (bytes + EntryAlignment - 1) / EntryAlignment * EntryAlignment;
    if (list.blocks == nullptr || HeaderOf(list.blocks).used + bytes > BlockBytes - SlackBytes) {
        auto* block = static_cast<NodeBlock*>(::operator new(BlockBytes, std::nothrow));
        if (block == nullptr) return nullptr;
        HeaderOf(block) = {list.blocks, sizeof(NodeBlockHeader)};
        list.blocks = block;
    }
    NodeBlockHeader& header = HeaderOf(list.blocks);
    void* memory = reinterpret_cast<char*>(list.blocks) + header.used;
    header.used += bytes;
    return memory;
}

// A new entry in the list's memory: the fixed part, then size characters of texts; null when memory
// cannot be had. Inline, with the two above: the reader makes one for every line.
inline NodeEntry* NewEntry(NodeList& list, const NodeEntry& fixed, const char* texts, std::size_t size) {
    void* memory = EntryMemory(list, sizeof(NodeEntry) + size);
    if (memory == nullptr) return nullptr;
    auto* entry = new (memory) NodeEntry(fixed);
    std::memcpy(entry + 1, texts, size);
    return entry;
}

// Adds a user flag's text, lying in an entry of the list, to the list's user flags unless it is there;
// false when the memory for a larger table cannot be had (a list can carry as many distinct user flags
// as its size allows).
bool GatherUserFlag(UserFlagTexts& texts, std::string_view text);
// The same with the text's UserFlagHash, where the caller has it already.
bool GatherUserFlag(UserFlagTexts& texts, std::string_view text, uint32_t hash);

}  // namespace quorvix
