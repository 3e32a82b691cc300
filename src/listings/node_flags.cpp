#include "listings/node_flags.h"

#include <algorithm>
#include <array>

#include "console/letters.h"

namespace quorvix {

namespace {

using enum FlagValue;

// In the words of the nodelist flag documents; the filter offers the first rows, up to ISDN.
constexpr FlagMeaning FlagTable[] = {
    {.name = "CM", .meaning = "continuous mail: takes mail at any hour", .effect = FlagEffect::CrashMail},
    {"MO", "mail only: no human callers"},
    {"LO", "takes calls from listed systems only"},
    {"IBN", "binkp mail sessions over the internet", PortOrHost, "24554"},
    {"IFC", "EMSI mail sessions over raw TCP", PortOrHost, "60179"},
    {"ITN", "mail sessions over telnet", PortOrHost, "23"},
    {"IVM", "mail sessions over VModem", PortOrHost, "3141"},
    {"IFT", "mail by FTP", PortOrHost, "21"},
    {"INA", "internet host name", Text},
    {"IEM", "takes mail by e-mail", Text},
    {"ICM", "continuous mail on its internet connections"},
    {"V34", "modem: ITU-T V.34, up to 33600 bps"},
    {.name = "V32B",
     .meaning = "modem: ITU-T V.32bis, 14400 bps",
     .effect = FlagEffect::ModemType,
     .modemType = ModemV32bis},
    {"X75", "ISDN: X.75, 64 kbit/s"},
    {"ISDN", "ISDN: another ISDN protocol"},
    {"XA", "file requests: Bark and WaZOO, with update requests"},
    {"XB", "file requests: Bark with update requests, WaZOO"},
    {"XC", "file requests: Bark, WaZOO with update requests"},
    {"XP", "file requests: Bark, with update requests"},
    {"XR", "file requests: Bark and WaZOO, no update requests"},
    {"XW", "file requests: WaZOO only"},
    {"XX", "file requests: WaZOO, with update requests"},
    {"V21", "modem: ITU-T V.21, 300 bps"},
    {"V22", "modem: ITU-T V.22, 1200 bps"},
    {"V23", "modem: ITU-T V.23, 1200/75 bps"},
    {"V29", "modem: ITU-T V.29, 9600 bps half duplex"},
    {.name = "V32",
     .meaning = "modem: ITU-T V.32, 9600 bps",
     .effect = FlagEffect::ModemType,
     .modemType = ModemV32},
    {"V32T", "modem: V.32 terbo, 19200 bps"},
    {"V33", "modem: ITU-T V.33"},
    {"V90C", "modem: ITU-T V.90, client side"},
    {"V90S", "modem: ITU-T V.90, server side"},
    {"X2C", "modem: X2, client side"},
    {"X2S", "modem: X2, server side"},
    {"VFC", "modem: V.Fast Class, 28800 bps"},
    {.name = "HST",
     .meaning = "modem: USR Courier HST",
     .effect = FlagEffect::ModemType,
     .modemType = ModemHst},
    {"H14", "modem: USR HST, 14400 bps"},
    {"H16", "modem: USR HST, 16800 bps"},
    {"H96", "modem: Hayes V9600"},
    {.name = "HAY",
     .meaning = "modem: Hayes V-series",
     .effect = FlagEffect::ModemType,
     .modemType = ModemHayes},
    {.name = "DS",
     .meaning = "modem: USR dual standard",
     .effect = FlagEffect::ModemType,
     .modemType = ModemDualStandard},
    {"MAX", "modem: Microcom AX/96xx"},
    {"PEP", "modem: Packet Ensemble Protocol"},
    {"CSP", "modem: Compucom SpeedModem"},
    {"ZYX", "modem: ZyXEL series"},
    {"Z19", "modem: ZyXEL, 19200 bps"},
    {.name = "MNP", .meaning = "error correction: Microcom MNP", .effect = FlagEffect::ErrorCorrection},
    {.name = "V42",
     .meaning = "error correction: LAP-M (V.42), falling back to MNP",
     .effect = FlagEffect::ErrorCorrection},
    {.name = "V42B", .meaning = "compression: V.42bis", .effect = FlagEffect::Compression},
    {"MN", "no compression of mail packets"},
    {"V110L", "ISDN: V.110, 19200 bps"},
    {"V110H", "ISDN: V.110, 38400 bps"},
    {"V120L", "ISDN: V.120, 56 kbit/s"},
    {"V120H", "ISDN: V.120, 64 kbit/s"},
    {"ITX", "mail by e-mail, TransX encoded"},
    {"IUC", "mail by e-mail, uuencoded"},
    {"IMI", "mail by e-mail, as MIME attachments"},
    {"ISE", "mail by e-mail, SEAT encoded"},
    {"IP", "internet connection", Text},
    {"PING", "answers PING and TRACE messages"},
    {"ENC", "takes encrypted mail", None, {}, true},
    {"NC", "net coordinator", None, {}, true},
    {"NEC", "net echomail coordinator", None, {}, true},
    {"REC", "region echomail coordinator", None, {}, true},
    {"ZEC", "zone echomail coordinator", None, {}, true},
};

// The rows whose flags set something in the entry, gathered once: every flag of every line is
// looked up among them.
constexpr std::size_t EffectRowCount = [] {
    std::size_t count = 0;
    for (const FlagMeaning& row : FlagTable) count += row.effect != FlagEffect::None ? 1 : 0;
    return count;
}();
constexpr std::array<const FlagMeaning*, EffectRowCount> EffectRows = [] {
    std::array<const FlagMeaning*, EffectRowCount> rows{};
    std::size_t at = 0;
    for (const FlagMeaning& row : FlagTable) {
        if (row.effect != FlagEffect::None) rows[at++] = &row;
    }
    return rows;
}();

// The flag written as the row's name, or with the small final "b" that lists write for a "B".
bool WrittenAs(std::string_view flag, std::string_view name) {
    if (flag == name) return true;
    return name.ends_with('B') && flag.size() == name.size() && flag.back() == 'b' &&
           flag.substr(0, flag.size() - 1) == name.substr(0, name.size() - 1);
}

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

// A name of one to four characters as one number, letter case aside, with its length; 0 for any
// other. Every load compares each flag with the common ones, so they are compared as numbers.
constexpr uint64_t NameKey(std::string_view name) {
    if (name.empty() || name.size() > 4) return 0;
    uint64_t key = name.size();
    for (char c : name) key = key << 8 | static_cast<uint8_t>(LowerCase(c));
    return key;
}

// The common flags' names by their keys, in a table with room to spare: a name is looked up from the
// slot its key hashes to, on to the first empty slot.
struct KeySlot {
    uint64_t key = 0;
    uint8_t row = 0;
};
constexpr std::size_t KeySlots = 64;
static_assert(CommonFlagCount < KeySlots / 2);

constexpr std::size_t SlotOf(uint64_t key) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> 58);
}

constexpr std::array<KeySlot, KeySlots> CommonFlagSlots = [] {
    std::array<KeySlot, KeySlots> slots{};
    for (std::size_t row = 0; row < CommonFlagCount; ++row) {
        const uint64_t key = NameKey(FlagTable[row].name);
        std::size_t slot = SlotOf(key);
        while (slots[slot].key != 0) slot = (slot + 1) % KeySlots;
        slots[slot] = {key, static_cast<uint8_t>(row)};
    }
    return slots;
}();

constexpr bool EveryCommonNameHasAKey() {
    for (std::size_t row = 0; row < CommonFlagCount; ++row) {
        if (NameKey(FlagTable[row].name) == 0) return false;
    }
    return true;
}
static_assert(EveryCommonNameHasAKey(), "every common flag's name has one to four characters");

}  // namespace

static_assert(FlagTable[CommonFlagCount - 1].name == "XX", "the filter offers the rows up to XX");

const std::span<const FlagMeaning> FlagMeanings = FlagTable;

bool SameFlagName(std::string_view a, std::string_view b) {
    return SameIgnoringCase(a, b);
}

uint32_t CommonFlagBit(std::string_view name) {
    const uint64_t key = NameKey(name);
    if (key == 0) return 0;
    for (std::size_t slot = SlotOf(key); CommonFlagSlots[slot].key != 0; slot = (slot + 1) % KeySlots) {
        if (CommonFlagSlots[slot].key == key) return uint32_t{1} << CommonFlagSlots[slot].row;
    }
    return 0;
}

uint32_t CommonFlagsOf(std::string_view flags) {
    uint32_t bits = 0;
    ForEachFlag(flags, [&](const NodeFlag& flag) {
        bits |= flag.user ? CarriesUserFlags : CommonFlagBit(flag.name);
    });
    return bits;
}

void ApplyFlag(std::string_view flag, NodeEntry& entry) {
    for (const FlagMeaning* row : EffectRows) {
        if (!WrittenAs(flag, row->name)) continue;
        switch (row->effect) {
            case FlagEffect::CrashMail:
                entry.crashMail = true;
                break;
            case FlagEffect::ModemType:
                entry.modemType = row->modemType;
                break;
            case FlagEffect::ErrorCorrection:
                entry.errorCorrection = true;
                break;
            case FlagEffect::Compression:
                entry.compression = true;
                break;
            case FlagEffect::None:
                break;
        }
        return;
    }
}

std::string DescribeFlag(const NodeFlag& flag) {
    if (flag.text.empty()) return "an empty flag field";
    std::string words;
    if (MailHour(flag.text, words) || OnlineTime(flag.text, words)) return words;
    if (flag.user) return UserFlagWords(flag);
    if (const FlagMeaning* row = Lookup(flag.name, false)) return WithValue(*row, flag.value);
    return "unknown flag";
}

std::string NodelistLine(const NodeEntry& entry) {
    static constexpr std::string_view Keywords[] = {"Zone", "Host", "Hub", ""};
    std::string line(Keywords[entry.kind]);
    const uint16_t number = entry.kind == ZoneCoordinator ? entry.zone
                            : entry.kind == RegionalHost  ? entry.net
                                                          : entry.node;
    line += ',' + std::to_string(number);
    for (NodeText text : {TextSystemName, TextLocation, TextSysop, TextPhone, TextSpeed}) {
        AppendField(line, entry.text(text));
    }
    if (!entry.flags().empty()) AppendField(line, entry.flags());
    return line;
}

}  // namespace quorvix
