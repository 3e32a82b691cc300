#include "listings/nodelist.h"

#include <new>
#include <string>

#include "fileio/io_dialog.h"

namespace quorvix {

TextFile NodelistFile;
LimitedText<50> FieldText;

namespace {

constexpr std::string_view SearchLabel = "Searching for latest QUORLIST.??? file";
constexpr std::string_view OpeningLabel = "Opening FIDO node listing";
constexpr std::string_view ReadingLabel = "Reading FIDO node listing";
constexpr std::string_view NodelistPattern = "QUORLIST.*";
constexpr uint8_t AnyAttribute = 0x3F;
constexpr uint16_t NoMoreFiles = 18;
constexpr uint8_t CtrlZ = 26;

// State of one reading. Zone and net start at 0, so entries before the first Zone or Host line
// get zone 0 and net 0.
struct NodelistReading {
    uint16_t CurrentZone = 0;
    uint16_t CurrentNet = 0;
    // The next character is the first of a line: only there does ";" open a comment, because old
    // lists carry ";" inside their flags.
    bool atLineStart = true;
    // A successful read delivered Ctrl-Z: the text of the file is over, and nothing after it is read.
    bool atEnd = false;
};

NodelistReading reading;

// Inlined: it runs for every character of the file.
[[gnu::always_inline]] inline uint8_t ReadNodelistChar() {
    uint8_t character = CtrlZ;
    CheckedFileStep(ReadingLabel, false, [&character] { return ReadChar(NodelistFile, character); });
    // A Ctrl-Z from a failed read that the user ignored is kept as a character; one from a read that
    // succeeded is the end of the file (or a stored end mark, which ends a DOS text file as well).
    if (character == CtrlZ && IoStatus == 0) reading.atEnd = true;
    return character;
}

void SkipRestOfLine() {
    while (!reading.atEnd) {
        if (ReadNodelistChar() == '\n') break;
    }
    reading.atLineStart = true;
}

bool KindOfLine(std::string_view firstField, NodeKind& kind) {
    struct Keyword {
        std::string_view text;
        NodeKind kind;
    };
    static constexpr Keyword Keywords[] = {
        {"Zone", ZoneCoordinator}, {"Host", RegionalHost}, {"Hub", AreaHub}, {"", OrdinaryNode}};
    for (const Keyword& keyword : Keywords) {
        if (firstField == keyword.text) {
            kind = keyword.kind;
            return true;
        }
    }
    return false;
}

enum FlagEffect : uint8_t { SetsCrashMail, SetsModemType, SetsErrorCorrection, SetsCompression };

struct FlagRule {
    std::string_view text;
    FlagEffect effect;
    uint8_t modemType;
};

constexpr FlagRule FlagRules[] = {
    {"CM", SetsCrashMail, 0},
    {"DS", SetsModemType, ModemDualStandard},
    {"HST", SetsModemType, ModemHst},
    {"V32", SetsModemType, ModemV32},
    {"V32B", SetsModemType, ModemV32bis},
    {"V32b", SetsModemType, ModemV32bis},
    {"HAY", SetsModemType, ModemHayes},
    {"MNP", SetsErrorCorrection, 0},
    {"V42", SetsErrorCorrection, 0},
    {"V42B", SetsCompression, 0},
    {"V42b", SetsCompression, 0},
};

void ApplyFlag(std::string_view flag, NodeEntry& entry) {
    for (const FlagRule& rule : FlagRules) {
        if (flag != rule.text) continue;
        switch (rule.effect) {
            case SetsCrashMail:
                entry.CrashMail = true;
                break;
            case SetsModemType:
                entry.ModemType = rule.modemType;
                break;
            case SetsErrorCorrection:
                entry.ErrorCorrection = true;
                break;
            case SetsCompression:
                entry.Compression = true;
                break;
        }
        return;
    }
}

uint16_t LowBits(NumberConversion number) {
    return static_cast<uint16_t>(number.value);
}

void SetAddress(NodeEntry& entry, uint16_t number) {
    switch (entry.Kind) {
        case ZoneCoordinator:
            reading.CurrentZone = number;
            reading.CurrentNet = 0;
            entry.Zone = number;
            entry.Net = number;
            entry.Node = 0;
            break;
        case RegionalHost:
            reading.CurrentNet = number;
            entry.Zone = reading.CurrentZone;
            entry.Net = number;
            entry.Node = 0;
            break;
        case AreaHub:
        case OrdinaryNode:
            entry.Zone = reading.CurrentZone;
            entry.Net = reading.CurrentNet;
            entry.Node = number;
            break;
    }
}

// Reads the fields after the first into the entry; answers whether any of them held a character.
bool ReadEntryFields(NodeEntry& entry) {
    bool heldText = false;
    auto readField = [&heldText] {
        bool endOfLine = ReadNodelistField();
        heldText = heldText || !FieldText.empty();
        return endOfLine;
    };
    readField();
    SetAddress(entry, LowBits(TextToNumber(FieldText)));
    readField();
    entry.SystemName = FieldText.view();
    readField();
    entry.Location = FieldText.view();
    readField();
    entry.Sysop = FieldText.view();
    readField();
    entry.Phone = FieldText.view();
    bool endOfLine = readField();
    entry.Speed = FieldText.view();
    while (!endOfLine) {
        endOfLine = readField();
        ApplyFlag(FieldText.view(), entry);
    }
    return heldText;
}

void Append(NodeList& list, NodeEntry* entry) {
    entry->Previous = list.Tail;
    if (list.Tail == nullptr) {
        list.Head = entry;
    } else {
        list.Tail->Next = entry;
    }
    list.Tail = entry;
}

int DigitValue(char c, bool hexadecimal) {
    if (c >= '0' && c <= '9') return c - '0';
    if (!hexadecimal) return -1;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

NumberConversion TextToNumber(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    bool hexadecimal = i < text.size() && text[i] == '$';
    if (hexadecimal) ++i;
    if (i == text.size()) return {};
    const uint64_t limit = hexadecimal ? 0xFFFFFFFFu : 0x7FFFFFFFu;
    const uint64_t base = hexadecimal ? 16 : 10;
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        int digit = DigitValue(text[i], hexadecimal);
        if (digit < 0) return {};
        value = value * base + static_cast<uint64_t>(digit);
        if (value > limit) return {};
    }
    uint32_t bits = static_cast<uint32_t>(value);
    if (negative) bits = 0u - bits;
    return {static_cast<int32_t>(bits), true};
}

uint16_t NodelistNumber(std::string_view fileName) {
    std::size_t dot = fileName.find('.');
    std::string_view extension = dot == std::string_view::npos ? fileName : fileName.substr(dot + 1);
    return LowBits(TextToNumber(extension.substr(0, 3)));
}

LimitedText<12> NodelistFileName(uint16_t number) {
    std::string digits = std::to_string(number);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return LimitedText<12>("QUORLIST." + digits);
}

uint16_t FindNewestNodelist() {
    FindState search;
    std::string name;
    CheckedFileStep(SearchLabel, true,
                    [&] { return FindFirst(NodelistPattern, AnyAttribute, search, name); });
    uint16_t highest = IoStatus == 0 ? NodelistNumber(name) : 0;
    for (;;) {
        IoStatus = FindNext(search, name);
        if (IoStatus == 0) {
            uint16_t number = NodelistNumber(name);
            if (number > highest) highest = number;
            continue;
        }
        if (IoStatus == NoMoreFiles) break;
        CheckIo(SearchLabel, true);
        if (!RetryRequested) break;
    }
    return highest;
}

bool ReadNodelistField() {
    FieldText.clear();
    while (!reading.atEnd) {
        uint8_t character = ReadNodelistChar();
        if (reading.atEnd) break;
        if (character == ';' && reading.atLineStart) {
            SkipRestOfLine();
            continue;
        }
        reading.atLineStart = false;
        switch (character) {
            case ',':
                return false;
            case '\n':
                reading.atLineStart = true;
                return true;
            case '\r':
                break;
            case '_':
                FieldText.append(' ');
                break;
            default:
                FieldText.append(static_cast<char>(character));
                break;
        }
    }
    return true;
}

// A line cut short by the end of the file still gives its entry, with the fields it has and the
// rest empty, as long as one of its fields after the first holds a character. An entry that would
// hold nothing of the file (a blank last line, a keyword alone at the very end) is dropped.
// A line whose first field is no keyword (Region, Pvt, Hold, Down ...) is passed over up to its line
// end: read field by field, its last field, empty after a trailing comma, would start an entry.
NodeList ReadNodelist() {
    reading = NodelistReading{};
    NodeList list;
    while (!reading.atEnd && !AtEndOfFile(NodelistFile)) {
        bool endOfLine = ReadNodelistField();
        NodeKind kind;
        if (!KindOfLine(FieldText.view(), kind)) {
            if (!endOfLine) SkipRestOfLine();
            continue;
        }
        NodeEntry* entry = new (std::nothrow) NodeEntry;
        if (entry == nullptr) break;
        entry->Kind = kind;
        bool heldText = ReadEntryFields(*entry);
        if (reading.atEnd && !heldText) {
            delete entry;
            break;
        }
        Append(list, entry);
    }
    return list;
}

NodeList LoadNodelist() {
    LimitedText<12> name = NodelistFileName(FindNewestNodelist());
    AssignFile(NodelistFile, name.view());
    CheckedFileStep(OpeningLabel, false, [] { return OpenForReading(NodelistFile); });
    return ReadNodelist();
}

void ReleaseNodelist(NodeList& list) {
    NodeEntry* entry = list.Head;
    while (entry != nullptr) {
        NodeEntry* next = entry->Next;
        delete entry;
        entry = next;
    }
    list = NodeList{};
}

}  // namespace quorvix
