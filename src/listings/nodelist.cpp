#include "listings/nodelist.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <string>
#include <type_traits>

#include "fileio/io_dialog.h"
#include "listings/node_flags.h"
#include "listings/nodelist_sources.h"

namespace quorvix {

namespace {

constexpr std::string_view ReadingLabel = "Reading FIDO node listing";

constexpr std::size_t VectorWidth = 16;

// The most characters each text keeps, in the order of NodeText; a field is read to 50 at most.
constexpr uint8_t TextMaxima[NodeTextCount] = {50, 40, 35, 35, 5, 255};
constexpr std::size_t FieldRoom = 50;
constexpr std::size_t TextsRoom = 50 + 40 + 35 + 35 + 5 + 255;

// An entry while its line is read: the fixed part and its texts end to end, as the entry will hold
// them. The characters are left uninitialised (a line fills only what it holds); they have room for a
// block of VectorWidth past their end, for the copies in blocks.
struct NodeFields {
    NodeEntry entry;
    std::size_t used = 0;
    char texts[TextsRoom + VectorWidth];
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

// A block of entries: this header, then the entries, each at a multiple of alignof(NodeEntry). The
// last SlackBytes are never handed out, so that a search may read a block of characters past the end
// of any entry's texts without leaving the block.
struct NodeBlockHeader {
    NodeBlock* previous;
    std::size_t used;
};
constexpr std::size_t BlockBytes = 64 * 1024;
constexpr std::size_t SlackBytes = 2 * VectorWidth;
constexpr std::size_t EntryAlignment = alignof(NodeEntry);
static_assert(sizeof(NodeBlockHeader) % EntryAlignment == 0);
static_assert(sizeof(NodeBlockHeader) + sizeof(NodeEntry) + TextsRoom + EntryAlignment + SlackBytes <=
              BlockBytes);
// Blocks are given back without calling the destructors of their entries.
static_assert(std::is_trivially_destructible_v<NodeEntry>);

NodeBlockHeader& HeaderOf(NodeBlock* block) {
    return *reinterpret_cast<NodeBlockHeader*>(block);
}

// Room for bytes in the list's newest block or a new one; null when memory for a block cannot be had.
void* EntryMemory(NodeList& list, std::size_t bytes) {
    bytes = (bytes + EntryAlignment - 1) / EntryAlignment * EntryAlignment;
    if (list.blocks == nullptr || HeaderOf(list.blocks).used + bytes > BlockBytes - SlackBytes) {
        auto* block = static_cast<NodeBlock*>(::operator new(BlockBytes, std::nothrow));
        if (block == nullptr) return nullptr;
        HeaderOf(block) = {list.blocks, sizeof(NodeBlockHeader)};
        list.blocks = block;
    }
    NodeBlockHeader& header = HeaderOf(list.blocks);
    void* memory = reinterpret_cast<char*>(list.blocks) + header.used;
    header.used += bytes;
    return memory;
}

// The entry, its fixed part and its texts' characters, in the list's memory; null when memory cannot
// be had.
NodeEntry* NewEntry(NodeList& list, const NodeFields& fields) {
    void* memory = EntryMemory(list, sizeof(NodeEntry) + fields.used);
    if (memory == nullptr) return nullptr;
    auto* entry = new (memory) NodeEntry(fields.entry);
    std::memcpy(entry + 1, fields.texts, fields.used);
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

// What a character does inside a field; ";" is text there unless it begins a line. "_" stands for a
// blank: it is text too, and turned into one when the text is stored.
enum CharacterRole : uint8_t { PlainCharacter, FieldEnd, LineEnd, Dropped, EndMark };

constexpr std::array<uint8_t, 256> CharacterRoles = [] {
    std::array<uint8_t, 256> roles{};
    roles[','] = FieldEnd;
    roles['\n'] = LineEnd;
    roles['\r'] = Dropped;
    roles[CtrlZ] = EndMark;
    return roles;
}();

enum class RunOutcome : uint8_t { FieldEnded, LineEnded, RunOut };

// The first character from on that is no plain character, or end: sixteen characters at a time where
// the compiler may use SSE2 (every x86-64), one at a time elsewhere and for the last few.
inline const uint8_t* PlainRunEnd(const uint8_t* from, const uint8_t* end) {
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi8(',');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i endMark = _mm_set1_epi8(static_cast<char>(CtrlZ));
    constexpr auto width = static_cast<std::ptrdiff_t>(VectorWidth);
    for (; end - from >= width; from += width) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i ends = _mm_or_si128(_mm_cmpeq_epi8(chunk, comma), _mm_cmpeq_epi8(chunk, lineFeed));
        const __m128i others =
            _mm_or_si128(_mm_cmpeq_epi8(chunk, carriageReturn), _mm_cmpeq_epi8(chunk, endMark));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(ends, others)));
        if (mask != 0) return from + __builtin_ctz(mask);
    }
#endif
    while (from != end && CharacterRoles[*from] == PlainCharacter) ++from;
    return from;
}

// Copies count plain characters to the text, each "_" as a blank. With SSE2 and room to read on in
// the run, whole blocks of sixteen are copied: to has room for a block past its end.
inline void CopyPlain(const uint8_t* from, std::size_t count, const uint8_t* end, char* to) {
#if defined(__SSE2__)
    const std::size_t blocks = (count + VectorWidth - 1) / VectorWidth;
    if (static_cast<std::size_t>(end - from) >= blocks * VectorWidth) {
        const __m128i underscore = _mm_set1_epi8('_');
        const __m128i blank = _mm_set1_epi8(' ');
        for (std::size_t block = 0; block < blocks; ++block) {
            const __m128i chunk =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + block * VectorWidth));
            const __m128i blanks = _mm_cmpeq_epi8(chunk, underscore);
            const __m128i text = _mm_or_si128(_mm_andnot_si128(blanks, chunk), _mm_and_si128(blanks, blank));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + block * VectorWidth), text);
        }
        return;
    }
#endif
    (void)end;
    std::replace_copy(from, from + count, to, '_', ' ');
}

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
        const uint8_t role = CharacterRoles[*next];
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

void Append(NodeList& list, NodeEntry* entry) {
    entry->previous = list.tail;
    if (list.tail == nullptr) {
        list.head = entry;
    } else {
        list.tail->next = entry;
    }
    list.tail = entry;
}

// What reading a line gave.
enum class LineOutcome : uint8_t { Entry, Skipped, EndWithoutEntry, NotTaken };

// The first of the two characters from on, or end when none comes before it; the characters up to
// readable may be read. Sixteen at a time with SSE2: a field or a line is short, and a call of
// memchr for each costs more than the search.
inline const uint8_t* FirstOf(const uint8_t* from, const uint8_t* end, const uint8_t* readable, uint8_t one,
                              uint8_t other) {
#if defined(__SSE2__)
    const __m128i ones = _mm_set1_epi8(static_cast<char>(one));
    const __m128i others = _mm_set1_epi8(static_cast<char>(other));
    constexpr auto width = static_cast<std::ptrdiff_t>(VectorWidth);
    for (; from < end && readable - from >= width; from += width) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const __m128i found = _mm_or_si128(_mm_cmpeq_epi8(block, ones), _mm_cmpeq_epi8(block, others));
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(found));
        if (mask != 0) return std::min(from + __builtin_ctz(mask), end);
    }
#endif
    (void)readable;
    while (from < end && *from != one && *from != other) ++from;
    return std::min(from, end);
}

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
    for (bool first = true; line.more; first = false) {
        const std::string_view flag = line.take();
        ApplyFlag(flag, fields.entry);
        whole = AppendFlagInRun(fields, flag, first, file) && whole;
        if (flag == "U") {
            afterU = true;
        } else if (!flag.empty() || line.more) {  // an empty text after the last comma is no flag
            fields.entry.commonFlags |= CommonFlagBit(MakeFlag(flag, afterU));
        }
    }
    // Flags cut at the most the entry keeps are taken as it keeps them.
    if (!whole) fields.entry.commonFlags = CommonFlagsOf(FlagsOf(fields));
}

// Reads a line that lies wholly among the waiting characters in one pass: its fields are found by
// their commas and each text is copied once. It gives what the field-by-field reading gives, and
// leaves to it (NotTaken, nothing read) the lines that reading treats in ways of its own: one with a
// carriage return before its end or a Ctrl-Z, and an entry's line with fewer fields than an entry
// has, whose entry goes on into the next line.
LineOutcome ReadLineInRun(NodelistReader& reader, NodeFields& fields) {
    TextFile& file = reader.file;
    const uint8_t* start = file.readNext;
    const auto* lineFeed =
        static_cast<const uint8_t*>(std::memchr(start, '\n', static_cast<std::size_t>(file.readEnd - start)));
    if (lineFeed == nullptr) return LineOutcome::NotTaken;
    const uint8_t* end = lineFeed != start && lineFeed[-1] == '\r' ? lineFeed - 1 : lineFeed;
    if (FirstOf(start, end, file.readEnd, '\r', CtrlZ) != end) return LineOutcome::NotTaken;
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
            return (entry = NewEntry(list, fields)) != nullptr ? StatusSuccess : StatusNotEnoughMemory;
        };
        if (CheckedFileStep(ReadingLabel, FindMode::Normal, allocated) != StatusSuccess) break;
        Append(list, entry);
    }
    return list;
}

NodeList LoadNodelist() {
    NodelistReader reader;
    if (!OpenNewestNodelist(reader.file)) return NodeList{};
    NodeList list = ReadNodelist(reader);
    // Nothing was written, so a failed close loses nothing: it is not reported.
    CloseFile(reader.file);
    return list;
}

void ReleaseNodelist(NodeList& list) {
    NodeBlock* block = list.blocks;
    while (block != nullptr) {
        NodeBlock* previous = HeaderOf(block).previous;
        ::operator delete(block);
        block = previous;
    }
    list = NodeList{};
}

}  // namespace quorvix
