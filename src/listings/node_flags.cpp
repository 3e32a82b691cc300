/*
 * Puts a nodelist entry's flags into words, reduces them to bits and hashes for quick tests, and
 * writes an entry back as a nodelist line. DescribeFlag first tries the forms whose letters carry
 * their own meaning, then the rows of FlagTable, where user flags and other flags are kept apart.
 * CommonFlagsOf and UserFlagBitsOf walk a flag text through ForEachFlag and OR the bits together,
 * so a repeated flag changes nothing. No state is kept between calls.
 */
#include "listings/node_flags.h"

#include <algorithm>
#include <array>

#include "console/letters.h"

namespace quorvix {

namespace {

using enum FlagValue;

// The user mark must agree as well as the name, so a user flag never takes the meaning of another
// flag spelled alike; the first matching row wins.
const FlagMeaning* Lookup(std::string_view name, bool user) {
    for (const FlagMeaning& row : FlagTable) {
        if (row.user == user && SameFlagName(row.name, name)) return &row;
    }
    return nullptr;
}

bool IsNumber(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string WithValue(const FlagMeaning& row, std::string_view value) {
    std::string words(row.meaning);
    switch (row.value) {
        case PortOrHost:
            if (value.empty()) return words + ", port " + std::string(row.defaultPort);
            // A value of digits alone, such as 24555, reads as a port; one other character makes
            // it a host.
            return words + (IsNumber(value) ? ", port " : ", at ") + std::string(value);
        case Text:
            return value.empty() ? words : words + ": " + std::string(value);
        case None:
            return value.empty() ? words : words + " (value " + std::string(value) + ")";
    }
    return words;
}

// "#nn" and "!nn": the hour, UTC, at which the system takes mail.
bool MailHour(std::string_view text, std::string& words) {
    if (text.size() != 3 || (text[0] != '#' && text[0] != '!') || !IsNumber(text.substr(1))) return false;
    words = "mail hour: takes mail at " + std::string(text.substr(1)) + ":00 UTC";
    if (text[0] == '!') words += ", no Bell 212A calls";
    return true;
}

// "T" and two letters: online from the first letter's time to the second's, UTC; A-X are the hours
// 0-23 on the hour and a-x half past.
bool OnlineTime(std::string_view text, std::string& words) {
    // Appends one time to out: 'C' gives 02:00 and 'c' 02:30, so "TCx" reads as online from 02:00
    // to 23:30 UTC.
    auto time = [](char c, std::string& out) {
        const bool half = c >= 'a' && c <= 'x';
        if (!half && !(c >= 'A' && c <= 'X')) return false;
        const int hour = half ? c - 'a' : c - 'A';
        if (hour < 10) out += '0';
        out += std::to_string(hour);
        out += half ? ":30" : ":00";
        return true;
    };
    if (text.size() != 3 || text[0] != 'T') return false;
    words = "online from ";
    // The opening words are already written when a letter fails, so words may be used only after a
    // true result.
    if (!time(text[1], words)) return false;
    words += " to ";
    if (!time(text[2], words)) return false;
    words += " UTC";
    return true;
}

std::string UserFlagWords(const NodeFlag& flag) {
    std::string_view name = flag.name;
    // An old list's whole user flag: "UNEC", or "U NC NEC" with its blanks.
    if (name.starts_with('U')) name.remove_prefix(1);
    while (name.starts_with(' ')) name.remove_prefix(1);
    if (const FlagMeaning* row = Lookup(name, true)) return "user flag: " + std::string(row->meaning);
    return "user flag";
}

void AppendField(std::string& line, std::string_view text) {
    line += ',';
    for (char c : text) line += c == ' ' ? '_' : c;
}

}  // namespace

bool SameFlagName(std::string_view a, std::string_view b) {
    return SameIgnoringCase(a, b);
}

uint32_t CommonFlagBit(std::string_view name) {
    return LookUpFlagName(name).commonBit;
}

uint32_t CommonFlagsOf(std::string_view flags) {
    uint32_t bits = 0;
    ForEachFlag(flags, [&](const NodeFlag& flag) {
        bits |= flag.user ? CarriesUserFlags : CommonFlagBit(flag.name);
    });
    return bits;
}

uint32_t UserFlagHash(std::string_view text) {
    uint32_t hash = 2166136261u;
    for (char c : text) hash = (hash ^ static_cast<uint8_t>(c == '_' ? ' ' : c)) * 16777619u;
    // UserFlagBitOfHash takes the top five bits and the table in GatherUserFlag the low ones, so
    // these steps mix the hash towards both ends.
    hash ^= hash >> 15;
    hash *= 0x2C1B3C6Du;
    return hash ^ (hash >> 12);
}

uint32_t UserFlagBitsOf(std::string_view flags) {
    uint32_t bits = 0;
    ForEachFlag(flags, [&](const NodeFlag& flag) {
        // The whole text is hashed, value included, because filters compare a user flag by its
        // text.
        if (flag.user) bits |= UserFlagBit(flag.text);
    });
    return bits;
}

std::string DescribeFlag(const NodeFlag& flag) {
    if (flag.text.empty()) return "an empty flag field";
    std::string words;
    // These run before the user test, so "#09" after a lone "U" still reads as a mail hour.
    if (MailHour(flag.text, words) || OnlineTime(flag.text, words)) return words;
    if (flag.user) return UserFlagWords(flag);
    if (const FlagMeaning* row = Lookup(flag.name, false)) return WithValue(*row, flag.value);
    return "unknown flag";
}

std::string NodelistLine(const NodeEntry& entry) {
    // Indexed by entry.kind, so the order must follow the enum's values; the empty word lets a
    // line begin with its comma.
    static constexpr std::string_view Keywords[] = {"Zone", "Host", "Hub", ""};
    std::string line(Keywords[entry.kind]);
    const uint16_t number = entry.kind == ZoneCoordinator ? entry.zone
                            : entry.kind == RegionalHost  ? entry.net
                                                          : entry.node;
    line += ',' + std::to_string(number);
    for (NodeText text : {TextSystemName, TextLocation, TextSysop, TextPhone, TextSpeed}) {
        AppendField(line, entry.text(text));
    }
    // An entry without flags gets no trailing comma.
    if (!entry.flags().empty()) AppendField(line, entry.flags());
    return line;
}

}  // namespace quorvix
