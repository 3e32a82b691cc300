#include "listings/node_memory.h"

#include <new>

namespace quorvix {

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
