// Lists as networks ship them: the nodediff commands and the check value on small texts, then archived
// lists and chains of differences made here from the real 2014 list (lines cut, check values
// computed anew), read through LoadNodelist and compared with the plain list they stand for.
#include "listings/nodelist_sources.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "fileio/files.h"
#include "listings/nodediff.h"
#include "listings/nodelist.h"
#include "listings/nodelist_archive.h"
#include "support/test_support.h"

namespace quorvix {
namespace {

using test::RowText;
using test::RunScripted;
using test::ScratchDir;

std::string TextOf(const std::vector<uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

std::string Crc5(uint16_t crc) {
    char digits[6];
    std::snprintf(digits, sizeof digits, "%05u", static_cast<unsigned>(crc));
    return digits;
}

// A list of the body under a first line that starts with the text and carries the body's check value.
std::string WithHeader(const std::string& headerStart, const std::string& body) {
    return headerStart + ": " + Crc5(NodelistCrc("\n" + body)) + "\r\n" + body;
}

const std::string SmallBody = ",1,A,L,S,P,300\r\n,2,B,L,S,P,300\r\n,3,C,L,S,P,300\r\n";
const std::string SmallList =
    WithHeader(";A Test list for Friday, January 3, 2025 -- Day number 003 ", SmallBody);
const std::string SmallHeader = SmallList.substr(0, SmallList.find('\n') + 1);

struct DiffCase {
    const char* what;
    std::string diffCommands;  // after the old first line
    uint16_t status;
    std::string body;  // of the result, when it applies
};

TEST(ApplyNodediff, FollowsTheCommands) {
    const std::string newStart = ";A Test list for Friday, January 10, 2025 -- Day number 010 ";
    const DiffCase cases[] = {
        {"copy all", "C4\r\n", StatusSuccess, ""},
        {"delete one, add one", "C1\r\nD1\r\nA1\r\n,9,Z,L,S,P,300\r\nC1\r\n", StatusSuccess,
         ",1,A,L,S,P,300\r\n,9,Z,L,S,P,300\r\n,3,C,L,S,P,300\r\n"},
        {"add at the end", "C3\r\nA1\r\n,4,D,L,S,P,300\r\n", StatusSuccess, SmallBody + ",4,D,L,S,P,300\r\n"},
        {"delete the rest", "C1\r\nD2\r\n", StatusSuccess, ",1,A,L,S,P,300\r\n"},
        {"copy past the end", "C5\r\n", StatusDiffDoesNotFit, ""},
        {"delete past the end", "C1\r\nD4\r\n", StatusDiffDoesNotFit, ""},
        {"lines left over", "C3\r\n", StatusDiffDoesNotFit, ""},
        {"fewer lines than added", "C4\r\nA3\r\n,4,D,L,S,P,300\r\n", StatusDiffDoesNotFit, ""},
        {"zero count", "C0\r\nC4\r\n", StatusDiffDoesNotFit, ""},
        {"unknown command", "X4\r\n", StatusDiffDoesNotFit, ""},
        {"lower-case command", "c4\r\n", StatusDiffDoesNotFit, ""},
        {"blank after the count", "C4 \r\n", StatusDiffDoesNotFit, ""},
        {"no command", "", StatusDiffDoesNotFit, ""},
    };
    for (const DiffCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The commands that apply replace the first line (D1, A1 and the new one) and then work on the
        // three lines after it; "copy all" keeps the old first line and the rest.
        std::string diff = SmallHeader + c.diffCommands;
        const bool replacesHeader = c.status == StatusSuccess && c.diffCommands != "C4\r\n";
        if (replacesHeader) {
            const std::string made = WithHeader(newStart, c.body);
            diff = SmallHeader + "D1\r\nA1\r\n" + made.substr(0, made.find('\n') + 1) + c.diffCommands;
        }
        std::vector<uint8_t> result;
        EXPECT_EQ(ApplyNodediff(SmallList + "\x1a", diff + "\x1a", result), c.status);
        if (c.status != StatusSuccess) continue;
        EXPECT_EQ(TextOf(result), replacesHeader ? WithHeader(newStart, c.body) : SmallList);
    }
}

TEST(ApplyNodediff, RefusesAnotherListAndAWrongCheckValue) {
    std::vector<uint8_t> result;
    EXPECT_EQ(ApplyNodediff(SmallList, ";A Another list : 00000\r\nC4\r\n", result), StatusDiffDoesNotFit);
    EXPECT_EQ(ApplyNodediff(SmallList, "", result), StatusDiffDoesNotFit);
    EXPECT_EQ(ApplyNodediff("", SmallHeader + "C1\r\n", result), StatusDiffDoesNotFit);
    // A list stored with line feeds alone still fits (first lines compare without their line ends),
    // but its check value was made over CR LF.
    std::string lfList = SmallList;
    std::erase(lfList, '\r');
    EXPECT_EQ(ApplyNodediff(lfList, SmallHeader + "C4\r\n", result), StatusDiffWrongCrc);
    std::string edited = SmallList;
    edited[edited.find(",2,B") + 3] = 'X';  // a line edited by hand after the list was made
    EXPECT_EQ(ApplyNodediff(edited, SmallHeader + "C4\r\n", result), StatusDiffWrongCrc);
    EXPECT_EQ(ApplyNodediff(";A no value\r\n,1\r\n", ";A no value\r\nC2\r\n", result), StatusDiffWrongCrc);
}

// However long a difference or the list, the break key acts while it is applied, as during a load.
TEST(ApplyNodediff, TakesTheBreakKeyWhileApplying) {
    std::string longList = SmallHeader;
    std::string addsLines = SmallHeader + "C3\r\nA100000\r\n";
    std::string copiesOneByOne;
    for (int n = 0; n < 100000; ++n) {
        longList += ",1,A,L,S,P,300\r\n";
        addsLines += ",1,A,L,S,P,300\r\n";
        copiesOneByOne += "C1\r\n";
    }
    const std::pair<const char*, std::pair<std::string, std::string>> cases[] = {
        {"adding many lines", {SmallList, addsLines}},
        {"copying many lines", {longList, SmallHeader + "C100000\r\n"}},
        {"deleting many lines", {longList, SmallHeader + "D100000\r\n"}},
        {"many commands", {longList, SmallHeader + copiesOneByOne}},
    };
    for (const auto& [what, texts] : cases) {
        SCOPED_TRACE(what);
        std::vector<uint8_t> result;
        const test::RunResult run = RunScripted({}, [&] {
            BreakFlag = 1;
            ApplyNodediff(texts.first, texts.second, result);
        });
        EXPECT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, 255);
    }
}

TEST(HeaderCrc, TakesTheFiveDigitsAtTheEndOfTheFirstLine) {
    const std::pair<std::string, int> cases[] = {
        {";A FidoNet Nodelist for Friday, May 2, 2014 -- Day number 122 : 22374\r\n", 22374},
        {";A Friday, July 25, 1986 -- Day number 206 : 05060", 5060},
        {";A x : 65535", 65535},
        {";A x : 65536", -1},
        {";A x : 2237", -1},
        {";A x :22374", -1},
        {";A x : 2237a", -1},
        {"", -1},
    };
    for (const auto& [line, value] : cases) {
        uint16_t crc = 0;
        EXPECT_EQ(HeaderCrc(line, crc), value >= 0) << line;
        if (value >= 0) {
            EXPECT_EQ(crc, value) << line;
        }
    }
}

TEST(NodelistHeaderDay, TakesTheDayNumber) {
    EXPECT_EQ(NodelistHeaderDay(";A FidoNet Nodelist for Friday, May 2, 2014 -- Day number 122 : 22374"),
              122);
    EXPECT_EQ(NodelistHeaderDay(";A Friday, January 2, 2026 -- Day number 002 : 12345"), 2);
    EXPECT_EQ(NodelistHeaderDay(";A Friday, January 2, 2026"), 0);
    EXPECT_EQ(NodelistHeaderDay(";A -- Day number 1234 : 12345"), 0);
}

TEST(IsArchiveName, TakesZLAnd7WithTwoDigits) {
    for (const char* name :
         {"QUORLIST.Z56", "quorlist.z56", "QUORLIST.L01", "QUORLIST.l99", "QUORLIST.700", "QUORDIFF.756"}) {
        EXPECT_TRUE(IsArchiveName(name)) << name;
    }
    for (const char* name : {"QUORLIST.356", "QUORLIST.Z5", "QUORLIST.Z567", "QUORLIST.A56", "QUORLIST.ZIP",
                             "QUORLIST", "QUORLIST.Z5x"}) {
        EXPECT_FALSE(IsArchiveName(name)) << name;
    }
}

TEST(OpenFromMemory, DeliversTheBytesAChunkAtATimeAndTakesTheBreakKeyAtEach) {
    TextFile file;
    OpenFromMemory(file, std::vector<uint8_t>(200000, 'x'));
    EXPECT_EQ(FileSize(file), 200000u);
    std::size_t read = 0;
    test::RunResult run = RunScripted({}, [&] {
        uint8_t character = 0;
        if (ReadChar(file, character) == StatusSuccess && character == 'x') ++read;
        BreakFlag = 1;
        while (ReadChar(file, character) == StatusSuccess && character != CtrlZ) ++read;
    });
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(read, 64u * 1024) << "the first chunk, then the break at the next";
    EXPECT_EQ(CloseFile(file), StatusSuccess);
}

// --- Real lists ---------------------------------------------------------------------------------------

std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text.substr(0, text.find('\x1a')));
    for (std::string line; std::getline(in, line);) lines.push_back(line + "\n");
    return lines;
}

// One step of an edit: copy or delete lines of the old list, or add new ones.
struct Edit {
    char command;
    std::size_t count;
    std::vector<std::string> added = {};
};

struct Made {
    std::string list;  // the new list, with its own first line and check value
    std::string diff;  // the difference that makes it from the old one
};

// Makes a new list from the old one by the edits (after the old first line, the rest copied) under a
// first line starting with headerStart, and the difference that does the same, as networks make them.
Made MakeDiff(const std::string& old, const std::string& headerStart, const std::vector<Edit>& edits) {
    const std::vector<std::string> lines = LinesOf(old);
    std::string body, commands;
    std::size_t from = 1;
    for (const Edit& edit : edits) {
        const std::size_t count = edit.command == 'A' ? edit.added.size() : edit.count;
        commands += edit.command + std::to_string(count) + "\r\n";
        for (const std::string& line : edit.added) commands += line, body += line;
        for (std::size_t n = 0; edit.command == 'C' && n < count; ++n) body += lines[from + n];
        if (edit.command != 'A') from += count;
    }
    if (from < lines.size()) commands += "C" + std::to_string(lines.size() - from) + "\r\n";
    for (; from < lines.size(); ++from) body += lines[from];
    Made made;
    made.list = WithHeader(headerStart, body);
    made.diff = lines[0] + "D1\r\nA1\r\n" + made.list.substr(0, made.list.find('\n') + 1) + commands;
    return made;
}

// A summary of every entry, one line each.
std::vector<std::string> Summaries(const NodeList& list) {
    std::vector<std::string> lines;
    for (const NodeEntry* e = list.head; e != nullptr; e = e->next) {
        lines.push_back(
            std::to_string(e->kind) + " " + std::to_string(e->zone) + ":" + std::to_string(e->net) + "/" +
            std::to_string(e->node) + " " + std::string(e->systemName()) + "|" + std::string(e->location()) +
            "|" + std::string(e->sysop()) + "|" + std::string(e->phone()) + "|" + std::string(e->speed()) +
            " " + std::to_string(e->modemType) + (e->crashMail ? "C" : "") + (e->errorCorrection ? "E" : "") +
            (e->compression ? "P" : ""));
    }
    return lines;
}

struct Loaded {
    test::RunResult run;
    std::vector<std::string> entries;
};

// Loads the newest list of the current folder with these keys for the dialogs.
Loaded LoadHere(std::vector<KeyEvent> keys = {}) {
    Loaded loaded;
    NodeList list;
    loaded.run = RunScripted(std::move(keys), [&] { list = LoadNodelist(); });
    loaded.entries = Summaries(list);
    ReleaseNodelist(list);
    return loaded;
}

std::vector<std::string> EntriesOf(const std::string& bytes) {
    ScratchDir dir;
    dir.write("QUORLIST.001", bytes);
    Loaded loaded = LoadHere();
    EXPECT_TRUE(loaded.run.returned);
    return loaded.entries;
}

// The label and the message of the dialog that the nth key answered.
std::string DialogText(std::size_t shot) {
    if (shot >= Script().shots.size()) return "no dialog";
    const ScreenBuffer& screen = Script().shots[shot].screen;
    return RowText(screen, 12) + "\n" + RowText(screen, 14);
}

bool Holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Only a regular file can be read as a list, so nothing else of a list's name may take the newest's
// place and hide the real lists beside it.
TEST(NewestNodelist, OnlyRegularFilesTakePart) {
    const std::string list =
        ";A Friday, January 3, 2025 -- Day number 003 : 00000\r\n,1,Real_BBS,L,S,P,300\r\n";
    const std::vector<std::string> expected = EntriesOf(list);
    ASSERT_EQ(expected.size(), 1u);
    struct Case {
        const char* what;
        std::function<int(const char*)> make;
    };
    const Case cases[] = {
        {"a directory", [](const char* name) { return mkdir(name, 0755); }},
        {"a FIFO", [](const char* name) { return mkfifo(name, 0644); }},
        {"a link to a device", [](const char* name) { return symlink("/dev/zero", name); }},
        {"a link to a directory", [](const char* name) { return symlink(".", name); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        dir.write("QUORLIST.003", list);
        ASSERT_EQ(c.make("QUORLIST.360"), 0);
        Loaded loaded = LoadHere();
        ASSERT_TRUE(loaded.run.returned) << DialogText(0);
        EXPECT_TRUE(Script().shots.empty()) << DialogText(0);
        EXPECT_EQ(loaded.entries, expected);
    }
}

// Lowers the most that is read or unpacked of an archive, a list or a difference while it lives, so
// that small files stand for huge ones.
class LoweredLimit {
   public:
    explicit LoweredLimit(std::size_t limit) : saved_(ArchiveLimit) { ArchiveLimit = limit; }
    ~LoweredLimit() { ArchiveLimit = saved_; }
    LoweredLimit(const LoweredLimit&) = delete;
    LoweredLimit& operator=(const LoweredLimit&) = delete;

   private:
    std::size_t saved_;
};

// A difference made for another list is refused by its first line before the rest is read, however
// long it is; one for this list but longer than the limit is refused as too large.
TEST(NodelistDifference, AHugeOneIsRefusedByItsFirstLineOrAsTooLarge) {
    const std::vector<std::string> expected = EntriesOf(SmallList);
    const LoweredLimit limit(64 * 1024);
    const std::string lineFeeds(1 << 20, '\n');
    const std::pair<std::string, const char*> cases[] = {
        {lineFeeds, "Nodelist difference does not fit the nodelist"},
        {SmallHeader + "C4\r\n" + lineFeeds, "Too large for a nodelist"},
    };
    for (const auto& [diff, message] : cases) {
        SCOPED_TRACE(message);
        ScratchDir dir;
        dir.write("QUORLIST.003", SmallList);
        dir.write("QUORDIFF.010", diff);
        Loaded loaded = LoadHere({'i'});
        ASSERT_TRUE(loaded.run.returned);
        ASSERT_EQ(Script().shots.size(), 1u);
        EXPECT_TRUE(Holds(DialogText(0), "Applying nodelist difference QUORDIFF.010")) << DialogText(0);
        EXPECT_TRUE(Holds(DialogText(0), message)) << DialogText(0);
        EXPECT_EQ(loaded.entries, expected);
    }
}

// Writes an archive of these files, in this order, with libarchive's writer: ZIP or 7-Zip (solid).
void WriteArchive(const std::string& archiveName, int format,
                  const std::vector<std::pair<std::string, std::string>>& members) {
    archive* writing = archive_write_new();
    ASSERT_EQ(archive_write_set_format(writing, format), ARCHIVE_OK);
    ASSERT_EQ(archive_write_open_filename(writing, archiveName.c_str()), ARCHIVE_OK);
    for (const auto& [memberName, bytes] : members) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, memberName.c_str());
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_perm(entry, 0644);
        archive_entry_set_size(entry, static_cast<la_int64_t>(bytes.size()));
        ASSERT_EQ(archive_write_header(writing, entry), ARCHIVE_OK);
        ASSERT_EQ(archive_write_data(writing, bytes.data(), bytes.size()),
                  static_cast<la_ssize_t>(bytes.size()));
        archive_entry_free(entry);
    }
    ASSERT_EQ(archive_write_close(writing), ARCHIVE_OK);
    archive_write_free(writing);
}

void WriteArchive(const std::string& archiveName, int format, const std::string& memberName,
                  const std::string& bytes) {
    WriteArchive(archiveName, format, {{memberName, bytes}});
}

// What an archive unpacks to reach and to read its list is capped: a member that swells past the
// limit, or a solid archive's member before the list that does, says too large (not damaged) and
// leaves the plain list shown; within the limit the archive is read.
TEST(ArchivedList, UnpackingPastTheLimitIsTooLarge) {
    const std::string newer = WithHeader(";A Test list for Friday, January 10, 2025 -- Day number 010 ",
                                         ",9,Newer_BBS,L,S,P,300\r\n");
    const std::vector<std::string> plainEntries = EntriesOf(SmallList);
    const std::vector<std::string> newerEntries = EntriesOf(newer);
    const LoweredLimit limit(64 * 1024);
    const std::string swelling(1 << 20, '\0');
    struct Case {
        const char* what;
        const char* archiveName;
        int format;
        std::vector<std::pair<std::string, std::string>> members;
        bool tooLarge;
    };
    const Case cases[] = {
        {"a list that swells",
         "QUORLIST.Z10",
         ARCHIVE_FORMAT_ZIP,
         {{"QUORLIST.010", newer + swelling}},
         true},
        {"a 7-Zip list that swells",
         "QUORLIST.710",
         ARCHIVE_FORMAT_7ZIP,
         {{"QUORLIST.010", newer + swelling}},
         true},
        {"a big member before the list in a solid archive",
         "QUORLIST.710",
         ARCHIVE_FORMAT_7ZIP,
         {{"PADDING.BIN", swelling}, {"QUORLIST.010", newer}},
         true},
        {"a small member before the list",
         "QUORLIST.710",
         ARCHIVE_FORMAT_7ZIP,
         {{"PADDING.BIN", std::string(16 * 1024, '\0')}, {"QUORLIST.010", newer}},
         false},
        {"a big member before the list in a ZIP, passed unpacked",
         "QUORLIST.Z10",
         ARCHIVE_FORMAT_ZIP,
         {{"PADDING.BIN", swelling}, {"QUORLIST.010", newer}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        dir.write("QUORLIST.003", SmallList);
        WriteArchive(c.archiveName, c.format, c.members);
        Loaded loaded = LoadHere({'i'});
        ASSERT_TRUE(loaded.run.returned);
        if (!c.tooLarge) {
            EXPECT_TRUE(Script().shots.empty()) << DialogText(0);
            EXPECT_EQ(loaded.entries, newerEntries);
            continue;
        }
        ASSERT_EQ(Script().shots.size(), 1u);
        EXPECT_TRUE(Holds(DialogText(0), std::string("Reading nodelist archive ") + c.archiveName))
            << DialogText(0);
        EXPECT_TRUE(Holds(DialogText(0), "Too large for a nodelist")) << DialogText(0);
        EXPECT_EQ(loaded.entries, plainEntries);
    }
}

// A member is read whole in no more memory than it takes, up to one as large as the limit.
TEST(ArchivedList, AMemberTakesNoMoreMemoryThanItsSize) {
    const LoweredLimit limit(1000 * 1000);
    for (const std::size_t size : {std::size_t{600 * 1000}, ArchiveLimit}) {
        SCOPED_TRACE(size);
        ScratchDir dir;
        WriteArchive("QUORLIST.Z10", ARCHIVE_FORMAT_ZIP, "QUORLIST.010", std::string(size, 'x'));
        const std::string bytes = dir.read("QUORLIST.Z10");
        ArchiveMember member;
        ASSERT_EQ(ReadArchiveMember({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()},
                                    "QUORLIST", ArchiveLimit, member),
                  StatusSuccess);
        EXPECT_TRUE(member.whole);
        EXPECT_EQ(member.bytes.size(), size);
        EXPECT_LE(member.bytes.capacity(), size + 1);
    }
}

// Memory that runs out for a text as big as the file it comes from (the list to update, a difference, the
// list that a difference makes, an archived list) is reported as such, and Ignore goes on as after any
// failure of that step: without the update, or with the plain list instead of the archived one.
TEST(NodelistSources, MemoryShortForATextIsReportedAndIgnored) {
    const std::vector<std::string> plainEntries = EntriesOf(SmallList);
    std::string added;
    for (int n = 0; n < 40; ++n) added += ",4,D,L,S,P,300\r\n";
    const std::string newStart = ";A Test list for Friday, January 10, 2025 -- Day number 010 ";
    const std::string made = WithHeader(newStart, SmallBody + added);
    const std::string diff =
        SmallHeader + "D1\r\nA1\r\n" + made.substr(0, made.find('\n') + 1) + "C3\r\nA40\r\n" + added;
    const std::vector<std::string> madeEntries = EntriesOf(made);
    ASSERT_EQ(madeEntries.size(), 43u);
    const std::vector<std::string> none;
    const std::string archived =
        WithHeader(newStart, ",9,Newer_BBS,L,S,P,300\r\n") + "\x1a" + std::string(8000, '\0');
    struct Case {
        const char* what;
        bool archive;
        std::size_t room;
        std::vector<const char*> labels;  // of the boxes, each ignored
        const std::vector<std::string>& entries;
    };
    const Case cases[] = {
        {"room enough for all", false, SmallList.size() + diff.size(), {}, madeEntries},
        {"the list to update",
         false,
         SmallList.size() - 1,
         {"Reading FIDO node listing", "Applying nodelist difference QUORDIFF.010"},
         none},
        {"the difference",
         false,
         diff.size() - 1,
         {"Applying nodelist difference QUORDIFF.010"},
         plainEntries},
        {"the list it makes",
         false,
         diff.size() + 1,
         {"Applying nodelist difference QUORDIFF.010"},
         plainEntries},
        {"an archived list",
         true,
         archived.size() - 1,
         {"Reading nodelist archive QUORLIST.Z10"},
         plainEntries},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        dir.write("QUORLIST.003", SmallList);
        if (c.archive) {
            WriteArchive("QUORLIST.Z10", ARCHIVE_FORMAT_ZIP, "QUORLIST.010", archived);
        } else {
            dir.write("QUORDIFF.010", diff);
        }
        const test::RoomLimited room(c.room);
        Loaded loaded = LoadHere(std::vector<KeyEvent>(c.labels.size(), 'i'));
        ASSERT_TRUE(loaded.run.returned);
        ASSERT_EQ(Script().shots.size(), c.labels.size());
        for (std::size_t shot = 0; shot < c.labels.size(); ++shot) {
            EXPECT_TRUE(Holds(DialogText(shot), c.labels[shot])) << DialogText(shot);
        }
        if (!c.labels.empty()) {
            EXPECT_TRUE(Holds(DialogText(0), "Insufficient memory")) << DialogText(0);
        }
        EXPECT_EQ(loaded.entries, c.entries);
    }
}

// Without the library that unpacks archives, an archived list is reported as such, and Ignore goes on
// with the plain list; once the library can be loaded, the archive is read.
TEST(ArchivedList, AMissingArchiveLibraryIsReportedAndIgnored) {
    ScratchDir dir;
    dir.write("QUORLIST.003", SmallList);
    WriteArchive("QUORLIST.Z10", ARCHIVE_FORMAT_ZIP, "QUORLIST.010",
                 SmallList + ",1,Newer,Here,Sysop,-Unpublished-,300\r\n");
    const char* const saved = ArchiveLibraryName;
    ArchiveLibraryName = "libquorvix-no-such-archive-library.so.13";
    Loaded missing = LoadHere({'i'});
    ArchiveLibraryName = saved;
    ASSERT_TRUE(missing.run.returned);
    ASSERT_EQ(Script().shots.size(), 1u);
    EXPECT_TRUE(Holds(DialogText(0), "Reading nodelist archive QUORLIST.Z10")) << DialogText(0);
    EXPECT_TRUE(Holds(DialogText(0), "libarchive.so.13 is missing")) << DialogText(0);
    const Loaded found = LoadHere({});
    EXPECT_TRUE(Script().shots.empty()) << DialogText(0);
    EXPECT_EQ(found.entries.size(), missing.entries.size() + 1);
}

// The break key acts while an archive is unpacked: in the list, and in the members before it.
TEST(ArchivedList, UnpackingTakesTheBreakKey) {
    const std::string big(4 << 20, '\0');
    const std::pair<int, std::vector<std::pair<std::string, std::string>>> cases[] = {
        {ARCHIVE_FORMAT_ZIP, {{"QUORLIST.010", big}}},
        {ARCHIVE_FORMAT_7ZIP, {{"PADDING.BIN", big}, {"QUORLIST.010", SmallList}}},
    };
    for (const auto& [format, members] : cases) {
        SCOPED_TRACE(format == ARCHIVE_FORMAT_ZIP ? "ZIP" : "7-Zip");
        ScratchDir dir;
        WriteArchive("QUORLIST.Z10", format, members);
        const std::string bytes = dir.read("QUORLIST.Z10");
        const test::RunResult run = RunScripted({}, [&] {
            BreakFlag = 1;
            ArchiveMember member;
            ReadArchiveMember({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, "QUORLIST",
                              ArchiveLimit, member);
        });
        EXPECT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, 255);
        BreakFlag = 0;
    }
}

// The CRC of LHA's headers and data (reflected 0xA001, from 0).
uint16_t LhaCrc(const std::string& bytes) {
    uint16_t crc = 0;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int bit = 0; bit < 8; ++bit)
            crc = crc & 1 ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

void PutLittleEndian(std::string& to, uint32_t value, int bytes) {
    for (int n = 0; n < bytes; ++n) to += static_cast<char>((value >> (8 * n)) & 0xFF);
}

// An LHA archive of one stored file (method -lh0-, a level-0 header), byte by byte as the format lays it
// out: header size and checksum, method, packed and original size, DOS time, attribute, level, name,
// data CRC; then the data and the end mark.
std::string LhaStored(const std::string& name, const std::string& bytes) {
    std::string header = "-lh0-";
    PutLittleEndian(header, static_cast<uint32_t>(bytes.size()), 4);
    PutLittleEndian(header, static_cast<uint32_t>(bytes.size()), 4);
    PutLittleEndian(header, 0x5A210000, 4);  // 1 January 2025, midnight
    header += '\x20';
    header += '\0';
    header += static_cast<char>(name.size());
    header += name;
    PutLittleEndian(header, LhaCrc(bytes), 2);
    unsigned sum = 0;
    for (unsigned char c : header) sum += c;
    std::string lha;
    lha += static_cast<char>(header.size());
    lha += static_cast<char>(sum & 0xFF);
    return lha + header + bytes + '\0';
}

class RealSources : public ::testing::Test {
   protected:
    void SetUp() override {
        const std::filesystem::path path = std::filesystem::path(QUORVIX_NODELISTS) / "fidonet_NODELIST.122";
        if (!std::filesystem::exists(path)) GTEST_SKIP() << "no real nodelists here";
        real = ReadWhole(path);
        // A week older: the real list with lines cut.
        older = MakeDiff(real, ";A FidoNet Nodelist for Friday, April 25, 2014 -- Day number 115 ",
                         {{'C', 50}, {'D', 10}, {'C', 1000}, {'D', 5}})
                    .list;
        const std::vector<std::string> lines = LinesOf(real);
        toReal = MakeDiff(older, ";A FidoNet Nodelist for Friday, May 2, 2014 -- Day number 122 ",
                          {{'C', 50},
                           {'A', 0, {lines.begin() + 51, lines.begin() + 61}},
                           {'C', 1000},
                           {'A', 0, {lines.begin() + 1061, lines.begin() + 1066}}});
        newer = MakeDiff(real, ";A FidoNet Nodelist for Friday, May 9, 2014 -- Day number 129 ",
                         {{'C', 200},
                          {'D', 3},
                          {'A', 0, {",999,New_Board,Somewhere,New_Sysop,1-555-555-0199,300,CM\r\n"}}});
    }

    std::string real;
    std::string older;
    Made toReal;
    Made newer;
};

TEST_F(RealSources, TheMadeDifferenceGivesTheRealListByteForByte) {
    EXPECT_EQ(NodelistCrc(real), 22374) << "the value the real list carries";
    EXPECT_EQ(toReal.list, real.substr(0, real.find('\x1a')));
    std::vector<uint8_t> result;
    EXPECT_EQ(ApplyNodediff(older, toReal.diff, result), StatusSuccess);
    EXPECT_EQ(TextOf(result), toReal.list);
}

TEST_F(RealSources, AChainOfDifferencesIsAppliedInOrder) {
    const std::vector<std::string> expected = EntriesOf(newer.list);
    ASSERT_NE(expected, EntriesOf(real));
    ASSERT_EQ(std::count_if(expected.begin(), expected.end(),
                            [](const std::string& entry) { return Holds(entry, "New Board|Somewhere"); }),
              1);
    ScratchDir dir;
    dir.write("QUORLIST.115", older);
    dir.write("QUORDIFF.129", newer.diff);
    dir.write("QUORDIFF.122", toReal.diff);
    dir.write("QUORDIFF.108",
              ";A FidoNet Nodelist for Friday, April 11, 2014 -- Day number 101 : 00000\r\nC1\r\n");
    Loaded loaded = LoadHere();
    ASSERT_TRUE(loaded.run.returned) << "no dialog";
    EXPECT_EQ(loaded.entries, expected);
}

TEST_F(RealSources, ADifferenceThatFailsIsReportedAndTheOlderListShown) {
    const std::vector<std::string> realEntries = EntriesOf(real);
    std::string wrongCrc = newer.diff;
    wrongCrc[wrongCrc.find("New_Board")] = 'M';
    struct Case {
        const char* what;
        std::string diff129;
        const char* message;
    };
    const Case cases[] = {
        {"wrong CRC", wrongCrc, "Nodelist difference gives a list with a wrong CRC"},
        {"made for another list", newer.diff.substr(newer.diff.find('\n') + 1), "does not fit the nodelist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        dir.write("QUORLIST.115", older);
        dir.write("QUORDIFF.122", toReal.diff);
        dir.write("QUORDIFF.129", c.diff129);
        Loaded loaded = LoadHere({'r', 'i'});
        ASSERT_TRUE(loaded.run.returned);
        ASSERT_EQ(Script().shots.size(), 2u) << "Retry applies it again and fails again";
        EXPECT_TRUE(Holds(DialogText(0), "Applying nodelist difference QUORDIFF.129")) << DialogText(0);
        EXPECT_TRUE(Holds(DialogText(1), c.message)) << DialogText(1);
        EXPECT_EQ(loaded.entries, realEntries) << "the list the first difference made";
    }
}

TEST_F(RealSources, AnArchivedListNewerThanEveryPlainOneIsReadFromTheArchive) {
    const std::vector<std::string> realEntries = EntriesOf(real);
    const std::vector<std::string> olderEntries = EntriesOf(older);
    struct Case {
        const char* archiveName;
        int format;
        const char* member;
    };
    const Case cases[] = {
        {"QUORLIST.Z22", ARCHIVE_FORMAT_ZIP, "QUORLIST.122"},
        {"QUORLIST.722", ARCHIVE_FORMAT_7ZIP, "lists/quorlist.122"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archiveName);
        ScratchDir dir;
        dir.write("QUORLIST.115", older);
        WriteArchive(c.archiveName, c.format, c.member, real);
        Loaded loaded = LoadHere();
        ASSERT_TRUE(loaded.run.returned);
        EXPECT_EQ(loaded.entries, realEntries);
        EXPECT_FALSE(std::filesystem::exists("QUORLIST.122")) << "never unpacked to disk";
    }
    // An archive no newer than the plain list leaves the plain list.
    ScratchDir dir;
    dir.write("QUORLIST.122", older);
    WriteArchive("QUORLIST.Z22", ARCHIVE_FORMAT_ZIP, "QUORLIST.122", real);
    Loaded loaded = LoadHere();
    ASSERT_TRUE(loaded.run.returned);
    EXPECT_EQ(loaded.entries, olderEntries);
}

TEST_F(RealSources, ArchivedDifferencesApplyToAnArchivedList) {
    const std::vector<std::string> expected = EntriesOf(newer.list);
    ScratchDir dir;
    WriteArchive("QUORLIST.Z15", ARCHIVE_FORMAT_ZIP, "QUORLIST.115", older);
    WriteArchive("QUORDIFF.Z22", ARCHIVE_FORMAT_ZIP, "QUORDIFF.122", toReal.diff);
    WriteArchive("QUORDIFF.729", ARCHIVE_FORMAT_7ZIP, "QUORDIFF.129", newer.diff);
    Loaded loaded = LoadHere();
    ASSERT_TRUE(loaded.run.returned);
    EXPECT_EQ(loaded.entries, expected);
}

TEST_F(RealSources, AnLhaArchiveIsRead) {
    ScratchDir dir;
    dir.write("QUORLIST.L22", LhaStored("QUORLIST.122", real));
    Loaded loaded = LoadHere();
    ASSERT_TRUE(loaded.run.returned) << DialogText(0);
    EXPECT_EQ(loaded.entries, EntriesOf(real));
}

TEST_F(RealSources, ABrokenArchiveIsReportedAndThePlainListShown) {
    const std::vector<std::string> olderEntries = EntriesOf(older);
    std::string cut;
    {
        ScratchDir dir;
        WriteArchive("QUORLIST.Z22", ARCHIVE_FORMAT_ZIP, "QUORLIST.122", real);
        cut = dir.read("QUORLIST.Z22");
        cut.resize(cut.size() / 2);
    }
    std::string noList;
    {
        ScratchDir dir;
        WriteArchive("QUORLIST.Z22", ARCHIVE_FORMAT_ZIP, "README.TXT", "no list here\r\n");
        noList = dir.read("QUORLIST.Z22");
    }
    const std::pair<const char*, std::string> cases[] = {
        {"not an archive", "PK\x03\x04 this is no zip at all"},
        {"cut in half", cut},
        {"no nodelist inside", noList},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        ScratchDir dir;
        dir.write("QUORLIST.115", older);
        dir.write("QUORLIST.Z22", bytes);
        Loaded loaded = LoadHere({'i', 'i'});
        ASSERT_TRUE(loaded.run.returned);
        ASSERT_GE(Script().shots.size(), 1u);
        EXPECT_TRUE(Holds(DialogText(0), "Reading nodelist archive QUORLIST.Z22")) << DialogText(0);
        EXPECT_TRUE(Holds(DialogText(0), "Archive damaged or not a nodelist archive")) << DialogText(0);
        EXPECT_EQ(loaded.entries, olderEntries);
    }
}

}  // namespace
}  // namespace quorvix
