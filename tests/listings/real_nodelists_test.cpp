// The reader against real nodelists, read from the shared folder (never copied here). Each entry is
// compared field by field with what a plain line-by-line reading of the same file gives: these
// lists have no short or blank lines, so splitting each line at its commas must agree with the
// character-by-character reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "fileio/files.h"
#include "listings/node_flags.h"
#include "listings/node_search.h"
#include "listings/nodelist.h"
#include "listings/nodelist_sources.h"
#include "support/test_support.h"

namespace quorvix {
namespace {

using test::RunScripted;
using test::ScratchDir;

// What the plain reading says one entry must hold. CarriageReturnsChangeNothing fills it by
// position from a NodeEntry, so a member added or moved here must change there too.
struct Expected {
    NodeKind kind;
    uint16_t zone, net, node;
    std::string systemName, location, sysop, phone, speed;
    bool crashMail = false;
    uint8_t modemType = 0;
    bool errorCorrection = false;
    bool compression = false;
    std::string flags;  // the fields after the speed, joined by commas
};

// Binary mode keeps carriage returns and the 0x1A end mark as they stand in the file; the callers
// deal with them. A file that cannot be opened gives an empty string, not an error.
std::string ReadWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Takes the line by value, so turning underscores into spaces leaves the caller's text alone. A
// line with n commas gives n + 1 fields, empty ones included: ",5,A_B" gives "", "5" and "A B".
std::vector<std::string> SplitFields(std::string line) {
    for (char& c : line) {
        if (c == '_') c = ' ';
    }
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1) {
        fields.push_back(line.substr(start, comma - start));
    }
    fields.push_back(line.substr(start));
    return fields;
}

// Compares whole fields, case included, from index 7 on; before it stand keyword, number, name,
// location, sysop, phone and speed. A later modem flag replaces an earlier one: "HST,V32B" sets 2
// and then 4. V42B sets compression alone, not error correction.
void ApplyFlags(const std::vector<std::string>& fields, Expected& entry) {
    for (std::size_t i = 7; i < fields.size(); ++i) {
        const std::string& flag = fields[i];
        if (flag == "CM") entry.crashMail = true;
        if (flag == "DS") entry.modemType = 1;
        if (flag == "HST") entry.modemType = 2;
        if (flag == "V32") entry.modemType = 3;
        if (flag == "V32B" || flag == "V32b") entry.modemType = 4;
        if (flag == "HAY") entry.modemType = 5;
        if (flag == "MNP" || flag == "V42") entry.errorCorrection = true;
        if (flag == "V42B" || flag == "V42b") entry.compression = true;
    }
}

void SetAddress(Expected& entry, NodeKind kind, uint16_t zone, uint16_t net, uint16_t node) {
    entry.kind = kind;
    entry.zone = zone;
    entry.net = net;
    entry.node = node;
}

// The zone and net are carried from line to line: a Zone or Host line sets them, and the lines
// below take their address from them. Both start at 0, so a list with an entry before such lines
// begins in 0:0, as nodelistdb_nodelist.276 does with 0:0/1.
std::vector<Expected> ReadLineByLine(const std::string& bytes) {
    std::vector<Expected> entries;
    uint16_t zone = 0, net = 0;
    std::istringstream in(bytes.substr(0, bytes.find('\x1a')));
    for (std::string line; std::getline(in, line);) {
        // getline leaves the carriage return of a CR LF line end, which would stick to the last
        // field and keep a final "CM" from matching.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        std::vector<std::string> fields = SplitFields(line);
        // A short line is reported but does not stop the test; the resize pads it with empty
        // fields, so the fixed indexes up to 6 stay in range.
        if (fields.size() < 7) ADD_FAILURE() << "short line: " << line;
        fields.resize(std::max<std::size_t>(fields.size(), 7));
        const auto number = static_cast<uint16_t>(TextToNumber(fields[1]).value);
        Expected entry{};
        if (fields[0] == "Zone") {
            zone = number;
            // Back to 0, so nodes that come before the next Host do not land in a net of the
            // previous zone. The zone's own address repeats its number: Zone 2 gives 2:2/0.
            net = 0;
            SetAddress(entry, ZoneCoordinator, number, number, 0);
        } else if (fields[0] == "Host") {
            net = number;
            SetAddress(entry, RegionalHost, zone, number, 0);
        } else if (fields[0] == "Hub" || fields[0].empty()) {
            SetAddress(entry, fields[0].empty() ? OrdinaryNode : AreaHub, zone, net, number);
        } else {
            // Any other keyword gives no entry and changes neither zone nor net, so the lines
            // after it stay under the last Host.
            continue;
        }
        entry.systemName = fields[2].substr(0, 50);
        entry.location = fields[3].substr(0, 40);
        entry.sysop = fields[4].substr(0, 35);
        entry.phone = fields[5].substr(0, 35);
        entry.speed = fields[6].substr(0, 5);
        // Works on the uncut fields, so a flag counts even when the joined text below is cut
        // before it.
        ApplyFlags(fields, entry);
        for (std::size_t i = 7; i < fields.size(); ++i)
            entry.flags += (i > 7 ? "," : "") + fields[i].substr(0, 50);
        entry.flags.resize(std::min<std::size_t>(entry.flags.size(), 255));
        entries.push_back(entry);
    }
    return entries;
}

void ExpectSame(const NodeEntry& got, const Expected& want, std::size_t index) {
    SCOPED_TRACE("entry " + std::to_string(index) + " " + want.systemName);
    EXPECT_EQ(got.kind, want.kind);
    EXPECT_EQ(got.zone, want.zone);
    EXPECT_EQ(got.net, want.net);
    EXPECT_EQ(got.node, want.node);
    EXPECT_EQ(got.systemName(), want.systemName);
    EXPECT_EQ(got.location(), want.location);
    EXPECT_EQ(got.sysop(), want.sysop);
    EXPECT_EQ(got.phone(), want.phone);
    EXPECT_EQ(got.speed(), want.speed);
    EXPECT_EQ(got.crashMail, want.crashMail);
    EXPECT_EQ(got.modemType, want.modemType);
    EXPECT_EQ(got.errorCorrection, want.errorCorrection);
    EXPECT_EQ(got.compression, want.compression);
    EXPECT_EQ(got.flags(), want.flags);
    // The program's own functions are applied to the expected text, so this checks that the
    // entry's bits fit its flags, not that the functions are right.
    EXPECT_EQ(got.commonFlags, CommonFlagsOf(want.flags));
    EXPECT_EQ(got.userFlagBits, UserFlagBitsOf(want.flags));
}

// The counts are indexed by the value of NodeKind, and the addresses are written as Address writes
// them, zone:net/node.
struct RealList {
    const char* file;
    std::array<int, 4> countsByKind;  // zone coordinators, regional hosts, area hubs, nodes
    const char* firstAddress;
    const char* lastAddress;
    // Digest (below) of the entries as the reader gave them before it read in pieces.
    uint64_t digest;
};

// The two fidonet lists share counts, addresses and digest because they hold the same entries. A
// change to what Digest takes in, or to the order, makes all the stored digests stale.
const RealList RealLists[] = {
    {"nodelistdb_nodelist.002", {5, 296, 310, 4432}, "2:2/0", "5:7211/1", 0x7da9af74b1a72c6a},
    {"nodelistdb_nodelist.216", {4, 260, 332, 5019}, "2:2/0", "4:1201/3", 0x1617c606a6cf971d},
    {"nodelistdb_nodelist.276", {0, 71, 31, 938}, "0:0/1", "0:500/7", 0x8b60eb10ee30c008},
    {"fidonet_NODELIST.122", {4, 211, 171, 1832}, "2:2/0", "4:904/13", 0xcc99bef2a826d3ac},
    {"fidonet_z2_2014-122.txt", {4, 211, 171, 1832}, "2:2/0", "4:904/13", 0xcc99bef2a826d3ac},
    {"tqwnet.233", {1, 3, 3, 152}, "1337:1337/0", "1337:3/236", 0x330591d5e6cbb1f1},
    {"retrox.070", {1, 1, 1, 3}, "555:555/0", "555:1/103", 0x2a476088456ce573},
};

// FNV-1a over every entry (kind, address, modem type, the three flag bits, each text with its
// length) and then the user flags gathered, in their order.
struct Digest {
    uint64_t value = 14695981039346656037u;

    void add(const void* bytes, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) {
            // The XOR comes before the multiplication, which is what makes this FNV-1a and not
            // FNV-1. Going through unsigned char keeps bytes from 0x80 up from being sign-extended
            // over the whole value.
            value ^= static_cast<const unsigned char*>(bytes)[i];
            value *= 1099511628211u;
        }
    }
    void addText(std::string_view text) {
        // The length goes in first, so "ab", "c" and "a", "bc" are hashed as different bytes. One
        // byte holds lengths up to 255.
        const auto size = static_cast<uint8_t>(text.size());
        add(&size, 1);
        add(text.data(), text.size());
    }
};

uint64_t DigestOf(const NodeList& list) {
    Digest digest;
    for (const NodeEntry* entry = list.head; entry != nullptr; entry = entry->next) {
        const uint8_t kind = entry->kind;
        const uint8_t modem = entry->modemType;
        const auto bits =
            static_cast<uint8_t>(entry->crashMail | entry->errorCorrection << 1 | entry->compression << 2);
        digest.add(&kind, 1);
        // The two bytes go in as they lie in memory, so the digest depends on the machine's byte
        // order.
        digest.add(&entry->zone, 2);
        digest.add(&entry->net, 2);
        digest.add(&entry->node, 2);
        digest.add(&modem, 1);
        digest.add(&bits, 1);
        for (uint8_t text = 0; text < NodeTextCount; ++text)
            digest.addText(entry->text(static_cast<NodeText>(text)));
    }
    for (const FilterFlag& flag : UserFlagsOf(list)) digest.addText(flag.name);
    return digest.value;
}

// Reads QUORLIST.001 of the current folder in pieces of about pieceBytes on so many helpers.
NodeList ReadInPieces(std::size_t pieceBytes, unsigned helpers) {
    NodeList list;
    test::RunResult run = RunScripted({}, [&] {
        NodelistReader reader;
        AssignFile(reader.file, "QUORLIST.001");
        // A failed ASSERT leaves just this lambda; the list then stays empty and the caller's
        // digest comparison shows it.
        ASSERT_EQ(OpenForReading(reader.file), StatusSuccess);
        reader.pieceBytes = pieceBytes;
        reader.helpers = helpers;
        list = ReadNodelist(reader);
        CloseFile(reader.file);
    });
    EXPECT_TRUE(run.returned);
    return list;
}

void PrintTo(const RealList& real, std::ostream* out) {
    *out << real.file;
}

std::string Address(const NodeEntry& entry) {
    return std::to_string(entry.zone) + ":" + std::to_string(entry.net) + "/" + std::to_string(entry.node);
}

struct Loaded {
    NodeList list;
    std::string bytes;
};

// Copies the real list into a scratch folder as QUORLIST.001 and reads it there.
bool LoadReal(const char* file, Loaded& loaded) {
    const std::filesystem::path source = std::filesystem::path(QUORVIX_NODELISTS) / file;
    loaded.bytes = ReadWhole(source);
    // Stays in scope over the read, since LoadNodelist takes no path and has to find QUORLIST.001
    // in the current folder.
    ScratchDir dir;
    dir.write("QUORLIST.001", loaded.bytes);
    test::RunResult run = RunScripted({}, [&] { loaded.list = LoadNodelist(); });
    // True means that the run came back, not that the list was found: a missing source gives empty
    // bytes and an empty QUORLIST.001.
    return run.returned;
}

class RealNodelists : public ::testing::TestWithParam<RealList> {
   protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so a machine without the shared folder
        // passes over these tests.
        if (!std::filesystem::is_directory(QUORVIX_NODELISTS)) GTEST_SKIP() << "no real nodelists here";
    }
};

TEST_P(RealNodelists, GiveTheEntriesOfTheirLines) {
    const RealList& real = GetParam();
    Loaded loaded;
    ASSERT_TRUE(LoadReal(real.file, loaded));
    std::vector<Expected> expected = ReadLineByLine(loaded.bytes);
    std::array<int, 4> counts{};
    std::size_t index = 0;
    for (const NodeEntry* entry = loaded.list.head; entry != nullptr; entry = entry->next, ++index) {
        ++counts[entry->kind];
        // The reader may give more entries than expected; the guard keeps the index in range, and
        // the size check below reports the difference.
        if (index < expected.size()) ExpectSame(*entry, expected[index], index);
    }
    EXPECT_EQ(counts, real.countsByKind);
    EXPECT_EQ(index, expected.size());
    ASSERT_NE(loaded.list.head, nullptr);
    EXPECT_EQ(Address(*loaded.list.head), real.firstAddress);
    EXPECT_EQ(Address(*loaded.list.tail), real.lastAddress);
    ReleaseNodelist(loaded.list);
}

TEST_P(RealNodelists, GiveTheEntriesOfEarlierReadingsWholeAndInPieces) {
    const RealList& real = GetParam();
    Loaded loaded;
    ASSERT_TRUE(LoadReal(real.file, loaded));
    EXPECT_EQ(DigestOf(loaded.list), real.digest);
    ReleaseNodelist(loaded.list);
    ScratchDir dir;
    dir.write("QUORLIST.001", loaded.bytes);
    // Pieces from shorter than a line to many lines long, with one to eight helpers, put the cuts
    // in different places; the digest must not depend on them.
    const std::pair<std::size_t, unsigned> plans[] = {{1, 1}, {300, 3}, {4096, 2}, {65536, 4}, {200000, 8}};
    for (const auto& [pieceBytes, helpers] : plans) {
        NodeList list = ReadInPieces(pieceBytes, helpers);
        EXPECT_EQ(DigestOf(list), real.digest) << pieceBytes << " bytes a piece, " << helpers << " helpers";
        ReleaseNodelist(list);
    }
}

INSTANTIATE_TEST_SUITE_P(Shared, RealNodelists, ::testing::ValuesIn(RealLists),
                         [](const auto& info) { return test::CaseName(info.param.file); });

TEST(RealNodelistLineEnds, CarriageReturnsChangeNothing) {
    if (!std::filesystem::is_directory(QUORVIX_NODELISTS)) GTEST_SKIP() << "no real nodelists here";
    Loaded withCr, withoutCr;
    ASSERT_TRUE(LoadReal("fidonet_NODELIST.122", withCr));
    ASSERT_TRUE(LoadReal("fidonet_z2_2014-122.txt", withoutCr));
    const NodeEntry* a = withCr.list.head;
    const NodeEntry* b = withoutCr.list.head;
    std::size_t index = 0;
    // Stops at the end of the shorter list; both pointers must then be null, which shows that the
    // lengths are equal.
    for (; a != nullptr && b != nullptr; a = a->next, b = b->next, ++index) {
        SCOPED_TRACE("entry " + std::to_string(index));
        ExpectSame(*a,
                   Expected{b->kind, b->zone, b->net, b->node, std::string(b->systemName()),
                            std::string(b->location()), std::string(b->sysop()), std::string(b->phone()),
                            std::string(b->speed()), b->crashMail, b->modemType, b->errorCorrection,
                            b->compression, std::string(b->flags())},
                   index);
    }
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(index, 2218u);
    ReleaseNodelist(withCr.list);
    ReleaseNodelist(withoutCr.list);
}

// A list long enough to be read in pieces as the file's size chooses them gives the entries of the
// reading one character at a time (the way the reader goes while a test fault is waiting).
TEST(RealNodelistPieces, ALongListReadInPiecesIsTheListReadWhole) {
    if (!std::filesystem::is_directory(QUORVIX_NODELISTS)) GTEST_SKIP() << "no real nodelists here";
    const std::string real = ReadWhole(std::filesystem::path(QUORVIX_NODELISTS) / "nodelistdb_nodelist.002");
    // Without this cut the end mark of the first copy would hide the copies after it.
    const std::string text = real.substr(0, real.find('\x1a'));
    std::string repeated;
    while (repeated.size() < 3 * 1024 * 1024) repeated += text;
    ScratchDir dir;
    dir.write("QUORLIST.001", repeated);
    NodeList pieces, whole;
    ASSERT_TRUE(RunScripted({}, [&] { pieces = LoadNodelist(); }).returned);
    // The waiting fault switches the reader to single characters, and INT_MAX puts it too far off
    // to strike in this read. The reading in pieces has to come before it, and ClearFileFaults
    // after it, so that later tests are not affected.
    InjectFileFault(FileOp::Read, INT_MAX, StatusReadFault);
    ASSERT_TRUE(RunScripted({}, [&] { whole = LoadNodelist(); }).returned);
    ClearFileFaults();
    std::size_t count = 0;
    for (const NodeEntry* entry = whole.head; entry != nullptr; entry = entry->next) ++count;
    // One copy has 5 + 296 + 310 + 4432 = 5043 entries; more than five copies' worth shows that
    // the equal digests do not come from two empty lists.
    EXPECT_GT(count, 5043u * 5);
    EXPECT_EQ(DigestOf(pieces), DigestOf(whole));
    ReleaseNodelist(pieces);
    ReleaseNodelist(whole);
}

}  // namespace
}  // namespace quorvix
