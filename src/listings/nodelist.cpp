#include "listings/nodelist.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "console/memory_reserve.h"
#include "fileio/host_files.h"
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
    uint32_t userFlagHash[TextsRoom / 2];  // UserFlagHash of each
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

// Whether the text is over, as AtEndOfFile tells it: asked before every line, so a waiting character
// answers without the call.
bool TextEnded(TextFile& file) {
    if (file.readNext != file.readEnd && file.mode == FileMode::Input) return *file.readNext == CtrlZ;
    return AtEndOfFile(file);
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

// The flag written as the rule's name, or with the small final "b" that lists write for a "B".
bool WrittenAs(std::string_view flag, std::string_view name) {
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

// Sets in the entry what the flag's text, as its line wrote it, stands for, where the rows' rule of
// its name is one: crash mail, the modem type, error correction, compression. Rules' names differ
// in more than letter case, so the one the name finds is the only one the text can be written as.
void ApplyFlag(std::string_view flag, FlagNameRows rows, NodeEntry& entry) {
    if (rows.effectRule == 0) return;
    const FlagEffectRule& rule = FlagEffectRules[rows.effectRule - 1];
    if (WrittenAs(flag, rule.name)) ApplyRule(rule, entry);
}

void ApplyFlag(std::string_view flag, NodeEntry& entry) {
    ApplyFlag(flag, LookUpFlagName(flag), entry);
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
            GatherUserFlag(list.userFlags, flags.substr(fields.userFlagAt[i], fields.userFlagLength[i]),
                           fields.userFlagHash[i]);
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

// Reads the flags as ReadFlagsInRun does where the entry keeps them as the line holds them: no more
// characters than the flags keep, and no field longer than a field is read. Their text is then the
// rest of the line, copied at once, and each flag's name is looked up once, for what it sets and for
// its common bit. False for the others, the entry then as before but for what its flags set, which
// a reading of them all from the first sets alike.
bool ReadWholeFlagsInRun(LineFields& line, NodeFields& fields, const TextFile& file) {
    const uint8_t* const start = line.next;
    const auto size = static_cast<std::size_t>(line.end - start);
    if (size > TextMaxima[TextFlags]) return false;
    NodeEntry& entry = fields.entry;
    bool afterU = false;
    uint32_t commonFlags = 0;
    uint32_t userFlagBits = 0;
    uint8_t users = 0;
    for (const uint8_t* at = start; line.more;) {
        const uint8_t* stop = FirstOf(at, line.end, line.readable, ',', ':');
        const uint8_t* colon = nullptr;
        if (stop != line.end && *stop == ':') {
            colon = stop;
            stop = FirstOf(stop + 1, line.end, line.readable, ',', ',');
        }
        const auto length = static_cast<std::size_t>(stop - at);
        if (length > FieldRoom) return false;
        const std::string_view flag(reinterpret_cast<const char*>(at), length);
        const bool last = stop == line.end;
        if (flag == "U") {
            afterU = true;
        } else if (!flag.empty() || !last) {  // an empty text after the last comma is no flag
            const std::string_view name =
                colon == nullptr ? flag : flag.substr(0, static_cast<std::size_t>(colon - at));
            const FlagNameRows rows = LookUpFlagName(name);
            // A rule's name holds no ':'.
            if (colon == nullptr && rows.effectRule != 0) ApplyFlag(flag, rows, entry);
            if (IsUserFlag(flag, afterU)) {
                commonFlags |= CarriesUserFlags;
                const uint32_t hash = UserFlagHash(flag);
                userFlagBits |= UserFlagBitOfHash(hash);
                if (!flag.empty()) {
                    fields.userFlagAt[users] = static_cast<uint8_t>(at - start);
                    fields.userFlagLength[users] = static_cast<uint8_t>(length);
                    fields.userFlagHash[users++] = hash;
                }
            } else {
                commonFlags |= rows.commonBit;
            }
        }
        if (last) break;
        at = stop + 1;
    }
    CopyPlain(start, size, file.readEnd, fields.texts + fields.used);
    entry.textLengths[TextFlags] = static_cast<uint8_t>(size);
    fields.used += size;
    entry.commonFlags |= commonFlags;
    entry.userFlagBits |= userFlagBits;
    fields.userFlagCount = users;
    fields.userFlagsPlaced = true;
    line.next = line.end;
    line.more = false;
    return true;
}

// Reads the flags' fields on to the line's end into the entry, its common flags with them as
// CommonFlagsOf gives them from the flags it keeps. A flag's field as the line holds it will do for
// both: the flags that change the entry and the common ones hold no "_".
void ReadFlagsInRun(LineFields& line, NodeFields& fields, const TextFile& file) {
    if (ReadWholeFlagsInRun(line, fields, file)) return;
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
        const uint32_t hash = UserFlagHash(flag);
        entry.userFlagBits |= UserFlagBitOfHash(hash);
        if (whole && !flag.empty()) {
            fields.userFlagAt[fields.userFlagCount] = at;
            fields.userFlagHash[fields.userFlagCount] = hash;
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

// The number of a field as the line holds it, as TextToNumber gives it for the field's text: at once
// for the digits alone that a number field nearly always is.
NumberConversion FieldNumber(std::string_view field, const TextFile& file) {
    constexpr std::size_t mostDigits = 9;  // within 31 bits
    if (!field.empty() && field.size() <= mostDigits) {
        uint32_t value = 0;
        bool digits = true;
        for (const char c : field) {
            digits = digits && c >= '0' && c <= '9';
            value = value * 10 + static_cast<uint32_t>(c - '0');
        }
        if (digits) return {static_cast<int32_t>(value), true};
    }
    char text[FieldRoom + VectorWidth];
    CopyField(field, field.size(), file, text);
    return TextToNumber({text, field.size()});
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
    SetAddress(reader, fields.entry, LowBits(FieldNumber(number, file)));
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

// Reads lines into the list up to the end of the reader's text. Where memory for an entry cannot be
// had, the dialog says so and the user chooses; or, with failedLine (a helper thread, which may show
// nothing), the reading stops and failedLine takes the start of the line. False when it stopped
// before the end.
bool ReadLines(NodelistReader& reader, NodeList& list, const uint8_t** failedLine) {
    while (!reader.atEnd && !TextEnded(reader.file)) {
        const uint8_t* lineStart = reader.file.readNext;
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
        if (failedLine != nullptr) {
            if (allocated() != StatusSuccess) {
                *failedLine = lineStart;
                return false;
            }
        } else if (CheckedFileStep(ReadingLabel, FindMode::Normal, allocated) != StatusSuccess) {
            return false;
        }
        Append(list, entry);
    }
    return true;
}

// A file shorter than this is read on this thread alone: helpers would gain less than they cost.
constexpr std::size_t ShortestForPieces = 1024 * 1024;
constexpr std::size_t SmallestPiece = 256 * 1024;
constexpr std::size_t LargestPiece = 1024 * 1024;
constexpr std::size_t LongestUncut = 1024 * 1024;
// The most that one fetch of the text gives, as the files are read.
constexpr std::size_t LongestFetch = 64 * 1024;

struct PiecePlan {
    std::size_t pieceBytes = 0;
    unsigned helpers = 0;  // none: the text is read here alone
};

PiecePlan PlanPieces(const NodelistReader& reader) {
    // A test fault must meet the reads in the order of the text, and only a reading that begins at the
    // start of the text knows the state of its lines.
    if (FileFaultsWaiting || reader.atEnd || !reader.atLineStart || reader.file.mode != FileMode::Input)
        return {};
    unsigned helpers = reader.helpers;
    if (helpers == 0) {
        // Each helper's stack and memory arena would take address space the entries need.
        if (host::AddressSpaceLimited()) return {};
        const unsigned cores = std::thread::hardware_concurrency();
        helpers = std::min(cores > 1 ? cores - 1 : 0, MostReadingHelpers);
    }
    if (helpers == 0) return {};
    if (reader.pieceBytes != 0) return {reader.pieceBytes, helpers};
    const uint64_t size = FileSize(reader.file);
    if (size < ShortestForPieces) return {};
    // Several pieces for each helper, so that they finish close together.
    return {
        std::clamp<std::size_t>(static_cast<std::size_t>(size / (4 * helpers)), SmallestPiece, LargestPiece),
        helpers};
}

// The end of the line that ends at lineFeed, which starts no comment: where a piece may begin when
// the line has the seven fields of an entry. Whatever the lines before it left unread, such a line
// ends it (an entry's fields before its flags run on into the next line only where a line has fewer),
// so the reading is at the start of an entry after it.
bool EndsAPiece(const uint8_t* lineStart, const uint8_t* lineFeed) {
    if (lineStart != lineFeed && *lineStart == ';') return false;
    constexpr std::ptrdiff_t fieldsAfterTheFirst = 6;
    return std::count(lineStart, lineFeed, ',') >= fieldsAfterTheFirst;
}

// Where a piece of at least `least` bytes may end in the text (just after a line feed), or 0. The
// text begins at the start of a line.
std::size_t PieceEnd(const std::vector<uint8_t>& text, std::size_t least) {
    const uint8_t* const begin = text.data();
    const uint8_t* const end = begin + text.size();
    const uint8_t* lineStart = begin + least - 1;
    while (lineStart != begin && lineStart[-1] != '\n') --lineStart;
    for (const uint8_t* from = begin + least - 1; from != end;) {
        const auto* lineFeed =
            static_cast<const uint8_t*>(std::memchr(from, '\n', static_cast<std::size_t>(end - from)));
        if (lineFeed == nullptr) break;
        if (EndsAPiece(lineStart, lineFeed)) return static_cast<std::size_t>(lineFeed + 1 - begin);
        lineStart = from = lineFeed + 1;
    }
    return 0;
}

// Where the lines read so far left zone and net.
struct Position {
    uint16_t zone = 0;
    uint16_t net = 0;
};

// A piece of the text and the list that a helper read from it.
struct Piece {
    std::vector<uint8_t> text;
    NodeList list;
    // The oldest of the list's blocks when it is one with room that an earlier piece left: entries of
    // that piece lie in it too.
    NodeBlock* carvedOn = nullptr;
    // Where memory for an entry could not be had; null when the piece was read to its end.
    const uint8_t* failedLine = nullptr;
    // Where the reading of the piece left zone and net, had it begun the text; then, once its entries
    // are placed, where the piece leaves them (at its failed line, if any).
    Position position;
    bool read = false;    // guarded by the queue's mutex
    bool placed = false;  // guarded by the queue's mutex
};

// Reads the piece's text from start as though it were the text of a file of its own.
void ReadPieceText(NodelistReader& reader, const Piece& piece, const uint8_t* start) {
    TextFile& file = reader.file;
    file.mode = FileMode::Input;
    file.readNext = start;
    file.readEnd = piece.text.data() + piece.text.size();
    file.hostEnd = true;
}

void EndPieceText(NodelistReader& reader) {
    reader.file.mode = FileMode::Closed;
    reader.file.readNext = reader.file.readEnd = nullptr;
}

// Gives the piece's entries up to its first Zone line the zone of the lines before, and those up to
// its first Zone or Host line their net; answers where the piece leaves them.
Position PlaceEntries(Piece& piece, Position before, Position read) {
    NodeEntry* entry = piece.list.head;
    bool netSet = false;
    for (; entry != nullptr && entry->kind != ZoneCoordinator; entry = entry->next) {
        entry->zone = before.zone;
        if (entry->kind == RegionalHost) {
            netSet = true;
        } else if (!netSet) {
            entry->net = before.net;
        }
    }
    if (entry != nullptr) return read;
    return {before.zone, netSet ? read.net : before.net};
}

// The pieces waiting for a helper, and those not yet placed in the order of the text; `position` is
// where the pieces placed left zone and net.
struct PieceQueue {
    std::mutex mutex;
    // A piece given wakes one helper; a piece read or placed, the thread that joins the pieces.
    std::condition_variable given;
    std::condition_variable changed;
    // Their room is taken before the first piece is given (see Prepare), so that they never grow.
    std::vector<Piece*> waiting;
    std::vector<Piece*> unplaced;
    Position position;
    // A thread places pieces; or a piece that met no memory waits for the rest of it to be read.
    bool placing = false;
    bool stalled = false;
    unsigned reading = 0;  // pieces taken from those waiting and not yet read
    // The blocks that pieces read to their end left with room: the next pieces carve on in them, so
    // that the pieces leave no more room unused than one reading would.
    std::vector<NodeBlock*> roomy;
};

// A block with room left from an earlier piece, or none.
NodeBlock* RoomyBlock(PieceQueue& queue) {
    const std::lock_guard lock(queue.mutex);
    if (queue.roomy.empty()) return nullptr;
    NodeBlock* block = queue.roomy.back();
    queue.roomy.pop_back();
    return block;
}

// Hands the newest block of the list to the queue, for the next piece to carve on in.
void LeaveRoomyBlock(NodeList& list, PieceQueue& queue) {
    NodeBlock* block = list.blocks;
    if (block == nullptr) return;
    const std::lock_guard lock(queue.mutex);
    // Kept by the piece where the room taken for them is used up.
    if (queue.roomy.size() == queue.roomy.capacity()) return;
    list.blocks = HeaderOf(block).previous;
    HeaderOf(block).previous = nullptr;
    queue.roomy.push_back(block);
}

// Gives the blocks left with room to the list.
void TakeRoomyBlocks(NodeList& list, PieceQueue& queue) {
    const std::lock_guard lock(queue.mutex);
    for (NodeBlock* block : queue.roomy) {
        HeaderOf(block).previous = list.blocks;
        list.blocks = block;
    }
    queue.roomy.clear();
}

// Places the oldest pieces for as long as they are read, the lock held but while entries are placed:
// whichever thread finds the next one read places it, and no helper waits for the pieces before its
// own. A piece that met no memory is placed up to there, and the rest of it is read when it is joined.
void PlaceReadPieces(PieceQueue& queue, std::unique_lock<std::mutex>& lock) {
    while (!queue.placing && !queue.stalled && !queue.unplaced.empty() && queue.unplaced.front()->read) {
        Piece& piece = *queue.unplaced.front();
        queue.placing = true;
        const Position before = queue.position;
        lock.unlock();
        const Position after = PlaceEntries(piece, before, piece.position);
        lock.lock();
        queue.placing = false;
        queue.unplaced.erase(queue.unplaced.begin());
        piece.position = after;
        piece.placed = true;
        if (piece.failedLine == nullptr) {
            queue.position = after;
        } else {
            queue.stalled = true;
        }
        queue.changed.notify_all();
    }
}

// Reads the piece as if it began the text: it ends after a line that ends any entry, so its reading
// never needs a fetch (nor a dialog). Its entries are placed once the pieces before it are.
void ReadPiece(Piece& piece, PieceQueue& queue) {
    NodelistReader reader;
    ReadPieceText(reader, piece, piece.text.data());
    piece.carvedOn = piece.list.blocks = RoomyBlock(queue);
    ReadLines(reader, piece.list, &piece.failedLine);
    if (piece.failedLine == nullptr) LeaveRoomyBlock(piece.list, queue);
    if (piece.list.blocks == nullptr) piece.carvedOn = nullptr;
    EndPieceText(reader);
    std::unique_lock lock(queue.mutex);
    piece.position = {reader.currentZone, reader.currentNet};
    piece.read = true;
    PlaceReadPieces(queue, lock);
}

// Reads the oldest piece that waits for a helper, the lock held before and after but not meanwhile.
void ReadWaitingPiece(PieceQueue& queue, std::unique_lock<std::mutex>& lock) {
    Piece* piece = queue.waiting.front();
    queue.waiting.erase(queue.waiting.begin());
    ++queue.reading;
    lock.unlock();
    ReadPiece(*piece, queue);
    lock.lock();
    --queue.reading;
    queue.changed.notify_all();
}

void Help(const std::shared_ptr<PieceQueue> shared) {
    PieceQueue& queue = *shared;
    std::unique_lock lock(queue.mutex);
    for (;;) {
        queue.given.wait(lock, [&] { return !queue.waiting.empty(); });
        ReadWaitingPiece(queue, lock);
    }
}

// The helper threads, started as readings want them and kept for the next ones, all waiting on one
// queue: to start and end them took a reading of a few megabytes longer than the rest of it. One
// reading at a time has them; another one meanwhile is read on its own thread.
struct HelperPool {
    std::mutex mutex;
    bool taken = false;  // guarded by the mutex
    // Shared with the threads, which wait on it as long as the program runs.
    std::shared_ptr<PieceQueue> queue;
    unsigned threads = 0;
};

HelperPool& Pool() {
    static HelperPool pool;
    return pool;
}

// The helpers of one reading and the pieces given to them, in the order of the text. Its containers
// take their room before the first piece (see Prepare), so that they never grow while the pieces are
// read.
struct Helpers {
    HelperPool* pool = nullptr;  // while this reading has it
    PieceQueue* queue = nullptr;
    std::vector<std::unique_ptr<Piece>> pieces;
    unsigned wanted = 0;
    // The texts of joined pieces, kept for the next ones: memory that is written already costs less
    // to fill than memory new from the system.
    std::vector<std::vector<uint8_t>> spareTexts;

    // Without a helper thread the piece is read here, and joined before the next one is given.
    void give(std::unique_ptr<Piece> piece) {
        if (pool->threads < wanted) start();
        Piece* read = piece.get();
        pieces.push_back(std::move(piece));
        {
            const std::lock_guard lock(queue->mutex);
            queue->unplaced.push_back(read);
            if (pool->threads != 0) queue->waiting.push_back(read);
        }
        if (pool->threads == 0) {
            ReadPiece(*read, *queue);
            return;
        }
        queue->given.notify_one();
    }

    std::size_t mostWaiting() const { return 2 * std::size_t{std::min(pool->threads, wanted)}; }

    // Whether the oldest piece is placed: joined at once, its text serves the next piece.
    bool frontPlaced() {
        const std::lock_guard lock(queue->mutex);
        return !pieces.empty() && pieces.front()->placed;
    }

    // The oldest piece once it is placed. Until then, once the whole text is given, this thread
    // reads the pieces that wait for a helper, the oldest first, rather than wait itself.
    std::unique_ptr<Piece> next(bool textGiven) {
        std::unique_lock lock(queue->mutex);
        while (textGiven && !pieces.front()->placed && !queue->waiting.empty())
            ReadWaitingPiece(*queue, lock);
        queue->changed.wait(lock, [&] { return pieces.front()->placed; });
        std::unique_ptr<Piece> piece = std::move(pieces.front());
        pieces.erase(pieces.begin());
        return piece;
    }

    // The rest of a piece that met no memory was read here: the pieces after it may be placed.
    void placedTo(Position position) {
        std::unique_lock lock(queue->mutex);
        queue->position = position;
        queue->stalled = false;
        PlaceReadPieces(*queue, lock);
    }

    // A thread that cannot be had (its stack, or its state, finds no memory) leaves the pieces to
    // fewer helpers, or to this thread alone.
    void start() {
        try {
            std::thread(Help, pool->queue).detach();
            ++pool->threads;
        } catch (const std::system_error&) {
            wanted = pool->threads;
        } catch (const std::bad_alloc&) {
            wanted = pool->threads;
        }
    }

    // Takes back the pieces that wait for a helper, unread, and waits until no helper reads or
    // places one of this reading's: the pieces not joined may then be given back.
    void stop() {
        if (queue == nullptr) return;
        std::unique_lock lock(queue->mutex);
        queue->waiting.clear();
        queue->changed.wait(lock, [&] { return queue->reading == 0 && !queue->placing; });
        queue->unplaced.clear();
    }

    ~Helpers() {
        stop();
        if (pool == nullptr) return;
        const std::lock_guard lock(pool->mutex);
        pool->taken = false;
    }
};

// Takes the pool of helpers for this reading and the room that the containers need: a piece is given
// only while no more than twice the helpers wait, so they hold a few for each helper at most. False
// where another reading has the pool or the room cannot be had.
bool Prepare(Helpers& helpers, unsigned wanted) {
    HelperPool& pool = Pool();
    {
        const std::lock_guard lock(pool.mutex);
        if (pool.taken) return false;
        pool.taken = true;
    }
    helpers.pool = &pool;
    const std::size_t most = 2 * std::size_t{wanted} + 2;
    return Built([&] {
        if (pool.queue == nullptr) pool.queue = std::make_shared<PieceQueue>();
        PieceQueue& queue = *pool.queue;
        const std::lock_guard lock(queue.mutex);
        queue.waiting.reserve(most);
        queue.unplaced.reserve(most);
        queue.roomy.reserve(most);
        queue.stalled = false;
        helpers.pieces.reserve(most);
        helpers.spareTexts.reserve(most);
        helpers.queue = &queue;
        helpers.wanted = wanted;
        return true;
    });
}

// Puts the piece's entries and blocks after the list's; its user flags are the caller's to gather.
void JoinPiece(NodeList& list, Piece& piece) {
    NodeList& joined = piece.list;
    if (joined.head != nullptr) {
        joined.head->previous = list.tail;
        (list.tail == nullptr ? list.head : list.tail->next) = joined.head;
        list.tail = joined.tail;
        list.count += joined.count;
    }
    if (joined.blocks != nullptr) {
        NodeBlock* oldest = joined.blocks;
        while (HeaderOf(oldest).previous != nullptr) oldest = HeaderOf(oldest).previous;
        HeaderOf(oldest).previous = list.blocks;
        list.blocks = joined.blocks;
    }
    joined = NodeList{};
}

// Gives back the blocks of a piece that was never joined, but for the one it carved on, which holds
// entries of the list: that one goes to the list.
void GiveBackPiece(NodeList& list, Piece& piece) {
    NodeList& unjoined = piece.list;
    if (piece.carvedOn != nullptr) {
        NodeBlock** link = &unjoined.blocks;
        while (*link != piece.carvedOn) link = &HeaderOf(*link).previous;
        *link = nullptr;
        HeaderOf(piece.carvedOn).previous = list.blocks;
        list.blocks = piece.carvedOn;
    }
    ReleaseNodelist(unjoined);
}

// Joins the oldest piece once it is placed (reading waiting ones meanwhile once the text is given);
// where its user flags find no room, or a helper met no memory for an entry, the dialog says so here
// (the rest of the piece then read here). False when the user ended the reading there.
bool JoinNextPiece(Helpers& helpers, NodeList& list, bool textGiven) {
    const std::unique_ptr<Piece> piece = helpers.next(textGiven);
    const UserFlagTexts flags = std::move(piece->list.userFlags);
    JoinPiece(list, *piece);
    // The flags' texts are in the joined entries now, so that the table may keep them even where the
    // user ends the reading here.
    const auto gathered = [&] {
        for (std::string_view text : flags.slots) {
            if (!GatherUserFlag(list.userFlags, text)) return StatusNotEnoughMemory;
        }
        return StatusSuccess;
    };
    if (CheckedFileStep(ReadingLabel, FindMode::Normal, gathered) != StatusSuccess) return false;
    if (piece->failedLine == nullptr) {
        if (helpers.spareTexts.size() < helpers.spareTexts.capacity()) {
            helpers.spareTexts.push_back(std::move(piece->text));
        }
        return true;
    }
    NodelistReader reader;
    reader.currentZone = piece->position.zone;
    reader.currentNet = piece->position.net;
    ReadPieceText(reader, *piece, piece->failedLine);
    const bool whole = ReadLines(reader, list, nullptr);
    EndPieceText(reader);
    if (whole) helpers.placedTo({reader.currentZone, reader.currentNet});
    return whole;
}

// Puts the gathered bytes, read from just before what waits to be read, back before it: a failed
// fetch is then made again, and the dialog shows its failure, as it would have without the pieces.
// False when the memory for that cannot be had and the user ended the reading.
bool GiveBackGathered(TextFile& file, std::vector<uint8_t>& gathered) {
    if (file.handle == host::NoFile) {
        // The text lies whole in memory, the gathered bytes just before what waits.
        file.readNext -= gathered.size();
        return true;
    }
    const auto waiting = static_cast<std::size_t>(file.readEnd - file.readNext);
    const auto roomed = [&] {
        return RoomFor(gathered, gathered.size() + waiting) ? StatusSuccess : StatusNotEnoughMemory;
    };
    if (CheckedFileStep(ReadingLabel, FindMode::Normal, roomed) != StatusSuccess) return false;
    gathered.insert(gathered.end(), file.readNext, file.readEnd);
    file.buffer = std::move(gathered);
    file.readNext = file.buffer.data();
    file.readEnd = file.readNext + file.buffer.size();
    return true;
}

// What cutting a piece from the front of the gathered text gave.
enum class CutOutcome : uint8_t { Given, NoLineEnd, NoMemory, ReadingEnded };

// Cuts a piece of at least `least` bytes from the front of the gathered text, where a line may end
// one, and gives it to the helpers; then joins the pieces that are placed, and waits for the oldest
// while too many wait. The text left keeps room for textRoom bytes.
CutOutcome CutPiece(std::vector<uint8_t>& gathered, std::size_t least, std::size_t textRoom, Helpers& helpers,
                    NodeList& list) {
    const std::size_t cut = PieceEnd(gathered, least);
    if (cut == 0) return CutOutcome::NoLineEnd;
    std::vector<uint8_t> rest;
    if (!helpers.spareTexts.empty()) {
        rest = std::move(helpers.spareTexts.back());
        helpers.spareTexts.pop_back();
    }
    std::unique_ptr<Piece> piece;
    const bool roomed = Built([&] {
                            piece = std::make_unique<Piece>();
                            return true;
                        }) &&
                        RoomFor(rest, std::max(textRoom, gathered.size() - cut));
    if (!roomed) return CutOutcome::NoMemory;
    rest.assign(gathered.begin() + static_cast<std::ptrdiff_t>(cut), gathered.end());
    piece->text = std::move(gathered);
    piece->text.resize(cut);
    gathered = std::move(rest);
    helpers.give(std::move(piece));
    while (helpers.pieces.size() > helpers.mostWaiting() || helpers.frontPlaced()) {
        if (!JoinNextPiece(helpers, list, false)) return CutOutcome::ReadingEnded;
    }
    return CutOutcome::Given;
}

// Cuts the text into pieces for the helpers and joins them as they are read. Where the memory for the
// next piece cannot be had, the rest is left to be read as one reading would read it.
bool ReadPieces(NodelistReader& reader, const PiecePlan& plan, NodeList& list, Helpers& helpers) {
    // A text holds a piece and the fetch that brought its end; it grows further only for lines that
    // end no entry.
    const std::size_t textRoom = plan.pieceBytes + 2 * LongestFetch;
    std::vector<uint8_t> gathered;
    if (!RoomFor(gathered, textRoom)) return true;
    CutOutcome outcome = CutOutcome::Given;
    while (outcome != CutOutcome::NoMemory) {
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        if (ReadRun(reader.file, begin, end) != StatusSuccess || begin == end) break;
        const std::size_t needed = gathered.size() + static_cast<std::size_t>(end - begin);
        if (needed > gathered.capacity() && !RoomFor(gathered, std::max(textRoom, needed + needed / 2))) {
            reader.file.readNext = begin;
            break;
        }
        gathered.insert(gathered.end(), begin, end);
        while (gathered.size() >= plan.pieceBytes) {
            outcome = CutPiece(gathered, plan.pieceBytes, textRoom, helpers, list);
            if (outcome == CutOutcome::ReadingEnded) return false;
            if (outcome != CutOutcome::Given) break;
        }
        // Lines that end no entry for this long are read as one reading would read them.
        if (gathered.size() > plan.pieceBytes + LongestUncut) break;
    }
    // The last of the text goes to the helpers as well, in a share for each, so that this thread is
    // not left to read up to a whole piece alone after they are done.
    const std::size_t share =
        std::clamp<std::size_t>(gathered.size() / (std::size_t{plan.helpers} + 1), 1, plan.pieceBytes);
    while (outcome == CutOutcome::Given && gathered.size() > share) {
        outcome = CutPiece(gathered, share, textRoom, helpers, list);
        if (outcome == CutOutcome::ReadingEnded) return false;
    }
    while (!helpers.pieces.empty()) {
        if (!JoinNextPiece(helpers, list, true)) return false;
    }
    reader.currentZone = helpers.queue->position.zone;
    reader.currentNet = helpers.queue->position.net;
    return GiveBackGathered(reader.file, gathered);
}

// Reads the text in pieces up to its end (or up to a fetch that failed, or to where memory for the
// pieces ran out); the reader is left with the lines after the last piece, zone and net as the pieces
// left them. Where the helpers' room cannot be had, nothing is read here. False when the user ended
// the reading.
bool ReadInPieces(NodelistReader& reader, const PiecePlan& plan, NodeList& list) {
    Helpers helpers;
    if (!Prepare(helpers, plan.helpers)) return true;
    helpers.queue->position = {reader.currentZone, reader.currentNet};
    const bool whole = ReadPieces(reader, plan, list, helpers);
    helpers.stop();
    for (const std::unique_ptr<Piece>& piece : helpers.pieces) GiveBackPiece(list, *piece);
    helpers.pieces.clear();
    // Entries joined may lie in them, and those of pieces given back are never reached.
    TakeRoomyBlocks(list, *helpers.queue);
    return whole;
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
    const PiecePlan plan = PlanPieces(reader);
    if (plan.helpers == 0 || ReadInPieces(reader, plan, list)) ReadLines(reader, list, nullptr);
    return list;
}

}  // namespace quorvix
