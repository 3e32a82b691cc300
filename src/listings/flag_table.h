// The table of the flags a nodelist line may carry: what each means in words, the common ones that
// the filter offers, and what the flags that describe a system's modem and mail set in its entry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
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
// In the words of the nodelist flag documents.
inline constexpr FlagMeaning FlagTable[] = {
    {.name = "CM", .meaning = "continuous mail: takes mail at any hour", .effect = FlagEffect::CrashMail},
    {"MO", "mail only: no human callers"},
    {"LO", "takes calls from listed systems only"},
    {"IBN", "binkp mail sessions over the internet", FlagValue::PortOrHost, "24554"},
    {"IFC", "EMSI mail sessions over raw TCP", FlagValue::PortOrHost, "60179"},
    {"ITN", "mail sessions over telnet", FlagValue::PortOrHost, "23"},
    {"IVM", "mail sessions over VModem", FlagValue::PortOrHost, "3141"},
    {"IFT", "mail by FTP", FlagValue::PortOrHost, "21"},
    {"INA", "internet host name", FlagValue::Text},
    {"IEM", "takes mail by e-mail", FlagValue::Text},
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
    {"IP", "internet connection", FlagValue::Text},
    {"PING", "answers PING and TRACE messages"},
    {"ENC", "takes encrypted mail", FlagValue::None, {}, true},
    {"NC", "net coordinator", FlagValue::None, {}, true},
    {"NEC", "net echomail coordinator", FlagValue::None, {}, true},
    {"REC", "region echomail coordinator", FlagValue::None, {}, true},
    {"ZEC", "zone echomail coordinator", FlagValue::None, {}, true},
};
inline constexpr std::span<const FlagMeaning> FlagMeanings = FlagTable;

// The rows of the common flags that the filter offers, at the start of the table.
inline constexpr std::size_t CommonFlagCount = 22;
static_assert(FlagTable[CommonFlagCount - 1].name == "XX", "the filter offers the rows up to XX");

// What the rows that set something in an entry set: the nodelist reader gathers them when the program
// is built (FlagEffectRulesOf) and looks up every flag of every line among them.
struct FlagEffectRule {
    std::string_view name;
    FlagEffect effect;
    uint8_t modemType;
};
inline constexpr std::size_t FlagEffectCount = [] {
    std::size_t count = 0;
    for (const FlagMeaning& row : FlagTable) count += row.effect != FlagEffect::None ? 1 : 0;
    return count;
}();
constexpr std::array<FlagEffectRule, FlagEffectCount> FlagEffectRulesOf() {
    std::array<FlagEffectRule, FlagEffectCount> rules{};
    std::size_t at = 0;
    for (const FlagMeaning& row : FlagTable) {
        if (row.effect != FlagEffect::None) rules[at++] = {row.name, row.effect, row.modemType};
    }
    return rules;
}

}  // namespace quorvix
