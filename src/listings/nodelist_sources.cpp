#include "listings/nodelist_sources.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fileio/io_dialog.h"
#include "listings/nodediff.h"
#include "listings/nodelist.h"
#include "listings/nodelist_archive.h"

namespace quorvix {

namespace {

constexpr std::string_view SearchLabel = "Searching for latest QUORLIST.??? file";
constexpr std::string_view DiffSearchLabel = "Searching for QUORDIFF.??? files";
constexpr std::string_view OpeningLabel = "Opening FIDO node listing";
constexpr std::string_view ReadingLabel = "Reading FIDO node listing";
constexpr std::string_view ListPattern = "QUORLIST.*";
constexpr std::string_view DiffPattern = "QUORDIFF.*";
constexpr std::string_view ListBase = "QUORLIST";
constexpr std::string_view DiffBase = "QUORDIFF";
// Lists and differences are read only from regular files: a directory, a pipe or a device of such a
// name (0x10, 0x04) takes no part, so that it cannot stand in for the newest and hide the real ones.
constexpr uint8_t FileAttributes = 0x21;
// The most of a label that the dialog's row holds.
constexpr std::size_t LongestLabel = 75;
// A first line is read only as far as a date can reach.
constexpr std::size_t FirstLineLimit = 120;
// As much as a reader can hold, the limit the message for 108 names.
constexpr std::size_t PlainListLimit = std::size_t{4} << 30;

// How new a nodelist is: its year, then its day of the year. A name whose extension is no number
// has neither, so that any list with a number is newer.
struct NodelistAge {
    int year = 0;
    uint16_t day = 0;
    friend auto operator<=>(const NodelistAge&, const NodelistAge&) = default;
};

// A list or a difference as found: its name, whether it is packed, how new it is, and its first line
// as far as a date can reach.
struct Source {
    std::string name;
    bool archived = false;
    NodelistAge age;
    std::string firstLine;
};

std::string_view AsText(std::span<const uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string FirstLineOf(std::string_view text) {
    const std::size_t end = std::min({text.find('\n'), text.find(static_cast<char>(CtrlZ)), FirstLineLimit});
    return std::string(text.substr(0, end));
}

// The first line of the file, as far as a date can reach; empty when it cannot be read. Only a hint
// for the choice of the newest, so a failure is no error to report: the change time answers.
std::string FirstLine(const std::string& name) {
    TextFile file;
    AssignFile(file, name);
    std::string line;
    if (OpenForReading(file) != StatusSuccess) return line;
    uint8_t character = 0;
    while (line.size() < FirstLineLimit && ReadChar(file, character) == StatusSuccess && character != CtrlZ &&
           character != '\n') {
        line += static_cast<char>(character);
    }
    CloseFile(file);
    return line;
}

// The year a first line dates a file in, else the year the file was last changed.
int YearOf(std::string_view firstLine, const std::string& name) {
    int year = NodelistHeaderYear(firstLine);
    if (year == 0 && ModificationYear(name, year) != StatusSuccess) year = 0;
    return year;
}

bool PlainDay(const std::string& name, uint16_t& day) {
    const std::size_t dot = name.find('.');
    const std::string_view extension =
        dot == std::string::npos ? name : std::string_view(name).substr(dot + 1);
    const NumberConversion number = TextToNumber(extension.substr(0, 3));
    day = static_cast<uint16_t>(number.value);
    return number.ok;
}

NodelistAge PlainListAge(const std::string& name) {
    uint16_t day = 0;
    if (!PlainDay(name, day)) return NodelistAge{};
    return NodelistAge{YearOf(FirstLine(name), name), day};
}

// A difference is dated by the list it makes: the year of the list its first line names, one more
// when its own day comes before that list's (the first difference of a year).
NodelistAge DiffAge(std::string_view firstLine, uint16_t day, const std::string& name) {
    const int year = NodelistHeaderYear(firstLine);
    if (year == 0) return NodelistAge{YearOf(firstLine, name), day};
    return NodelistAge{NodelistHeaderDay(firstLine) > day ? year + 1 : year, day};
}

// The whole of a file as stored; more than the limit fails as too large.
uint16_t ReadHostFile(const std::string& name, std::vector<uint8_t>& bytes) {
    TextFile file;
    AssignFile(file, name);
    if (const uint16_t status = OpenForReading(file)) return status;
    const uint16_t status = ReadWholeFile(file, ArchiveLimit, bytes);
    CloseFile(file);
    return status == StatusFileTooLarge ? uint16_t{StatusTooLarge} : status;
}

// Reads the archive and unpacks up to wanted bytes of the member named base.ddd.
uint16_t UnpackMember(const std::string& name, std::string_view base, std::size_t wanted,
                      ArchiveMember& member) {
    std::vector<uint8_t> bytes;
    if (const uint16_t status = ReadHostFile(name, bytes)) return status;
    return ReadArchiveMember(bytes, base, wanted, member);
}

// The member, through the status protocol; false when its failure was ignored.
bool CheckedUnpack(const std::string& name, std::string_view base, std::size_t wanted,
                   ArchiveMember& member) {
    const std::string label = ("Reading nodelist archive " + name).substr(0, LongestLabel);
    return CheckedFileStep(label, FindMode::Normal,
                           [&] { return UnpackMember(name, base, wanted, member); }) == StatusSuccess;
}

// Every name that matches the pattern, through the status protocol. When nothing matches, that is
// reported only for a search that must find something.
std::vector<std::string> SearchNames(std::string_view pattern, std::string_view label, bool mustFind) {
    FindState search;
    std::string name;
    std::vector<std::string> names;
    bool nothingFound = false;
    const uint16_t first = CheckedFileStep(label, FindMode::Find, [&] {
        const uint16_t step = FindFirst(pattern, FileAttributes, search, name);
        nothingFound = !mustFind && (step == StatusFileNotFound || step == StatusNoMoreFiles);
        return nothingFound ? uint16_t{StatusSuccess} : step;
    });
    if (first != StatusSuccess || nothingFound) return names;
    names.push_back(name);
    for (;;) {
        bool searchOver = false;
        const uint16_t status = CheckedFileStep(label, FindMode::Find, [&] {
            const uint16_t step = FindNext(search, name);
            // No more files is how every search ends, not a failure to report.
            searchOver = step == StatusNoMoreFiles;
            return searchOver ? uint16_t{StatusSuccess} : step;
        });
        // A failed step that the user ignored ends the search with what it found so far.
        if (searchOver || status != StatusSuccess) break;
        names.push_back(name);
    }
    return names;
}

// The newest plain list, whose name NodelistFileName gives, and an archived list newer than it.
struct ListChoice {
    NodelistAge plainAge;
    std::optional<Source> archived;
};

ListChoice ChooseList() {
    ListChoice choice;
    for (const std::string& name : SearchNames(ListPattern, SearchLabel, true)) {
        if (!IsArchiveName(name)) {
            choice.plainAge = std::max(choice.plainAge, PlainListAge(name));
            continue;
        }
        ArchiveMember member;
        if (!CheckedUnpack(name, ListBase, FirstLineLimit, member)) continue;
        std::string firstLine = FirstLineOf(AsText(member.bytes));
        const NodelistAge age{YearOf(firstLine, name), member.day};
        const Source found{name, true, age, std::move(firstLine)};
        if (!choice.archived || found.age > choice.archived->age) choice.archived = found;
    }
    if (choice.archived && choice.archived->age <= choice.plainAge) choice.archived.reset();
    return choice;
}

// Every difference, oldest first; of two for the same day the plain one.
std::vector<Source> FindDiffs() {
    std::vector<Source> diffs;
    for (const std::string& name : SearchNames(DiffPattern, DiffSearchLabel, false)) {
        Source diff{name, IsArchiveName(name), {}, {}};
        if (diff.archived) {
            ArchiveMember member;
            if (!CheckedUnpack(name, DiffBase, FirstLineLimit, member)) continue;
            diff.firstLine = FirstLineOf(AsText(member.bytes));
            diff.age = DiffAge(diff.firstLine, member.day, name);
        } else {
            uint16_t day = 0;
            if (!PlainDay(name, day)) continue;
            diff.firstLine = FirstLine(name);
            diff.age = DiffAge(diff.firstLine, day, name);
        }
        diffs.push_back(std::move(diff));
    }
    std::stable_sort(diffs.begin(), diffs.end(), [](const Source& a, const Source& b) {
        return a.age != b.age ? a.age < b.age : !a.archived && b.archived;
    });
    const auto sameDay = [](const Source& a, const Source& b) { return a.age == b.age; };
    diffs.erase(std::unique(diffs.begin(), diffs.end(), sameDay), diffs.end());
    return diffs;
}

// The first lines as far as a date can reach, line ends aside: when they differ, so do the whole lines.
bool FirstLinesDiffer(std::string_view a, std::string_view b) {
    while (a.ends_with('\r')) a.remove_suffix(1);
    while (b.ends_with('\r')) b.remove_suffix(1);
    return a != b;
}

// The whole of the difference; one made for another list is refused before it is read, however long.
uint16_t ReadDiff(const Source& diff, std::string_view list, std::vector<uint8_t>& bytes) {
    if (FirstLinesDiffer(diff.firstLine, FirstLineOf(list))) return StatusDiffDoesNotFit;
    if (!diff.archived) return ReadHostFile(diff.name, bytes);
    ArchiveMember member;
    const uint16_t status = UnpackMember(diff.name, DiffBase, ArchiveLimit, member);
    bytes = std::move(member.bytes);
    return status;
}

// Applies, in order, every difference newer than the list; one that cannot be applied is reported and
// ends the updating, so that the list stays as the last one that could be applied made it.
void ApplyNewerDiffs(const std::vector<Source>& diffs, NodelistAge age, std::vector<uint8_t>& text) {
    for (const Source& diff : diffs) {
        if (diff.age <= age) continue;
        std::vector<uint8_t> updated;
        const auto apply = [&] {
            std::vector<uint8_t> bytes;
            if (const uint16_t status = ReadDiff(diff, AsText(text), bytes)) return status;
            return ApplyNodediff(AsText(text), AsText(bytes), updated);
        };
        if (CheckedFileStep("Applying nodelist difference " + diff.name, FindMode::Normal, apply) != 0)
            return;
        text.swap(updated);
        age = diff.age;
    }
}

bool AnyNewer(const std::vector<Source>& diffs, NodelistAge age) {
    return std::any_of(diffs.begin(), diffs.end(), [&](const Source& diff) { return diff.age > age; });
}

// Opens the newest plain list; when differences are newer, reads it into text and closes it again.
bool OpenPlainList(TextFile& file, NodelistAge age, const std::vector<Source>& diffs,
                   std::vector<uint8_t>& text, bool& inMemory) {
    const LimitedText<12> name = NodelistFileName(age.day);
    AssignFile(file, name.view());
    if (CheckedFileStep(OpeningLabel, FindMode::Normal, [&] { return OpenForReading(file); }) != 0)
        return false;
    inMemory = AnyNewer(diffs, age);
    if (!inMemory) return true;
    // A failed read that the user ignored leaves nothing of the list to update.
    const auto read = [&] { return ReadWholeFile(file, PlainListLimit, text); };
    if (CheckedFileStep(ReadingLabel, FindMode::Normal, read) != StatusSuccess) text.clear();
    CloseFile(file);
    return true;
}

NumberConversion ExtensionNumber(std::string_view fileName) {
    std::size_t dot = fileName.find('.');
    std::string_view extension = dot == std::string_view::npos ? fileName : fileName.substr(dot + 1);
    return TextToNumber(extension.substr(0, 3));
}

}  // namespace

uint16_t NodelistHeaderDay(std::string_view firstLine) {
    constexpr std::string_view mark = "Day number ";
    const std::size_t at = firstLine.find(mark);
    if (at == std::string_view::npos) return 0;
    std::string_view digits = firstLine.substr(at + mark.size());
    digits = digits.substr(0, digits.find_first_not_of("0123456789"));
    if (digits.empty() || digits.size() > 3) return 0;
    return static_cast<uint16_t>(TextToNumber(digits).value);
}

uint16_t FindNewestNodelist() {
    return ChooseList().plainAge.day;
}

bool OpenNewestNodelist(TextFile& file) {
    const ListChoice choice = ChooseList();
    const std::vector<Source> diffs = FindDiffs();
    std::vector<uint8_t> text;
    NodelistAge age;
    ArchiveMember member;
    if (choice.archived && CheckedUnpack(choice.archived->name, ListBase, ArchiveLimit, member)) {
        text = std::move(member.bytes);
        age = choice.archived->age;
    } else {
        bool inMemory = false;
        if (!OpenPlainList(file, choice.plainAge, diffs, text, inMemory)) return false;
        if (!inMemory) return true;
        age = choice.plainAge;
    }
    ApplyNewerDiffs(diffs, age, text);
    OpenFromMemory(file, std::move(text));
    return true;
}

uint16_t NodelistNumber(std::string_view fileName) {
    return static_cast<uint16_t>(ExtensionNumber(fileName).value);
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

NodeList LoadNodelist() {
    NodelistReader reader;
    if (!OpenNewestNodelist(reader.file)) return NodeList{};
    NodeList list = ReadNodelist(reader);
    // Nothing was written, so a failed close loses nothing: it is not reported.
    CloseFile(reader.file);
    return list;
}

}  // namespace quorvix
