#include "listings/node_memory.h"

#include <cstring>
#include <new>
#include <type_traits>

namespace quorvix {

namespace {

// A block of entries: this header, then the entries, each at a multiple of alignof(NodeEntry), and
// the SlackBytes that are never handed out.
struct NodeBlockHeader {
    NodeBlock* previous;
    std::size_t used;
};
constexpr std::size_t BlockBytes = 64 * 1024;
constexpr std::size_t EntryAlignment = alignof(NodeEntry);
static_assert(sizeof(NodeBlockHeader) % EntryAlignment == 0);
static_assert(sizeof(NodeBlockHeader) + sizeof(NodeEntry) + TextsRoom + EntryAlignment + SlackBytes <=
              BlockBytes);
// Blocks are given back without calling the destructors of their entries.
static_assert(std::is_trivially_destructible_v<NodeEntry>);

NodeBlockHeader& HeaderOf(NodeBlock* block) {
    return *reinterpret_cast<NodeBlockHeader*>(block);
}

// Room for bytes in the list's newest block or a new one; null when memory for a block cannot be had.
void* EntryMemory(NodeList& list, std::size_t bytes) {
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

// The entry, its fixed part and its texts' characters, in the list's memory; null when memory cannot

}  // namespace

NodeEntry* NewEntry(NodeList& list, const NodeEntry& fixed, const char* texts, std::size_t size) {
    void* memory = EntryMemory(list, sizeof(NodeEntry) + size);
    if (memory == nullptr) return nullptr;
    auto* entry = new (memory) NodeEntry(fixed);
    std::memcpy(entry + 1, texts, size);
    return entry;
}

std::string_view NodeEntry::text(NodeText which) const {
    const char* characters = reinterpret_cast<const char*>(this + 1);
    for (uint8_t before = 0; before < which; ++before) characters += textLengths[before];
    return {characters, textLengths[which]};
}

void ReleaseNodelist(NodeList& list) {
    NodeBlock* block = list.blocks;
    while (block != nullptr) {
        NodeBlock* previous = HeaderOf(block).previous;
        ::operator delete(block);
        block = previous;
    }
    list = NodeList{};
}

}  // namespace quorvix
