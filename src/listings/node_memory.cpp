/*
 * Finds the texts stored behind an entry, gathers a list's distinct user flags in an
 * open-addressed hash table, and frees the list's blocks. The table holds views, not copies, so it
 * lives no longer than the blocks.
 */
#include "listings/node_memory.h"

#include <algorithm>
#include <new>
#include <utility>

#include "console/memory_reserve.h"
#include "listings/node_flags.h"

namespace quorvix {

std::string_view NodeEntry::text(NodeText which) const {
    // The texts lie end to end right behind the entry, so a bare copy of a NodeEntry has none to
    // read.
    const char* characters = reinterpret_cast<const char*>(this + 1);
    for (uint8_t before = 0; before < which; ++before) characters += textLengths[before];
    return {characters, textLengths[which]};
}

namespace {

// Needs a power-of-two size and a free slot, or the mask misses slots and the search never ends.
void Place(std::vector<std::string_view>& slots, std::string_view text, uint32_t hash) {
    const std::size_t mask = slots.size() - 1;
    std::size_t slot = hash & mask;
    while (!slots[slot].empty()) slot = (slot + 1) & mask;
    slots[slot] = text;
}

}  // namespace

bool GatherUserFlag(UserFlagTexts& texts, std::string_view text) {
    return GatherUserFlag(texts, text, UserFlagHash(text));
}

bool GatherUserFlag(UserFlagTexts& texts, std::string_view text, uint32_t hash) {
    // An empty view marks a free slot, so an empty text cannot be stored.
    if (text.empty()) return true;
    if (!texts.slots.empty()) {
        const std::size_t mask = texts.slots.size() - 1;
        for (std::size_t slot = hash & mask; !texts.slots[slot].empty(); slot = (slot + 1) & mask) {
            if (texts.slots[slot] == text) return true;
        }
    }
    // Half full at most, so that a search meets a free slot soon.
    if (2 * (texts.count + 1) > texts.slots.size()) {
        // With 64 slots, the 33rd text gives 66 > 64 and the table grows to 128.
        const std::size_t size = std::max<std::size_t>(64, 2 * texts.slots.size());
        std::vector<std::string_view> grown;
        // Failing here leaves the old table whole.
        if (!RoomFor(grown, size)) return false;
        grown.resize(size);
        for (std::string_view kept : texts.slots) {
            if (!kept.empty()) Place(grown, kept, UserFlagHash(kept));
        }
        texts.slots = std::move(grown);
    }
    Place(texts.slots, text, hash);
    ++texts.count;
    return true;
}

void ReleaseNodelist(NodeList& list) {
    NodeBlock* block = list.blocks;
    while (block != nullptr) {
        // Read before the delete, since the link lies inside the block.
        NodeBlock* previous = HeaderOf(block).previous;
        ::operator delete(block);
        block = previous;
    }
    list = NodeList{};
}

}  // namespace quorvix
