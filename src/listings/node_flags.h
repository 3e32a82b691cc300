// The flags of a nodelist line in words, and an entry's line written back the way a nodelist holds it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "listings/flag_table.h"
#include "listings/nodelist.h"

namespace quorvix {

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

// A hash of a user flag's text, "_" taken as the blank it stands for, so that a text as a line writes
// it and as the entry keeps it hash alike.
uint32_t UserFlagHash(std::string_view text);
// The bit of a user flag's text in NodeEntry::userFlagBits.
inline uint32_t UserFlagBit(std::string_view text) {
    return uint32_t{1} << (UserFlagHash(text) >> 27);
}
// The bits of the user flags among an entry's flags.
uint32_t UserFlagBitsOf(std::string_view flags);

// The flag's meaning in words, with its value; "unknown flag" for one the table does not hold.
std::string DescribeFlag(const NodeFlag& flag);
// The entry's nodelist line: the kind's word, the number and the texts as they were kept, blanks
// written as "_" the way nodelists write them, and the flags as they came.
std::string NodelistLine(const NodeEntry& entry);
// Whether two flag names are the same, letter case aside (lists write both V32B and V32b).
bool SameFlagName(std::string_view a, std::string_view b);

}  // namespace quorvix
