#include "listings/node_search.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "console/letters.h"
#include "listings/node_flags.h"
#include "listings/node_memory.h"

namespace quorvix {

namespace {

// The scan reads up to a block past the end of the texts it searches (see RunsHold), which the
// entries' memory keeps readable.
constexpr std::size_t BlockWidth = 16;
static_assert(BlockWidth <= SlackBytes, "an entry's block keeps room for a scan past its texts");

// How often a character turns up in the searched texts, roughly (higher is more often): the letters
// by their frequency in English, and the characters of telephone numbers and addresses.
constexpr std::array<uint8_t, 256> Commonness = [] {
    std::array<uint8_t, 256> commonness{};
    constexpr std::string_view lettersFromRarest = "zqjxkvbpygfwmucldrhsnioate";
    for (std::size_t i = 0; i < lettersFromRarest.size(); ++i) {
        const auto letter = static_cast<uint8_t>(lettersFromRarest[i]);
        commonness[letter] = commonness[letter - 'a' + 'A'] = static_cast<uint8_t>(i + 1);
    }
    for (uint8_t digit = '0'; digit <= '9'; ++digit) commonness[digit] = 24;
    commonness[' '] = 30;
    commonness['-'] = 24;
    return commonness;
}();

// A text to search for, folded to small letters. The scan for candidates looks first for two of its
// characters, the rarest ones, at their places: few places of a text pass that test, and it takes a
// block of places at a time. A letter's case bit is set on both sides of that comparison, so that
// 'Q' and 'q' meet; any other character is compared as it is.
struct Needle {
    std::string folded;
    std::size_t rarePlace[2];
    uint8_t rareCharacter[2];
    uint8_t caseBit[2];
    bool addressLike;  // only digits, ':' and '/': the one kind of text an address can hold
};

Needle MakeNeedle(std::string_view text) {
    Needle needle{std::string(text.size(), ' '), {0, 0}, {}, {}, true};
    std::transform(text.begin(), text.end(), needle.folded.begin(), LowerCase);
    auto commonness = [&](std::size_t at) { return Commonness[static_cast<uint8_t>(needle.folded[at])]; };
    auto rarest = [&](std::size_t besides) {
        std::size_t found = besides == 0 && needle.folded.size() > 1 ? 1 : 0;
        for (std::size_t at = 0; at < needle.folded.size(); ++at) {
            if (at != besides && commonness(at) < commonness(found)) found = at;
        }
        return found;
    };
    needle.rarePlace[0] = rarest(needle.folded.size());
    needle.rarePlace[1] = needle.folded.size() > 1 ? rarest(needle.rarePlace[0]) : needle.rarePlace[0];
    for (int i = 0; i < 2; ++i) {
        const char c = needle.folded[needle.rarePlace[i]];
        needle.rareCharacter[i] = static_cast<uint8_t>(c);
        needle.caseBit[i] = c >= 'a' && c <= 'z' ? 0x20 : 0;
    }
    needle.addressLike = text.find_first_not_of("0123456789:/") == std::string_view::npos;
    return needle;
}

bool FoldedEqual(const char* at, const Needle& needle) {
    for (std::size_t i = 0; i < needle.folded.size(); ++i) {
        if (LowerCase(at[i]) != needle.folded[i]) return false;
    }
    return true;
}

// Finds the places at, at + 1 ... at + 15 where the needle's two rare characters stand, bit i for
// at + i. It reads up to BlockWidth - 1 characters past the last place plus the needle's length.
#if defined(__SSE2__)
struct RareScan {
    std::size_t place[2];
    __m128i caseBit[2];
    __m128i character[2];

    explicit RareScan(const Needle& needle) {
        for (int i = 0; i < 2; ++i) {
            place[i] = needle.rarePlace[i];
            caseBit[i] = _mm_set1_epi8(static_cast<char>(needle.caseBit[i]));
            character[i] = _mm_set1_epi8(static_cast<char>(needle.rareCharacter[i]));
        }
    }

    unsigned placesAt(const char* at) const {
        __m128i hits = _mm_set1_epi8(-1);
        for (int i = 0; i < 2; ++i) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + place[i]));
            hits = _mm_and_si128(hits, _mm_cmpeq_epi8(_mm_or_si128(block, caseBit[i]), character[i]));
        }
        return static_cast<unsigned>(_mm_movemask_epi8(hits));
    }
};
#else
struct RareScan {
    const Needle& needle;

    unsigned placesAt(const char* at) const {
        auto stands = [&](std::size_t place, int i) {
            const auto c = static_cast<uint8_t>(at[place + needle.rarePlace[i]]);
            return (c | needle.caseBit[i]) == needle.rareCharacter[i];
        };
        unsigned places = 0;
        for (std::size_t place = 0; place < BlockWidth; ++place) {
            if (stands(place, 0) && stands(place, 1)) places |= 1u << place;
        }
        return places;
    }
};
#endif

// Answers whether the text holds the needle within one of its runs: the runs lie end to end, each as
// long as its length, and a match may not reach over the end of its run. The text must be readable
// for BlockWidth characters past its end (see RareScan): an entry's texts are followed by the rest
// of its block, which keeps that room at its end.
template <std::size_t Runs>
bool RunsHold(const char* text, const uint8_t (&lengths)[Runs], const Needle& needle, const RareScan& scan) {
    std::size_t total = 0;
    for (uint8_t length : lengths) total += length;
    const std::size_t size = needle.folded.size();
    if (total < size) return false;
    std::size_t run = 0;
    std::size_t runEnd = lengths[0];
    auto holdsAt = [&](std::size_t at) {
        while (at >= runEnd) runEnd += lengths[++run];
        return at + size <= runEnd && FoldedEqual(text + at, needle);
    };
    const std::size_t places = total - size + 1;
    for (std::size_t at = 0; at < places; at += BlockWidth) {
        unsigned found = scan.placesAt(text + at);
        if (places - at < BlockWidth) found &= (1u << (places - at)) - 1;
        for (; found != 0; found &= found - 1) {
            if (holdsAt(at + static_cast<std::size_t>(std::countr_zero(found)))) return true;
        }
    }
    return false;
}

// An entry's four searched texts lie end to end from its system name on.
bool TextsHold(const NodeEntry& entry, const Needle& needle, const RareScan& scan) {
    const uint8_t lengths[4] = {entry.textLengths[TextSystemName], entry.textLengths[TextLocation],
                                entry.textLengths[TextSysop], entry.textLengths[TextPhone]};
    return RunsHold(entry.systemName().data(), lengths, needle, scan);
}

// The address of an entry written zone:net/node; the "zone:net/" part is kept while entries in a row
// share it, as a net's entries do.
struct AddressCache {
    // The longest address and room for the scan's reading past it.
    char text[LongestAddress + BlockWidth] = {};
    std::size_t prefix = 0;
    uint16_t zone = 0;
    uint16_t net = 0;
    bool valid = false;

    std::string_view of(const NodeEntry& entry) {
        if (!valid || entry.zone != zone || entry.net != net) {
            prefix = static_cast<std::size_t>(WriteNetPrefix(text, entry.zone, entry.net) - text);
            zone = entry.zone;
            net = entry.net;
            valid = true;
        }
        char* end = std::to_chars(text + prefix, text + prefix + 5, entry.node).ptr;
        return {text, static_cast<std::size_t>(end - text)};
    }
};

bool AddressHolds(const NodeEntry& entry, const Needle& needle, const RareScan& scan, AddressCache& address) {
    const std::string_view text = address.of(entry);
    const uint8_t lengths[1] = {static_cast<uint8_t>(text.size())};
    return RunsHold(text.data(), lengths, needle, scan);
}

// Whether the entry's flags carry every wanted flag, in one pass over them. seen has a bit for each
// wanted flag, however many are marked; it is the caller's, so that no entry costs an allocation.
bool CarriesAll(std::string_view flags, const std::vector<FilterFlag>& wanted, std::vector<uint64_t>& seen) {
    std::fill(seen.begin(), seen.end(), 0);
    std::size_t missing = wanted.size();
    ForEachFlag(flags, [&](const NodeFlag& flag) {
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            const FilterFlag& want = wanted[i];
            if (flag.user != want.user) continue;
            if (!(want.user ? flag.text == want.name : SameFlagName(flag.name, want.name))) continue;
            uint64_t& word = seen[i / 64];
            const uint64_t bit = uint64_t{1} << (i % 64);
            if ((word & bit) == 0) --missing;
            word |= bit;
        }
    });
    return missing == 0;
}

// A filter as the entries' bits answer it: its kinds, the common flags as one mask, and any other
// flag (a user flag, one the common flags lack) by its text, read from the entries that have the bits.
// The user flags' bits answer for most entries without their flags: an entry that lacks the bit of a
// wanted user flag cannot carry it.
struct FilterQuery {
    uint8_t kinds = 0;
    uint32_t bits = 0;
    uint32_t userBits = 0;
    std::vector<FilterFlag> others;
    std::vector<uint64_t> seen;

    explicit FilterQuery(const NodeFilter& filter) : kinds(filter.kinds) {
        for (const FilterFlag& flag : filter.flags) {
            const uint32_t bit = flag.user ? 0 : CommonFlagBit(flag.name);
            bits |= flag.user ? CarriesUserFlags : bit;
            if (flag.user) userBits |= UserFlagBit(flag.name);
            if (bit == 0) others.push_back(flag);
        }
        seen.resize((others.size() + 63) / 64);
    }

    bool matches(const NodeEntry& entry) {
        if (kinds != 0 && (kinds & KindBit(entry.kind)) == 0) return false;
        if ((entry.commonFlags & bits) != bits || (entry.userFlagBits & userBits) != userBits) return false;
        return others.empty() || CarriesAll(entry.flags(), others, seen);
    }
};

std::optional<uint16_t> Number(std::string_view text) {
    const std::optional<uint32_t> value = DecimalNumber(text, UINT16_MAX);
    if (!value) return std::nullopt;
    return static_cast<uint16_t>(*value);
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
    entries.reserve(list.count);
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
    FilterQuery query(filter);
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
    found.reserve(list.userFlags.count);
    for (std::string_view text : list.userFlags.slots) {
        if (!text.empty()) found.push_back({std::string(text), true});
    }
    std::sort(found.begin(), found.end(),
              [](const FilterFlag& a, const FilterFlag& b) { return a.name < b.name; });
    return found;
}

std::optional<std::size_t> FindText(const ShownEntries& shown, std::string_view text, int direction) {
    const std::size_t count = shown.entries.size();
    if (text.empty() || count == 0) return std::nullopt;
    const Needle needle = MakeNeedle(text);
    const RareScan scan(needle);
    AddressCache address;
    std::size_t at = shown.top;
    for (std::size_t step = 0; step < count; ++step) {
        at = direction > 0 ? (at + 1 == count ? 0 : at + 1) : (at == 0 ? count - 1 : at - 1);
        const NodeEntry& entry = *shown.entries[at];
        if (TextsHold(entry, needle, scan) ||
            (needle.addressLike && AddressHolds(entry, needle, scan, address)))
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
