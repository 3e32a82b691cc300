// The flags of a nodelist line in words, and an entry's line written back the way a nodelist holds it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "listings/nodelist.h"

namespace quorvix {

// What a flag's value (the text after its ':') stands for.
enum class FlagValue : uint8_t { None, PortOrHost, Text };

// What a flag sets in the entry of its line.
enum class FlagEffect : uint8_t { None, CrashMail, ModemType, ErrorCorrection, Compression };

// One flag the browser can put in words. A flag that takes a port names the one used without a value.
struct FlagMeaning {
    std::string_view name;
    std::string_view meaning;
    FlagValue value = FlagValue::None;
    std::string_view defaultPort = {};
    bool user = false;  // a user flag: it follows a lone "U"
    // Set by the flag written as its name (or with a small final "b" for a name ending in "B": lists
    // write both V32B and V32b).
    FlagEffect effect = FlagEffect::None;
    uint8_t modemType = ModemTypical;  // for FlagEffect::ModemType
};

// Every flag with a meaning of its own, the common ones of the filter first; mail hours (#nn, !nn) and
// online times (Txy) are read from their form.
extern const std::span<const FlagMeaning> FlagMeanings;
// The rows of the common flags that the filter offers, at the start of the table.
inline constexpr std::size_t CommonFlagCount = 22;

// One flag of a line: its text as the line gave it, its name (the text before a ':') and its value. A
// user flag is one after a lone "U", or one that begins with "U" itself as older lists write them
// ("UNEC", "U NC NEC"), kept whole.
struct NodeFlag {
    std::string_view text;
    std::string_view name;
    std::string_view value;
    bool user = false;
};

// The flag that a text (no lone "U") is, after a lone "U" or not.
inline NodeFlag MakeFlag(std::string_view text, bool afterU) {
    const std::size_t colon = text.find(':');
    return {text, text.substr(0, colon), colon == std::string_view::npos ? "" : text.substr(colon + 1),
            afterU || (text.size() > 1 && text[0] == 'U')};
}

// Calls visit for every flag of an entry's flags, in their order; the lone "U" is no flag of its own,
// nor is an empty text after the last comma.
template <typename Visit>
void ForEachFlag(std::string_view flags, Visit visit) {
    bool afterU = false;
    while (!flags.empty()) {
        const std::size_t comma = flags.find(',');
        const std::string_view text = flags.substr(0, comma);
        flags = comma == std::string_view::npos ? std::string_view{} : flags.substr(comma + 1);
        if (text == "U") {
            afterU = true;
            continue;
        }
        visit(MakeFlag(text, afterU));
    }
}

// Set in CommonFlagsOf when the flags hold any user flag.
inline constexpr uint32_t CarriesUserFlags = uint32_t{1} << 31;
static_assert(CommonFlagCount < 31, "a bit for each common flag and one for the user flags");
// The bit of a common flag's name (row i of FlagMeanings has bit i), letter case aside; 0 for any
// other name.
uint32_t CommonFlagBit(std::string_view name);
// The bit that one flag gives CommonFlagsOf.
inline uint32_t CommonFlagBit(const NodeFlag& flag) {
    return flag.user ? CarriesUserFlags : CommonFlagBit(flag.name);
}
// The bits of the common flags among an entry's flags, and CarriesUserFlags when it has user flags.
uint32_t CommonFlagsOf(std::string_view flags);

// Sets in the entry what the flag's text, as its line wrote it, stands for: crash mail, the modem
// type, error correction, compression.
void ApplyFlag(std::string_view flag, NodeEntry& entry);

// The flag's meaning in words, with its value; "unknown flag" for one the table does not hold.
std::string DescribeFlag(const NodeFlag& flag);
// The entry's nodelist line: the kind's word, the number and the texts as they were kept, blanks
// written as "_" the way nodelists write them, and the flags as they came.
std::string NodelistLine(const NodeEntry& entry);
// Whether two flag names are the same, letter case aside (lists write both V32B and V32b).
bool SameFlagName(std::string_view a, std::string_view b);

}  // namespace quorvix
