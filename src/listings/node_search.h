// Finding systems in a nodelist: the entries a filter lets through, a text searched in their fields,
// and an address to go to. The browser pages through what these give.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "listings/nodelist.h"

namespace quorvix {

// The entries the browser shows, in the order of the list, and which of them is at the top.
struct ShownEntries {
    std::vector<NodeEntry*> entries;
    std::size_t top = 0;
    NodeEntry* topEntry() const { return entries.empty() ? nullptr : entries[top]; }
};

// A flag the filter asks for, by name (a value after ':' does not count); a user flag by its whole
// text.
struct FilterFlag {
    std::string name;
    bool user = false;
    friend bool operator==(const FilterFlag&, const FilterFlag&) = default;
};

// Which entries the browser shows: those of any marked kind (no kind marked: every kind) that carry
// every marked flag.
struct NodeFilter {
    uint8_t kinds = 0;  // one bit per NodeKind, 1 << kind
    std::vector<FilterFlag> flags;
    bool active() const { return kinds != 0 || !flags.empty(); }
    friend bool operator==(const NodeFilter&, const NodeFilter&) = default;
};

constexpr uint8_t KindBit(NodeKind kind) {
    return static_cast<uint8_t>(1u << kind);
}

bool MatchesFilter(const NodeEntry& entry, const NodeFilter& filter);
// Every entry of the list, in its order, into listed; false, listed empty, when the memory for them
// cannot be had.
bool ListEntries(const NodeList& list, std::vector<NodeEntry*>& listed);
// Shows the listed entries that the filter lets through. The top becomes the first of them at or after
// the entry that was at the top, else the last of them before it. The shown entries keep room for all
// the listed ones, so that only the first filter of a list takes memory; false, shown as it was, when
// that memory cannot be had.
bool ApplyFilter(const std::vector<NodeEntry*>& listed, const NodeFilter& filter, ShownEntries& shown);
// The user flags that the list's entries carry, each once, in the order of their texts.
std::vector<FilterFlag> UserFlagsOf(const NodeList& list);

// The shown entry nearest after the top one (direction +1) or before it (-1), going round the end to
// the top entry itself, whose system name, location, sysop or telephone number, or whose address
// written zone:net/node, holds the text, letter case aside. None when no entry does or the text is
// empty.
std::optional<std::size_t> FindText(const ShownEntries& shown, std::string_view text, int direction);

struct NodeAddress {
    uint16_t zone = 0;
    uint16_t net = 0;
    std::optional<uint16_t> node;  // none for zone:net
};
// "zone:net/node", "zone:net" or "net/node" (in the current zone), blanks around it aside; none for
// any other text.
std::optional<NodeAddress> ParseAddress(std::string_view text, uint16_t currentZone);
// The first shown entry at the address; none when no entry is there.
std::optional<std::size_t> FindAddress(const ShownEntries& shown, const NodeAddress& address);

}  // namespace quorvix
