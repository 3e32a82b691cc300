#include "listings/node_search.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>

#include "listings/node_flags.h"

namespace quorvix {

namespace {

char Folded(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A text to search for, folded to small letters. The scan for candidates compares whole words of
// eight characters with its first character: a letter's case bit is set on both sides, so that 'Q'
// and 'q' meet; any other character is compared as it is.
struct Needle {
    std::string folded;
    uint8_t caseBit;
    uint8_t first;
    bool addressLike;  // only digits, ':' and '/': the one kind of text an address can hold
};

Needle MakeNeedle(std::string_view text) {
    Needle needle{std::string(text.size(), ' '), 0, 0, true};
    std::transform(text.begin(), text.end(), needle.folded.begin(), Folded);
    const char first = needle.folded[0];
    needle.caseBit = first >= 'a' && first <= 'z' ? 0x20 : 0;
    needle.first = static_cast<uint8_t>(first);
    needle.addressLike = text.find_first_not_of("0123456789:/") == std::string_view::npos;
    return needle;
}

bool FoldedEqual(const char* at, const Needle& needle) {
    for (std::size_t i = 1; i < needle.folded.size(); ++i) {
        if (Folded(at[i]) != needle.folded[i]) return false;
    }
    return true;
}

// Answers whether the text holds the needle within one of its runs: the runs lie end to end, each as
// long as its length, and a match may not reach over the end of its run.
template <std::size_t Runs>
bool RunsHold(const char* text, const uint8_t (&lengths)[Runs], const Needle& needle) {
    std::size_t total = 0;
    for (uint8_t length : lengths) total += length;
    const std::size_t size = needle.folded.size();
    if (total < size) return false;
    std::size_t run = 0;
    std::size_t runEnd = lengths[0];
    auto candidate = [&](std::size_t at) {
        while (at >= runEnd) runEnd += lengths[++run];
        return at + size <= runEnd && FoldedEqual(text + at, needle);
    };
    constexpr uint64_t Ones = 0x0101010101010101u;
    constexpr uint64_t Highs = 0x8080808080808080u;
    const uint64_t caseBits = Ones * needle.caseBit;
    const uint64_t firsts = Ones * needle.first;
    const std::size_t last = total - size;
    std::size_t at = 0;
    for (; at + 8 <= last + 1; at += 8) {
        uint64_t word;
        std::memcpy(&word, text + at, 8);
        const uint64_t zeroWhereFirst = (word | caseBits) ^ firsts;
        uint64_t found = (zeroWhereFirst - Ones) & ~zeroWhereFirst & Highs;
        while (found != 0) {
            const std::size_t byte = static_cast<std::size_t>(std::countr_zero(found)) / 8;
            if (((static_cast<uint8_t>(text[at + byte]) | needle.caseBit) == needle.first) &&
                candidate(at + byte)) {
                return true;
            }
            found &= found - 1;
        }
    }
    for (; at <= last; ++at) {
        if ((static_cast<uint8_t>(text[at]) | needle.caseBit) == needle.first && candidate(at)) return true;
    }
    return false;
}

// An entry's four searched texts lie end to end from its system name on.
bool TextsHold(const NodeEntry& entry, const Needle& needle) {
    const uint8_t lengths[4] = {entry.textLengths[TextSystemName], entry.textLengths[TextLocation],
                                entry.textLengths[TextSysop], entry.textLengths[TextPhone]};
    return RunsHold(entry.systemName().data(), lengths, needle);
}

// The address of an entry written zone:net/node; the "zone:net/" part is kept while entries in a row
// share it, as a net's entries do.
struct AddressText {
    char text[18] = {};
    std::size_t prefix = 0;
    uint16_t zone = 0;
    uint16_t net = 0;
    bool valid = false;

    std::string_view of(const NodeEntry& entry) {
        if (!valid || entry.zone != zone || entry.net != net) {
            char* end = std::to_chars(text, text + 5, entry.zone).ptr;
            *end++ = ':';
            end = std::to_chars(end, end + 5, entry.net).ptr;
            *end++ = '/';
            prefix = static_cast<std::size_t>(end - text);
            zone = entry.zone;
            net = entry.net;
            valid = true;
        }
        char* end = std::to_chars(text + prefix, text + prefix + 5, entry.node).ptr;
        return {text, static_cast<std::size_t>(end - text)};
    }
};

bool AddressHolds(const NodeEntry& entry, const Needle& needle, AddressText& address) {
    const std::string_view text = address.of(entry);
    const uint8_t lengths[1] = {static_cast<uint8_t>(text.size())};
    return RunsHold(text.data(), lengths, needle);
}

// Which of the wanted flags the entry's flags carry, one bit each, in one pass over them.
uint64_t CarriedFlags(std::string_view flags, const std::vector<FilterFlag>& wanted) {
    uint64_t carried = 0;
    ForEachFlag(flags, [&](const NodeFlag& flag) {
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            const FilterFlag& want = wanted[i];
            if (flag.user != want.user) continue;
            if (want.user ? flag.text == want.name : SameFlagName(flag.name, want.name))
                carried |= uint64_t{1} << i;
        }
    });
    return carried;
}

// A filter as the entries' bits answer it: its kinds, the common flags as one mask, and any other
// flag (a user flag, one the common flags lack) by its text, read from the entries that have the bits.
struct FilterQuery {
    uint8_t kinds = 0;
    uint32_t bits = 0;
    std::vector<FilterFlag> others;

    explicit FilterQuery(const NodeFilter& filter) : kinds(filter.kinds) {
        for (const FilterFlag& flag : filter.flags) {
            const uint32_t bit = flag.user ? 0 : CommonFlagBit(flag.name);
            bits |= flag.user ? CarriesUserFlags : bit;
            if (bit == 0) others.push_back(flag);
        }
    }

    bool matches(const NodeEntry& entry) const {
        if (kinds != 0 && (kinds & KindBit(entry.kind)) == 0) return false;
        if ((entry.commonFlags & bits) != bits) return false;
        if (others.empty()) return true;
        // More than 64 other flags cannot be marked in the list, which holds fewer.
        const std::size_t count = std::min<std::size_t>(others.size(), 64);
        const uint64_t all = count == 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
        return CarriedFlags(entry.flags(), others) == all;
    }
};

std::optional<uint16_t> Number(std::string_view text) {
    uint16_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string_view Trimmed(std::string_view text) {
    while (text.starts_with(' ')) text.remove_prefix(1);
    while (text.ends_with(' ')) text.remove_suffix(1);
    return text;
}

}  // namespace

bool MatchesFilter(const NodeEntry& entry, const NodeFilter& filter) {
    return FilterQuery(filter).matches(entry);
}

std::vector<NodeEntry*> ListedEntries(const NodeList& list) {
    std::vector<NodeEntry*> entries;
    for (NodeEntry* entry = list.head; entry != nullptr; entry = entry->next) entries.push_back(entry);
    return entries;
}

void ApplyFilter(const std::vector<NodeEntry*>& listed, const NodeFilter& filter, ShownEntries& shown) {
    const NodeEntry* oldTop = shown.topEntry();
    const std::size_t oldAt =
        oldTop == nullptr ? 0 : std::find(listed.begin(), listed.end(), oldTop) - listed.begin();
    if (!filter.active()) {
        shown.entries = listed;
        shown.top = std::min(oldAt, listed.empty() ? 0 : listed.size() - 1);
        return;
    }
    const FilterQuery query(filter);
    shown.entries.clear();
    shown.top = 0;
    bool topFound = false;
    for (std::size_t at = 0; at < listed.size(); ++at) {
        if (!query.matches(*listed[at])) continue;
        if (!topFound && at >= oldAt) {
            shown.top = shown.entries.size();
            topFound = true;
        }
        shown.entries.push_back(listed[at]);
    }
    if (!topFound && !shown.entries.empty()) shown.top = shown.entries.size() - 1;
}

std::vector<FilterFlag> UserFlagsOf(const NodeList& list) {
    std::vector<FilterFlag> found;
    for (const NodeEntry* entry = list.head; entry != nullptr; entry = entry->next) {
        ForEachFlag(entry->flags(), [&](const NodeFlag& flag) {
            if (flag.user && !flag.text.empty()) found.push_back({std::string(flag.text), true});
        });
    }
    std::sort(found.begin(), found.end(),
              [](const FilterFlag& a, const FilterFlag& b) { return a.name < b.name; });
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

std::optional<std::size_t> FindText(const ShownEntries& shown, std::string_view text, int direction) {
    const std::size_t count = shown.entries.size();
    if (text.empty() || count == 0) return std::nullopt;
    const Needle needle = MakeNeedle(text);
    AddressText address;
    std::size_t at = shown.top;
    for (std::size_t step = 0; step < count; ++step) {
        at = direction > 0 ? (at + 1 == count ? 0 : at + 1) : (at == 0 ? count - 1 : at - 1);
        const NodeEntry& entry = *shown.entries[at];
        if (TextsHold(entry, needle) || (needle.addressLike && AddressHolds(entry, needle, address)))
            return at;
    }
    return std::nullopt;
}

std::optional<NodeAddress> ParseAddress(std::string_view text, uint16_t currentZone) {
    text = Trimmed(text);
    const std::size_t colon = text.find(':');
    const std::size_t slash = text.find('/');
    NodeAddress address;
    std::optional<uint16_t> zone = currentZone;
    if (colon != std::string_view::npos) {
        zone = Number(text.substr(0, colon));
        text.remove_prefix(colon + 1);
    } else if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t netEnd = text.find('/');
    const std::optional<uint16_t> net = Number(text.substr(0, netEnd));
    if (netEnd != std::string_view::npos) {
        address.node = Number(text.substr(netEnd + 1));
        if (!address.node) return std::nullopt;
    }
    if (!zone || !net) return std::nullopt;
    address.zone = *zone;
    address.net = *net;
    return address;
}

std::optional<std::size_t> FindAddress(const ShownEntries& shown, const NodeAddress& address) {
    for (std::size_t at = 0; at < shown.entries.size(); ++at) {
        const NodeEntry& entry = *shown.entries[at];
        if (entry.zone == address.zone && entry.net == address.net &&
            (!address.node || entry.node == *address.node)) {
            return at;
        }
    }
    return std::nullopt;
}

}  // namespace quorvix
