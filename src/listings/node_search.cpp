#include "listings/node_search.h"

#include <algorithm>
#include <charconv>

#include "listings/node_flags.h"

namespace quorvix {

namespace {

char Folded(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool CarriesFlag(std::string_view flags, const FilterFlag& wanted) {
    bool carried = false;
    ForEachFlag(flags, [&](const NodeFlag& flag) {
        if (carried || flag.user != wanted.user) return;
        carried = wanted.user ? flag.text == wanted.name : SameFlagName(flag.name, wanted.name);
    });
    return carried;
}

// A text to search for, folded to small letters, with both forms of its first character so that the
// scan for candidates compares each character of a field twice at most.
struct Needle {
    std::string folded;
    char first;
    char firstUpper;
    bool addressLike;  // only digits, ':' and '/': the one kind of text an address can hold
};

Needle MakeNeedle(std::string_view text) {
    Needle needle{std::string(text.size(), ' '), 0, 0, true};
    std::transform(text.begin(), text.end(), needle.folded.begin(), Folded);
    needle.first = needle.folded[0];
    needle.firstUpper = Upper(needle.first);
    needle.addressLike = text.find_first_not_of("0123456789:/") == std::string_view::npos;
    return needle;
}

bool Holds(std::string_view field, const Needle& needle) {
    const std::size_t length = needle.folded.size();
    if (field.size() < length) return false;
    const std::size_t last = field.size() - length;
    for (std::size_t at = 0; at <= last; ++at) {
        const char c = field[at];
        if (c != needle.first && c != needle.firstUpper) continue;
        std::size_t i = 1;
        while (i < length && Folded(field[at + i]) == needle.folded[i]) ++i;
        if (i == length) return true;
    }
    return false;
}

bool AddressHolds(const NodeEntry& entry, const Needle& needle) {
    char text[18];
    char* end = std::to_chars(text, text + 5, entry.zone).ptr;
    *end++ = ':';
    end = std::to_chars(end, end + 5, entry.net).ptr;
    *end++ = '/';
    end = std::to_chars(end, end + 5, entry.node).ptr;
    return Holds(std::string_view(text, static_cast<std::size_t>(end - text)), needle);
}

bool EntryHolds(const NodeEntry& entry, const Needle& needle) {
    return Holds(entry.systemName(), needle) || Holds(entry.location(), needle) ||
           Holds(entry.sysop(), needle) || Holds(entry.phone(), needle) ||
           (needle.addressLike && AddressHolds(entry, needle));
}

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
    if (filter.kinds != 0 && (filter.kinds & KindBit(entry.kind)) == 0) return false;
    for (const FilterFlag& flag : filter.flags) {
        if (!CarriesFlag(entry.flags(), flag)) return false;
    }
    return true;
}

void ApplyFilter(const NodeList& list, const NodeFilter& filter, ShownEntries& shown) {
    const NodeEntry* oldTop = shown.topEntry();
    shown.entries.clear();
    shown.top = 0;
    bool topFound = false;
    bool passedOldTop = false;
    for (NodeEntry* entry = list.head; entry != nullptr; entry = entry->next) {
        passedOldTop = passedOldTop || entry == oldTop;
        if (!MatchesFilter(*entry, filter)) continue;
        if (!topFound && passedOldTop) {
            shown.top = shown.entries.size();
            topFound = true;
        }
        shown.entries.push_back(entry);
    }
    if (!topFound && !shown.entries.empty() && oldTop != nullptr) shown.top = shown.entries.size() - 1;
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
    std::size_t at = shown.top;
    for (std::size_t step = 0; step < count; ++step) {
        at = direction > 0 ? (at + 1 == count ? 0 : at + 1) : (at == 0 ? count - 1 : at - 1);
        if (EntryHolds(*shown.entries[at], needle)) return at;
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
