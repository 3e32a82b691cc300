// The flags of a nodelist line in words, and an entry's line written back the way a nodelist holds it.
#pragma once

#include <array>
#include <cstddef>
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

// Whether a text (no lone "U") is a user flag, after a lone "U" or not.
inline bool IsUserFlag(std::string_view text, bool afterU) {
    return afterU || (text.size() > 1 && text[0] == 'U');
}

// The flag that a text (no lone "U") is, after a lone "U" or not.
inline NodeFlag MakeFlag(std::string_view text, bool afterU) {
    const std::size_t colon = text.find(':');
    return {text, text.substr(0, colon), colon == std::string_view::npos ? "" : text.substr(colon + 1),
            IsUserFlag(text, afterU)};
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
// What a name is, letter case aside, among the rows that a reading looks up for every flag: the bit
// of a common flag (as CommonFlagBit gives it), and 1 + the number of the rule in FlagEffectRulesOf()
// of a flag that sets something in an entry (0 for none), whose spelling is still to be compared.
struct FlagNameRows {
    uint32_t commonBit = 0;
    uint8_t effectRule = 0;
};

// Four characters side by side with every capital letter small, the others as they are: the bytes
// below 0x80 from 'A' to 'Z' take the 0x20 of a small letter.
inline constexpr uint32_t SmallLetters(uint32_t characters) {
    const uint32_t low = characters & 0x7F7F7F7Fu;
    const uint32_t fromA = low + 0x3F3F3F3Fu;  // 0x80 where a byte is 'A' or more
    const uint32_t pastZ = low + 0x25252525u;  // 0x80 where it is past 'Z'
    const uint32_t capitals = fromA & ~pastZ & ~characters & 0x80808080u;
    return characters | capitals >> 2;
}

// A name of one to four characters as one number, letter case aside, with its length; 0 for any
// other. Every flag of every line is looked up by it, so it takes its characters without a loop: the
// first two and the last two (one character alone), which tell any name of up to four apart.
inline constexpr uint64_t FlagNameKey(std::string_view name) {
    const std::size_t size = name.size();
    if (size == 0 || size > 4) return 0;
    const auto byte = [&](std::size_t at) { return static_cast<uint32_t>(static_cast<uint8_t>(name[at])); };
    const uint32_t characters =
        size == 1 ? byte(0) : byte(0) | byte(1) << 8 | byte(size - 2) << 16 | byte(size - 1) << 24;
    return uint64_t{size} << 32 | SmallLetters(characters);
}
static_assert(FlagNameKey("V32b") == FlagNameKey("v32B") && FlagNameKey("V32B") != FlagNameKey("V32") &&
              FlagNameKey("X@") != FlagNameKey("X`") && FlagNameKey("\x11") != FlagNameKey("1") &&
              FlagNameKey("XA") != FlagNameKey("xa "));

// The names that the reader looks up for every flag of every line, the common flags' and those that set
// something in an entry, by their keys in a table with room to spare: a name is looked up from the
// slot its key hashes to, on to the first empty slot, which most other names meet at once.
struct FlagNameSlot {
    uint64_t key = 0;
    FlagNameRows rows;
};
inline constexpr std::size_t FlagNameSlotCount = 256;

inline constexpr std::size_t FlagNameSlotOf(uint64_t key) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> 56);
}

inline constexpr std::array<FlagNameSlot, FlagNameSlotCount> LookedUpNameSlots = [] {
    std::array<FlagNameSlot, FlagNameSlotCount> slots{};
    std::size_t rule = 0;
    for (std::size_t row = 0; row < FlagMeanings.size(); ++row) {
        const bool effect = FlagTable[row].effect != FlagEffect::None;
        if (row >= CommonFlagCount && !effect) continue;
        const uint64_t key = FlagNameKey(FlagTable[row].name);
        std::size_t slot = FlagNameSlotOf(key);
        while (slots[slot].key != 0) slot = (slot + 1) % FlagNameSlotCount;
        slots[slot].key = key;
        if (row < CommonFlagCount) slots[slot].rows.commonBit = uint32_t{1} << row;
        if (effect) slots[slot].rows.effectRule = static_cast<uint8_t>(++rule);
    }
    return slots;
}();

inline constexpr bool EveryLookedUpNameHasAKey() {
    std::size_t names = 0;
    for (std::size_t row = 0; row < FlagMeanings.size(); ++row) {
        if (row >= CommonFlagCount && FlagTable[row].effect == FlagEffect::None) continue;
        if (FlagNameKey(FlagTable[row].name) == 0) return false;
        ++names;
    }
    return names < FlagNameSlotCount / 8;
}
static_assert(EveryLookedUpNameHasAKey(),
              "every name looked up has one to four characters, and the table is an eighth full at most");

// Inline, with the table it reads: a reading looks up every flag of every line.
inline FlagNameRows LookUpFlagName(std::string_view name) {
    const uint64_t key = FlagNameKey(name);
    if (key == 0) return {};
    for (std::size_t slot = FlagNameSlotOf(key); LookedUpNameSlots[slot].key != 0;
         slot = (slot + 1) % FlagNameSlotCount) {
        if (LookedUpNameSlots[slot].key == key) return LookedUpNameSlots[slot].rows;
    }
    return {};
}

// The bit that one flag gives CommonFlagsOf.
inline uint32_t CommonFlagBit(const NodeFlag& flag) {
    return flag.user ? CarriesUserFlags : CommonFlagBit(flag.name);
}
// The bits of the common flags among an entry's flags, and CarriesUserFlags when it has user flags.
uint32_t CommonFlagsOf(std::string_view flags);

// A hash of a user flag's text, "_" taken as the blank it stands for, so that a text as a line writes
// it and as the entry keeps it hash alike.
uint32_t UserFlagHash(std::string_view text);
// The bit in NodeEntry::userFlagBits of a user flag's text by its UserFlagHash.
inline uint32_t UserFlagBitOfHash(uint32_t hash) {
    return uint32_t{1} << (hash >> 27);
}
// The bit of a user flag's text in NodeEntry::userFlagBits.
inline uint32_t UserFlagBit(std::string_view text) {
    return UserFlagBitOfHash(UserFlagHash(text));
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
