#include "listings/nodelist.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string>
#include <utility>

#include "fileio/io_dialog.h"
#include "listings/node_flags.h"
#include "listings/node_memory.h"
#include "listings/text_scan.h"

namespace quorvix {

namespace {

constexpr std::string_view ReadingLabel = "Reading FIDO node listing";

// A field is read to 50 characters at most.
constexpr std::size_t FieldRoom = 50;

// An entry while its line is read: the fixed part and its texts end to end, as the entry will hold
// them. The characters are left uninitialised (a line fills only what it holds); they have room for a
// block of VectorWidth past their end, for the copies in blocks.
struct NodeFields {
    NodeEntry entry;
    std::size_t used = 0;
    char texts[TextsRoom + VectorWidth];
    // Where the user flags lie in the flags, when the reading of the line kept that: the list gathers
    // them from the entry without reading its flags again.
    bool userFlagsPlaced = false;
    uint8_t userFlagCount = 0;
    uint8_t userFlagAt[TextsRoom / 2];
    uint8_t userFlagLength[TextsRoom / 2];
};

// Stores the next text in order, cut to its maximum.
void SetText(NodeFields& fields, NodeText which, std::string_view text) {
    const std::size_t count = std::min<std::size_t>(text.size(), TextMaxima[which]);
    std::copy_n(text.data(), count, fields.texts + fields.used);
    fields.entry.textLengths[which] = static_cast<uint8_t>(count);
    fields.used += count;
}

// The flags as the entry will hold them, the last of its texts.
std::string_view FlagsOf(const NodeFields& fields) {
    const uint8_t length = fields.entry.textLengths[TextFlags];
    return {fields.texts + fields.used - length, length};
}

// Appends to the flags, the last text, what still fits of the text.
void AppendToFlags(NodeFields& fields, std::string_view text) {
    uint8_t& length = fields.entry.textLengths[TextFlags];
    const std::size_t count = std::min<std::size_t>(TextMaxima[TextFlags] - length, text.size());
    std::copy_n(text.data(), count, fields.texts + fields.used);
    length = static_cast<uint8_t>(length + count);
    fields.used += count;
}

uint16_t LowBits(NumberConversion number) {
    return static_cast<uint16_t>(number.value);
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

// True while the next characters wait in the read-ahead and no test fault is due: the reader may then
// take them without a call per character, since only a fetch can fail.
bool RunWaiting(const NodelistReader& reader) {
    return reader.file.readNext != reader.file.readEnd && !FileFaultsWaiting;
}

// Passes over the waiting characters up to and including a line feed; true when the line (or the
// text, at a stored Ctrl-Z) ended among them.
bool SkipLineInRun(NodelistReader& reader) {
    TextFile& file = reader.file;
    const auto waiting = static_cast<std::size_t>(file.readEnd - file.readNext);
    const auto* lineFeed = static_cast<const uint8_t*>(std::memchr(file.readNext, '\n', waiting));
    const uint8_t* stop = lineFeed != nullptr ? lineFeed : file.readEnd;
    const auto* mark = static_cast<const uint8_t*>(
        std::memchr(file.readNext, CtrlZ, static_cast<std::size_t>(stop - file.readNext)));
    if (mark != nullptr) {
        file.readNext = mark;
        reader.atEnd = true;
        return true;
    }
    file.readNext = lineFeed != nullptr ? lineFeed + 1 : file.readEnd;
    return lineFeed != nullptr;
}

void SkipRestOfLine(NodelistReader& reader) {
    while (!reader.atEnd) {
        if (RunWaiting(reader)) {
            if (SkipLineInRun(reader)) break;
            continue;
        }
        if (ReadNodelistChar(reader) == '\n') break;
    }
    reader.atLineStart = true;
}

enum class RunOutcome : uint8_t { FieldEnded, LineEnded, RunOut };

// Reads the field on among the waiting characters with the cursor and the text in locals, a run of
// plain characters copied at once; RunOut when they are used up before the field ends.
RunOutcome ReadFieldInRun(NodelistReader& reader) {
    TextFile& file = reader.file;
    const uint8_t* next = file.readNext;
    const uint8_t* end = file.readEnd;
    constexpr std::size_t room = decltype(reader.fieldText)::capacity;
    char text[room + VectorWidth];
    std::size_t length = reader.fieldText.size();
    if (length != 0) std::copy_n(reader.fieldText.view().data(), length, text);
    bool lineStart = reader.atLineStart;
    RunOutcome outcome = RunOutcome::RunOut;
    while (next != end) {
        if (lineStart && *next == ';') {
            file.readNext = next + 1;
            SkipRestOfLine(reader);
            next = file.readNext;
            end = file.readEnd;
            if (reader.atEnd) {
                outcome = RunOutcome::LineEnded;
                break;
            }
            continue;
        }
        using enum CharacterRole;
        const CharacterRole role = CharacterRoles[*next];
        if (role == PlainCharacter) {
            const uint8_t* plainEnd = PlainRunEnd(next + 1, end);
            const std::size_t kept = std::min(static_cast<std::size_t>(plainEnd - next), room - length);
            CopyPlain(next, kept, end, text + length);
            length += kept;
            next = plainEnd;
            lineStart = false;
            continue;
        }
        if (role == EndMark) {
            reader.atEnd = true;
            outcome = RunOutcome::LineEnded;
            break;
        }
        ++next;
        lineStart = role == LineEnd;
        if (role == FieldEnd || role == LineEnd) {
            outcome = role == LineEnd ? RunOutcome::LineEnded : RunOutcome::FieldEnded;
            break;
        }
    }
    file.readNext = next;
    reader.atLineStart = lineStart || reader.atEnd;
    reader.fieldText.assign({text, length});
    return outcome;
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

constexpr std::array<FlagEffectRule, FlagEffectCount> FlagEffectRules = FlagEffectRulesOf();

// The flag written as the rule's name, or with the small final "b" that lists write for a "B". Always
// inlined, so that the name is a constant where it is compared.
[[gnu::always_inline]] inline bool WrittenAs(std::string_view flag, std::string_view name) {
    if (flag == name) return true;
    return name.ends_with('B') && flag.size() == name.size() && flag.back() == 'b' &&
           flag.substr(0, flag.size() - 1) == name.substr(0, name.size() - 1);
}

void ApplyRule(const FlagEffectRule& rule, NodeEntry& entry) {
    switch (rule.effect) {
        case FlagEffect::CrashMail:
            entry.crashMail = true;
            break;
        case FlagEffect::ModemType:
            entry.modemType = rule.modemType;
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
}

// The first rule that the flag is written as applies. Every flag of every line is looked up here, so
// the rules are compared one after another as constants rather than in a loop over the table.
template <std::size_t... Rule>
void ApplyFirstRule(std::string_view flag, NodeEntry& entry, std::index_sequence<Rule...>) {
    static_cast<void>(
        ((WrittenAs(flag, FlagEffectRules[Rule].name) && (ApplyRule(FlagEffectRules[Rule], entry), true)) ||
         ...));
}

// Sets in the entry what the flag's text, as its line wrote it, stands for: crash mail, the modem
// type, error correction, compression.
void ApplyFlag(std::string_view flag, NodeEntry& entry) {
    ApplyFirstRule(flag, entry, std::make_index_sequence<FlagEffectCount>{});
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
    for (NodeText text : {TextSystemName, TextLocation, TextSysop, TextPhone}) {
        readField();
        SetText(fields, text, field);
    }
    bool endOfLine = readField();
    SetText(fields, TextSpeed, field);
    for (bool first = true; !endOfLine; first = false) {
        endOfLine = readField();
        ApplyFlag(field.view(), fields.entry);
        if (!first) AppendToFlags(fields, ",");
        AppendToFlags(fields, field.view());
    }
    return heldText;
}

// Adds the entry's user flags to the list's: from where the reading of its line placed them, else
// from its flags. False when the memory for them cannot be had.
bool GatherUserFlags(NodeList& list, const NodeEntry& entry, const NodeFields& fields) {
    if (entry.userFlagBits == 0) return true;
    const std::string_view flags = entry.flags();
    bool gathered = true;
    if (!fields.userFlagsPlaced) {
        ForEachFlag(flags, [&](const NodeFlag& flag) {
            if (flag.user && gathered) gathered = GatherUserFlag(list.userFlags, flag.text);
        });
        return gathered;
    }
    for (uint8_t i = 0; i < fields.userFlagCount && gathered; ++i) {
        gathered =
            GatherUserFlag(list.userFlags, flags.substr(fields.userFlagAt[i], fields.userFlagLength[i]));
    }
    return gathered;
}

void Append(NodeList& list, NodeEntry* entry) {
    entry->previous = list.tail;
    if (list.tail == nullptr) {
        list.head = entry;
    } else {
        list.tail->next = entry;
    }
    list.tail = entry;
    ++list.count;
}

// What reading a line gave.
enum class LineOutcome : uint8_t { Entry, Skipped, EndWithoutEntry, NotTaken };

// The fields of one line that lies wholly among the waiting characters, taken in order.
struct LineFields {
    const uint8_t* next;
    const uint8_t* end;
    const uint8_t* readable;  // the end of the waiting characters
    bool more = true;

    // The next field as the line holds it, cut to the characters a field keeps.
    std::string_view take() {
        const uint8_t* stop = FirstOf(next, end, readable, ',', ',');
        const std::size_t size = std::min(static_cast<std::size_t>(stop - next), FieldRoom);
        const std::string_view field(reinterpret_cast<const char*>(next), size);
        more = stop != end;
        next = more ? stop + 1 : end;
        return field;
    }
};

// Copies count characters of the field to, each "_" as a blank.
void CopyField(std::string_view field, std::size_t count, const TextFile& file, char* to) {
    CopyPlain(reinterpret_cast<const uint8_t*>(field.data()), count, file.readEnd, to);
}

// Appends the flag's field to the flags; false when it did not fit whole.
bool AppendFlagInRun(NodeFields& fields, std::string_view field, bool first, const TextFile& file) {
    uint8_t& length = fields.entry.textLengths[TextFlags];
    if (!first) {
        if (length == TextMaxima[TextFlags]) return false;
        fields.texts[fields.used++] = ',';
        ++length;
    }
    const std::size_t count = std::min<std::size_t>(TextMaxima[TextFlags] - length, field.size());
    CopyField(field, count, file, fields.texts + fields.used);
    length = static_cast<uint8_t>(length + count);
    fields.used += count;
    return count == field.size();
}

// Reads the flags' fields on to the line's end into the entry, its common flags with them as
// CommonFlagsOf gives them from the flags it keeps. A flag's field as the line holds it will do for
// both: the flags that change the entry and the common ones hold no "_".
void ReadFlagsInRun(LineFields& line, NodeFields& fields, const TextFile& file) {
    bool afterU = false;
    bool whole = true;
    NodeEntry& entry = fields.entry;
    for (bool first = true; line.more; first = false) {
        const std::string_view flag = line.take();
        ApplyFlag(flag, entry);
        const auto at = static_cast<uint8_t>(entry.textLengths[TextFlags] + (first ? 0 : 1));
        whole = AppendFlagInRun(fields, flag, first, file) && whole;
        if (flag == "U") {
            afterU = true;
            continue;
        }
        if (flag.empty() && !line.more) break;  // an empty text after the last comma is no flag
        const NodeFlag made = MakeFlag(flag, afterU);
        entry.commonFlags |= CommonFlagBit(made);
        if (!made.user) continue;
        entry.userFlagBits |= UserFlagBit(flag);
        if (whole && !flag.empty()) {
            fields.userFlagAt[fields.userFlagCount] = at;
            fields.userFlagLength[fields.userFlagCount++] = static_cast<uint8_t>(flag.size());
        }
    }
    fields.userFlagsPlaced = whole;
    // Flags cut at the most the entry keeps are taken as it keeps them.
    if (!whole) {
        entry.commonFlags = CommonFlagsOf(FlagsOf(fields));
        entry.userFlagBits = UserFlagBitsOf(FlagsOf(fields));
    }
}

// Reads a line that lies wholly among the waiting characters in one pass: its fields are found by
// their commas and each text is copied once. It gives what the field-by-field reading gives, and
// leaves to it (NotTaken, nothing read) the lines that reading treats in ways of its own: one with a
// carriage return before its end or a Ctrl-Z, and an entry's line with fewer fields than an entry
// has, whose entry goes on into the next line.
LineOutcome ReadLineInRun(NodelistReader& reader, NodeFields& fields) {
    TextFile& file = reader.file;
    const uint8_t* start = file.readNext;
    const uint8_t* end = LineStop(start, file.readEnd);
    const uint8_t* lineFeed = end;
    if (end != file.readEnd && *end == '\r' && end + 1 != file.readEnd) ++lineFeed;
    if (lineFeed == file.readEnd || *lineFeed != '\n') return LineOutcome::NotTaken;
    LineFields line{start, end, file.readEnd};
    NodeKind kind;
    if ((start != end && *start == ';') || !KindOfLine(line.take(), kind)) {
        file.readNext = lineFeed + 1;
        return LineOutcome::Skipped;
    }
    std::string_view number;
    std::string_view texts[TextFlags];
    for (std::string_view* field : {&number, &texts[0], &texts[1], &texts[2], &texts[3], &texts[4]}) {
        if (!line.more) return LineOutcome::NotTaken;
        *field = line.take();
    }
    fields.entry.kind = kind;
    char digits[FieldRoom + VectorWidth];
    CopyField(number, number.size(), file, digits);
    SetAddress(reader, fields.entry, LowBits(TextToNumber({digits, number.size()})));
    for (uint8_t which = 0; which < TextFlags; ++which) {
        const std::size_t count = std::min<std::size_t>(texts[which].size(), TextMaxima[which]);
        CopyField(texts[which], count, file, fields.texts + fields.used);
        fields.entry.textLengths[which] = static_cast<uint8_t>(count);
        fields.used += count;
    }
    ReadFlagsInRun(line, fields, file);
    file.readNext = lineFeed + 1;
    return LineOutcome::Entry;
}

// A line cut short by the end of the file still gives its entry, with the fields it has and the
// rest empty, as long as one of its fields after the first holds a character. An entry that would
// hold nothing of the file (a blank last line, a keyword alone at the very end) is dropped.
// A line whose first field is no keyword (Region, Pvt, Hold, Down ...) is passed over up to its line
// end: read field by field, its last field, empty after a trailing comma, would start an entry.
LineOutcome ReadLineByFields(NodelistReader& reader, NodeFields& fields) {
    const bool endOfLine = ReadNodelistField(reader);
    NodeKind kind;
    if (!KindOfLine(reader.fieldText.view(), kind)) {
        if (!endOfLine) SkipRestOfLine(reader);
        return LineOutcome::Skipped;
    }
    fields.entry.kind = kind;
    const bool heldText = ReadEntryFields(reader, fields);
    fields.entry.commonFlags = CommonFlagsOf(FlagsOf(fields));
    fields.entry.userFlagBits = UserFlagBitsOf(FlagsOf(fields));
    return reader.atEnd && !heldText ? LineOutcome::EndWithoutEntry : LineOutcome::Entry;
}

int DigitValue(char c, bool hexadecimal) {
    if (c >= '0' && c <= '9') return c - '0';
    if (!hexadecimal) return -1;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

char* WriteNetPrefix(char* to, uint16_t zone, uint16_t net) {
    char* end = std::to_chars(to, to + 5, zone).ptr;
    *end++ = ':';
    end = std::to_chars(end, end + 5, net).ptr;
    *end++ = '/';
    return end;
}

std::string AddressText(const NodeEntry& entry) {
    char text[LongestAddress];
    char* end = WriteNetPrefix(text, entry.zone, entry.net);
    end = std::to_chars(end, text + LongestAddress, entry.node).ptr;
    return {text, end};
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

bool ReadNodelistField(NodelistReader& reader) {
    reader.fieldText.clear();
    while (!reader.atEnd) {
        if (RunWaiting(reader)) {
            const RunOutcome outcome = ReadFieldInRun(reader);
            if (outcome != RunOutcome::RunOut) return outcome == RunOutcome::LineEnded;
            continue;
        }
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

NodeList ReadNodelist(NodelistReader& reader) {
    NodeList list;
    while (!reader.atEnd && !AtEndOfFile(reader.file)) {
        NodeFields fields;
        LineOutcome outcome =
            reader.atLineStart && RunWaiting(reader) ? ReadLineInRun(reader, fields) : LineOutcome::NotTaken;
        if (outcome == LineOutcome::NotTaken) outcome = ReadLineByFields(reader, fields);
        if (outcome == LineOutcome::Skipped) continue;
        if (outcome == LineOutcome::EndWithoutEntry) break;
        NodeEntry* entry = nullptr;
        const auto allocated = [&] {
            if (entry == nullptr) entry = NewEntry(list, fields.entry, fields.texts, fields.used);
            return entry != nullptr && GatherUserFlags(list, *entry, fields) ? StatusSuccess
                                                                             : StatusNotEnoughMemory;
        };
        if (CheckedFileStep(ReadingLabel, FindMode::Normal, allocated) != StatusSuccess) break;
        Append(list, entry);
    }
    return list;
}

}  // namespace quorvix
