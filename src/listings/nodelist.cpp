#include "listings/nodelist.h"

#include <algorithm>
#include <new>
#include <string>

#include "fileio/io_dialog.h"

namespace quorvix {

namespace {

constexpr std::string_view SearchLabel = "Searching for latest QUORLIST.??? file";
constexpr std::string_view OpeningLabel = "Opening FIDO node listing";
constexpr std::string_view ReadingLabel = "Reading FIDO node listing";
constexpr std::string_view NodelistPattern = "QUORLIST.*";
constexpr uint8_t AnyAttribute = 0x3F;

// An entry while its line is read: the fixed part and the texts at their full length.
struct NodeFields {
    NodeEntry entry;
    LimitedText<50> systemName;
    LimitedText<40> location;
    LimitedText<35> sysop;
    LimitedText<35> phone;
    LimitedText<5> speed;
    // The flags as they come, left uninitialised: the reader fills only what a line holds.
    char flags[255];
    uint8_t flagsLength = 0;
};

// Appends to the flags what still fits of the text.
void AppendToFlags(NodeFields& fields, std::string_view text) {
    const std::size_t room = sizeof fields.flags - fields.flagsLength;
    const std::size_t count = std::min(room, text.size());
    std::copy_n(text.data(), count, fields.flags + fields.flagsLength);
    fields.flagsLength = static_cast<uint8_t>(fields.flagsLength + count);
}

// The entry as one allocation of its fixed part and its texts' characters; null when memory cannot
// be had.
NodeEntry* NewEntry(const NodeFields& fields) {
    const std::string_view texts[NodeTextCount] = {fields.systemName, fields.location,
                                                   fields.sysop,      fields.phone,
                                                   fields.speed,      {fields.flags, fields.flagsLength}};
    std::size_t characters = 0;
    for (std::string_view text : texts) characters += text.size();
    void* memory = ::operator new(sizeof(NodeEntry) + characters, std::nothrow);
    if (memory == nullptr) return nullptr;
    auto* entry = new (memory) NodeEntry(fields.entry);
    char* to = reinterpret_cast<char*>(entry + 1);
    for (uint8_t which = 0; which < NodeTextCount; ++which) {
        entry->textLengths[which] = static_cast<uint8_t>(texts[which].size());
        to = std::copy(texts[which].begin(), texts[which].end(), to);
    }
    return entry;
}

uint16_t LowBits(NumberConversion number) {
    return static_cast<uint16_t>(number.value);
}

NumberConversion ExtensionNumber(std::string_view fileName) {
    std::size_t dot = fileName.find('.');
    std::string_view extension = dot == std::string_view::npos ? fileName : fileName.substr(dot + 1);
    return TextToNumber(extension.substr(0, 3));
}

// The first line of the file, as far as a date can reach; empty when it cannot be read. Only a hint
// for the choice of the newest list, so a failure is no error to report: the change time answers.
std::string FirstLine(const std::string& name) {
    constexpr std::size_t longest = 120;
    TextFile file;
    AssignFile(file, name);
    std::string line;
    if (OpenForReading(file) != StatusSuccess) return line;
    uint8_t character = 0;
    while (line.size() < longest && ReadChar(file, character) == StatusSuccess && character != CtrlZ &&
           character != '\n') {
        line += static_cast<char>(character);
    }
    CloseFile(file);
    return line;
}

// How new a nodelist is: its year, then its day of the year. A name whose extension is no number
// has neither, so that any list with a number is newer, as before.
struct NodelistAge {
    int year = 0;
    uint16_t day = 0;
    friend auto operator<=>(const NodelistAge&, const NodelistAge&) = default;
};

NodelistAge AgeOf(const std::string& name) {
    const NumberConversion number = ExtensionNumber(name);
    if (!number.ok) return NodelistAge{};
    int year = NodelistHeaderYear(FirstLine(name));
    if (year == 0 && ModificationYear(name, year) != StatusSuccess) year = 0;
    return NodelistAge{year, LowBits(number)};
}

void DeleteEntry(NodeEntry* entry) {
    entry->~NodeEntry();
    ::operator delete(entry);
}

// Inlined: it runs for every character of the file.
[[gnu::always_inline]] inline uint8_t ReadNodelistChar(NodelistReader& reader) {
    uint8_t character = CtrlZ;
    const uint16_t status =
        CheckedFileStep(ReadingLabel, FindMode::Normal, [&] { return ReadChar(reader.file, character); });
    // A Ctrl-Z from a failed read that the user ignored is kept as a character; one from a read that
    // succeeded is the end of the file (or a stored end mark, which ends a DOS text file as well).
    if (character == CtrlZ && status == StatusSuccess) reader.atEnd = true;
    return character;
}

void SkipRestOfLine(NodelistReader& reader) {
    while (!reader.atEnd) {
        if (ReadNodelistChar(reader) == '\n') break;
    }
    reader.atLineStart = true;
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
                entry.crashMail = true;
                break;
            case SetsModemType:
                entry.modemType = rule.modemType;
                break;
            case SetsErrorCorrection:
                entry.errorCorrection = true;
                break;
            case SetsCompression:
                entry.compression = true;
                break;
        }
        return;
    }
}

void SetAddress(NodelistReader& reader, NodeEntry& entry, uint16_t number) {
    switch (entry.kind) {
        case ZoneCoordinator:
            reader.currentZone = number;
            reader.currentNet = 0;
            entry.zone = number;
            entry.net = number;
            entry.node = 0;
            break;
        case RegionalHost:
            reader.currentNet = number;
            entry.zone = reader.currentZone;
            entry.net = number;
            entry.node = 0;
            break;
        case AreaHub:
        case OrdinaryNode:
            entry.zone = reader.currentZone;
            entry.net = reader.currentNet;
            entry.node = number;
            break;
    }
}

// Reads the fields after the first into the entry; answers whether any of them held a character.
bool ReadEntryFields(NodelistReader& reader, NodeFields& fields) {
    bool heldText = false;
    const LimitedText<50>& field = reader.fieldText;
    auto readField = [&] {
        bool endOfLine = ReadNodelistField(reader);
        heldText = heldText || !field.empty();
        return endOfLine;
    };
    readField();
    SetAddress(reader, fields.entry, LowBits(TextToNumber(field)));
    readField();
    fields.systemName = field.view();
    readField();
    fields.location = field.view();
    readField();
    fields.sysop = field.view();
    readField();
    fields.phone = field.view();
    bool endOfLine = readField();
    fields.speed = field.view();
    for (bool first = true; !endOfLine; first = false) {
        endOfLine = readField();
        ApplyFlag(field.view(), fields.entry);
        if (!first) AppendToFlags(fields, ",");
        AppendToFlags(fields, field.view());
    }
    return heldText;
}

void Append(NodeList& list, NodeEntry* entry) {
    entry->previous = list.tail;
    if (list.tail == nullptr) {
        list.head = entry;
    } else {
        list.tail->next = entry;
    }
    list.tail = entry;
}

int DigitValue(char c, bool hexadecimal) {
    if (c >= '0' && c <= '9') return c - '0';
    if (!hexadecimal) return -1;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string_view NodeEntry::text(NodeText which) const {
    const char* characters = reinterpret_cast<const char*>(this + 1);
    for (uint8_t before = 0; before < which; ++before) characters += textLengths[before];
    return {characters, textLengths[which]};
}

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
    return LowBits(ExtensionNumber(fileName));
}

LimitedText<12> NodelistFileName(uint16_t number) {
    std::string digits = std::to_string(number);
    if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
    return LimitedText<12>("QUORLIST." + digits);
}

int NodelistHeaderYear(std::string_view firstLine) {
    if (!firstLine.starts_with(";A")) return 0;
    const std::size_t dash = firstLine.find(" -- ");
    const std::size_t comma = firstLine.substr(0, dash).rfind(',');
    if (dash == std::string_view::npos || comma == std::string_view::npos) return 0;
    std::string_view year = firstLine.substr(comma + 1, dash - comma - 1);
    while (year.starts_with(' ')) year.remove_prefix(1);
    const NumberConversion number = TextToNumber(year);
    return number.ok && year.size() == 4 && number.value > 0 ? number.value : 0;
}

uint16_t FindNewestNodelist() {
    FindState search;
    std::string name;
    const uint16_t first = CheckedFileStep(
        SearchLabel, FindMode::Find, [&] { return FindFirst(NodelistPattern, AnyAttribute, search, name); });
    NodelistAge newest = first == StatusSuccess ? AgeOf(name) : NodelistAge{};
    for (;;) {
        bool searchOver = false;
        const uint16_t status = CheckedFileStep(SearchLabel, FindMode::Find, [&] {
            const uint16_t step = FindNext(search, name);
            // No more files is how every search ends, not a failure to report.
            searchOver = step == StatusNoMoreFiles;
            return searchOver ? uint16_t{StatusSuccess} : step;
        });
        // A failed step that the user ignored ends the search with what it found so far.
        if (searchOver || status != StatusSuccess) break;
        newest = std::max(newest, AgeOf(name));
    }
    return newest.day;
}

bool ReadNodelistField(NodelistReader& reader) {
    reader.fieldText.clear();
    while (!reader.atEnd) {
        uint8_t character = ReadNodelistChar(reader);
        if (reader.atEnd) break;
        if (character == ';' && reader.atLineStart) {
            SkipRestOfLine(reader);
            continue;
        }
        reader.atLineStart = false;
        switch (character) {
            case ',':
                return false;
            case '\n':
                reader.atLineStart = true;
                return true;
            case '\r':
                break;
            case '_':
                reader.fieldText.append(' ');
                break;
            default:
                reader.fieldText.append(static_cast<char>(character));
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
NodeList ReadNodelist(NodelistReader& reader) {
    NodeList list;
    while (!reader.atEnd && !AtEndOfFile(reader.file)) {
        bool endOfLine = ReadNodelistField(reader);
        NodeKind kind;
        if (!KindOfLine(reader.fieldText.view(), kind)) {
            if (!endOfLine) SkipRestOfLine(reader);
            continue;
        }
        NodeFields fields;
        fields.entry.kind = kind;
        const bool heldText = ReadEntryFields(reader, fields);
        if (reader.atEnd && !heldText) break;
        NodeEntry* entry = nullptr;
        const auto allocated = [&] {
            return (entry = NewEntry(fields)) != nullptr ? StatusSuccess : StatusNotEnoughMemory;
        };
        if (CheckedFileStep(ReadingLabel, FindMode::Normal, allocated) != StatusSuccess) break;
        Append(list, entry);
    }
    return list;
}

NodeList LoadNodelist() {
    const LimitedText<12> name = NodelistFileName(FindNewestNodelist());
    NodelistReader reader;
    AssignFile(reader.file, name.view());
    if (CheckedFileStep(OpeningLabel, FindMode::Normal, [&] { return OpenForReading(reader.file); }) != 0) {
        return NodeList{};
    }
    NodeList list = ReadNodelist(reader);
    // Nothing was written, so a failed close loses nothing: it is not reported.
    CloseFile(reader.file);
    return list;
}

void ReleaseNodelist(NodeList& list) {
    NodeEntry* entry = list.head;
    while (entry != nullptr) {
        NodeEntry* next = entry->next;
        DeleteEntry(entry);
        entry = next;
    }
    list = NodeList{};
}

}  // namespace quorvix
