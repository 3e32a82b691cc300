/*
 * Loads small nodelists from scratch files and checks what is done with their entries: searching
 * for text, going to an address, filtering by kind and flags, putting flags into words and writing
 * an entry back as its line. LoadNodelist builds the list, ListEntries collects pointers to its
 * entries and ApplyFilter chooses from those the ones shown, so the pointers last only until
 * ReleaseNodelist. Searches and filters are also compared with slow plain versions written here.
 * The flag tests tie the bits kept with an entry to the rows of the flag table.
 */
#include "listings/node_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <vector>

#include "listings/node_flags.h"
#include "listings/nodelist_sources.h"
#include "support/test_support.h"

namespace quorvix {
namespace {

using test::RunScripted;
using test::ScratchDir;

// A small net: zone 2 with its coordinator, net 5020 with a hub and nodes, net 450 with one node.
const std::string SmallList =
    "Zone,2,Europe_Zone,Brussels_BE,Ann_Coord,32-3-555-0100,33600,CM,IBN,INA:zone.example.org\r\n"
    "Host,5020,Moscow_Net,Moscow_RU,Boris_Host,7-495-555-0101,9600,CM,IBN:24555,U,NEC\r\n"
    "Hub,100,Red_Square_Hub,Moscow_RU,Cyril_Hub,7-495-555-0102,9600,MO,ITN\r\n"
    ",101,Birch_BBS,Tver_RU,Dasha_Op,7-482-555-0103,2400,XA,UNEC\r\n"
    ",102,Volga_Point,Samara_RU,Egor_Op,-Unpublished-,300,CM,IBN,U,ENC\r\n"
    "Host,450,Lisboa_Net,Lisbon_PT,Filipa_Host,351-21-555-0104,9600,CM,ITN:2323\r\n"
    ",7,Tagus_BBS,Lisbon_PT,Gil_Moscow,351-21-555-0105,9600,V34,IBN\r\n";

// Holds the seven entries of SmallList, unfiltered, in the order of the file: 0 Europe Zone 2:2/0,
// 1 Moscow Net 2:5020/0, 2 Red Square Hub 2:5020/100, 3 Birch BBS 2:5020/101, 4 Volga Point
// 2:5020/102, 5 Lisboa Net 2:450/0 and 6 Tagus BBS 2:450/7. The tops in the tests below are these
// indexes.
class SmallNodelist : public ::testing::Test {
   protected:
    void SetUp() override {
        // The directory lasts only until SetUp ends. The tests work on the list in memory and do
        // not need the file any more.
        ScratchDir dir;
        dir.write("QUORLIST.001", SmallList);
        ASSERT_TRUE(RunScripted({}, [&] { list = LoadNodelist(); }).returned);
        ASSERT_TRUE(ListEntries(list, listed));
        ApplyFilter(listed, NodeFilter{}, shown);
        ASSERT_EQ(shown.entries.size(), 7u);
    }
    void TearDown() override { ReleaseNodelist(list); }
    // Gives "-" for no entry, the same mark the case tables use, so found and not found compare
    // alike. The index is one into the shown entries, not into the whole list.
    std::string NameAt(std::optional<std::size_t> at) const {
        return at ? std::string(shown.entries[*at]->systemName()) : "-";
    }
    NodeList list;
    std::vector<NodeEntry*> listed;
    ShownEntries shown;
};

struct FindCase {
    const char* what;
    // The index of the entry at the top of the screen, next to which the search begins.
    std::size_t top;
    std::string text;
    int direction;
    const char* found;  // "-" for none
};

// The search begins beside the top, goes round the end or the start, and comes to the top entry
// last. From 6, "moscow" wraps to entry 1, while backwards from 4 it passes Birch BBS and stops at
// entry 2 for its location. Underlines of the file are blanks in the entries, so "Red Square" is
// found and "Red_Square" or "_RU" is not. An empty text finds nothing.
const FindCase FindCases[] = {
    {"a name, in another case", 0, "birch", +1, "Birch BBS"},
    {"a location", 0, "samara", +1, "Volga Point"},
    {"a sysop", 0, "Gil", +1, "Tagus BBS"},
    {"a telephone number", 0, "351-21-555-0104", +1, "Lisboa Net"},
    {"an address prefix", 0, "2:5020/", +1, "Moscow Net"},
    {"an address prefix, the next one", 1, "2:5020/", +1, "Red Square Hub"},
    {"an address anywhere", 0, "/102", +1, "Volga Point"},
    {"from the entry after the top", 3, "RU", +1, "Volga Point"},
    {"round the end", 6, "moscow", +1, "Moscow Net"},
    {"the top entry itself last", 6, "Tagus", +1, "Tagus BBS"},
    {"backwards", 4, "_RU", -1, "-"},
    {"backwards from the top", 4, "moscow", -1, "Red Square Hub"},
    {"backwards round the start", 0, "lisbon", -1, "Tagus BBS"},
    {"a sysop's name found in the location first", 2, "moscow", +1, "Tagus BBS"},
    {"nothing", 0, "Atlantis", +1, "-"},
    {"an empty text", 0, "", +1, "-"},
    {"blanks as written", 0, "Red Square", +1, "Red Square Hub"},
    {"the underline as written in the file", 0, "Red_Square", +1, "-"},
};

class FindTextCases : public SmallNodelist, public ::testing::WithParamInterface<FindCase> {};

TEST_P(FindTextCases, FindsTheNearestEntry) {
    const FindCase& c = GetParam();
    shown.top = c.top;
    EXPECT_EQ(NameAt(FindText(shown, c.text, c.direction)), c.found);
}

// The what texts become the names of the tests, and gtest wants these to differ within a suite.
INSTANTIATE_TEST_SUITE_P(Search, FindTextCases, ::testing::ValuesIn(FindCases),
                         [](const auto& info) { return test::CaseName(info.param.what); });

// The entry FindText should give, found the plain way: each text and the address on its own.
std::optional<std::size_t> FindPlainly(const ShownEntries& shown, std::string_view text) {
    auto folded = [](std::string_view from) {
        std::string to(from);
        // tolower is defined for the values of an unsigned char, so a character past 0x7F must not
        // arrive there as a negative number.
        for (char& c : to) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return to;
    };
    const std::string needle = folded(text);
    // An address is made of digits, ':' and '/', so a text with any other character cannot be part
    // of one.
    const bool addressLike = text.find_first_not_of("0123456789:/") == std::string_view::npos;
    for (std::size_t step = 1; step <= shown.entries.size(); ++step) {
        // Steps from 1 to the number of entries visit the top itself last. With 7 entries and top
        // 5 the order is 6, 0, 1, 2, 3, 4, 5.
        const std::size_t at = (shown.top + step) % shown.entries.size();
        const NodeEntry& entry = *shown.entries[at];
        const std::string address =
            std::to_string(entry.zone) + ":" + std::to_string(entry.net) + "/" + std::to_string(entry.node);
        // The texts are searched one by one, so a piece that begins at the end of one and runs on
        // into the next does not count.
        for (std::string_view hay : {entry.systemName(), entry.location(), entry.sysop(), entry.phone()}) {
            if (folded(hay).find(needle) != std::string::npos) return at;
        }
        if (addressLike && address.find(needle) != std::string::npos) return at;
    }
    return std::nullopt;
}

TEST_F(SmallNodelist, FindsWhatAPlainSearchFinds) {
    // Every piece of every entry's texts and address, in both cases, from every top; and pieces that
    // reach from one text into the next, which count only where they stand whole in one text.
    std::vector<std::string> texts;
    for (const NodeEntry* entry : shown.entries) {
        // Joined without anything between them, so that some of the pieces cut below run across
        // the border of two texts.
        const std::string joined = std::string(entry->systemName()) + std::string(entry->location()) +
                                   std::string(entry->sysop()) + std::string(entry->phone());
        texts.push_back(joined);
        texts.push_back(std::to_string(entry->zone) + ":" + std::to_string(entry->net) + "/" +
                        std::to_string(entry->node));
    }
    std::size_t pieces = 0;
    for (const std::string& text : texts) {
        for (std::size_t from = 0; from < text.size(); ++from) {
            // Lengths go 1, 4, 7 and so on up to 19, which keeps the number of pieces down and
            // still gives short and long ones from each position.
            for (std::size_t length = 1; from + length <= text.size() && length <= 20; length += 3) {
                std::string piece = text.substr(from, length);
                for (int upper = 0; upper < 2; ++upper) {
                    if (upper)
                        for (char& c : piece)
                            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                    // The top itself is the loop variable, so afterwards it stands one past the
                    // last entry. The next round sets it back to 0 before it is used.
                    for (shown.top = 0; shown.top < shown.entries.size(); ++shown.top) {
                        ASSERT_EQ(FindText(shown, piece, +1), FindPlainly(shown, piece)) << piece;
                    }
                    ++pieces;
                }
            }
        }
    }
    // Guards against a test that passes because hardly any piece was tried.
    EXPECT_GT(pieces, 1000u);
}

struct GoCase {
    std::string text;
    // Separates a text that is no address from an address that no entry has: "5020/999" is read
    // but not found, while "5020" is not read as an address at all.
    bool address;  // the text is an address
    const char* found;
};

TEST_F(SmallNodelist, GoesToTheFirstEntryAtAnAddress) {
    shown.top = 3;  // Birch BBS, in zone 2
    // A missing zone is taken from the top entry, so "450/7" means 2:450/7, and a missing node is
    // 0, so "2:5020" is the host. Blanks round the address do no harm. A number without ':' or
    // '/', a missing node after the '/', a net of 70000, a second ':' and a minus sign are
    // refused.
    const GoCase cases[] = {
        {"2:5020/101", true, "Birch BBS"},
        {"2:5020", true, "Moscow Net"},
        {"450/7", true, "Tagus BBS"},
        {" 2:2/0 ", true, "Europe Zone"},
        {"2:450/0", true, "Lisboa Net"},
        {"3:5020/101", true, "-"},
        {"5020/999", true, "-"},
        {"5020", false, "-"},
        {"2:5020/", false, "-"},
        {"Moscow", false, "-"},
        {"2:70000/1", false, "-"},
        {"1:2:3/4", false, "-"},
        {"", false, "-"},
        {"-1/2", false, "-"},
    };
    for (const GoCase& c : cases) {
        // The top stays at Birch BBS for the whole loop, so the zone handed over is 2 in each
        // case.
        const std::optional<NodeAddress> address = ParseAddress(c.text, shown.topEntry()->zone);
        EXPECT_EQ(address.has_value(), c.address) << c.text;
        // Without an address there is nothing to look up, and "-" is compared straight away.
        EXPECT_EQ(address ? NameAt(FindAddress(shown, *address)) : "-", c.found) << c.text;
    }
}

struct FilterCase {
    const char* what;
    NodeFilter filter;
    std::vector<std::string> names;
};

// A filter is a set of kind bits, where 0 lets any kind through, and a list of flags, each with
// its name and whether it is a user flag. An entry must be of one of the kinds and carry all of
// the flags. IBN also matches IBN:24555, as the value is left aside, but the plain flag ENC does
// not match the ENC that follows U, nor does the user flag NEC match UNEC.
const FilterCase FilterCases[] = {
    {"no filter",
     {},
     {"Europe Zone", "Moscow Net", "Red Square Hub", "Birch BBS", "Volga Point", "Lisboa Net", "Tagus BBS"}},
    {"hosts", {KindBit(RegionalHost), {}}, {"Moscow Net", "Lisboa Net"}},
    {"kinds are any of",
     {KindBit(RegionalHost) | KindBit(AreaHub), {}},
     {"Moscow Net", "Red Square Hub", "Lisboa Net"}},
    {"a flag with and without a value",
     {0, {{"IBN"}}},
     {"Europe Zone", "Moscow Net", "Volga Point", "Tagus BBS"}},
    {"flags are all of", {0, {{"IBN"}, {"CM"}}}, {"Europe Zone", "Moscow Net", "Volga Point"}},
    {"kinds with flags", {KindBit(OrdinaryNode), {{"IBN"}, {"CM"}}}, {"Volga Point"}},
    {"a flag by its name only", {0, {{"ITN"}}}, {"Red Square Hub", "Lisboa Net"}},
    {"letter case aside", {0, {{"v34"}}}, {"Tagus BBS"}},
    {"a user flag after U", {0, {{"NEC", true}}}, {"Moscow Net"}},
    {"an old user flag kept whole", {0, {{"UNEC", true}}}, {"Birch BBS"}},
    {"a user flag is no plain flag", {0, {{"ENC"}}}, {}},
    {"nothing matches", {KindBit(ZoneCoordinator), {{"MO"}}}, {}},
};

class FilterCaseTest : public SmallNodelist, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterCaseTest, ShowsTheMatchingEntriesInOrder) {
    const FilterCase& c = GetParam();
    // Filters into the same shown entries that SetUp filled, so each case also checks that the
    // earlier seven are replaced.
    ApplyFilter(listed, c.filter, shown);
    std::vector<std::string> names;
    for (const NodeEntry* entry : shown.entries) names.emplace_back(entry->systemName());
    EXPECT_EQ(names, c.names);
    // The top must be an index of a shown entry, or 0 when nothing is shown.
    EXPECT_LT(shown.top, std::max<std::size_t>(shown.entries.size(), 1));
}

INSTANTIATE_TEST_SUITE_P(Filter, FilterCaseTest, ::testing::ValuesIn(FilterCases),
                         [](const auto& info) { return test::CaseName(info.param.what); });

TEST_F(SmallNodelist, AFilterKeepsTheTopWhereItWas) {
    shown.top = 3;  // Birch BBS
    // The hosts are entries 1 and 5. The old top was 3, so the new one is Lisboa Net, now at index
    // 1 of two.
    ApplyFilter(listed, NodeFilter{KindBit(RegionalHost), {}}, shown);
    EXPECT_EQ(NameAt(shown.top), "Lisboa Net") << "the first host at or after the old top";
    // Taking the filter away keeps the entry and not the index: Lisboa Net goes from index 1 back
    // to 5.
    ApplyFilter(listed, NodeFilter{}, shown);
    EXPECT_EQ(NameAt(shown.top), "Lisboa Net");
    shown.top = 6;
    ApplyFilter(listed, NodeFilter{KindBit(AreaHub), {}}, shown);
    EXPECT_EQ(NameAt(shown.top), "Red Square Hub") << "none after it: the last before it";
}

// The memory for the lists of entries is taken once, for all of them: where it cannot be had, the lists
// stay as they were; once it was had, no filter needs any more.
TEST_F(SmallNodelist, OnlyTheFirstFilterOfAListTakesMemory) {
    // In force until the end of the test. The shown entries of the fixture got their room in
    // SetUp, so the two filters that follow succeed under it.
    const test::RoomLimited none(0);
    EXPECT_TRUE(ApplyFilter(listed, NodeFilter{KindBit(RegionalHost), {}}, shown));
    EXPECT_EQ(shown.entries.size(), 2u);
    EXPECT_TRUE(ApplyFilter(listed, NodeFilter{}, shown));
    EXPECT_EQ(shown.entries, listed);

    // This one has had no room yet, so its first filter fails and must leave the single entry in
    // place.
    ShownEntries fresh;
    fresh.entries = {listed[0]};
    EXPECT_FALSE(ApplyFilter(listed, NodeFilter{}, fresh));
    EXPECT_EQ(fresh.entries, std::vector<NodeEntry*>{listed[0]});
    std::vector<NodeEntry*> relisted = {listed[1]};
    // Unlike a failed ApplyFilter, a failed ListEntries leaves the vector empty and not as it was.
    EXPECT_FALSE(ListEntries(list, relisted));
    EXPECT_TRUE(relisted.empty());
}

// A real list carries hundreds of distinct user flags, and the filter may mark any number of them:
// each counts, the 65th as much as the first.
TEST(FilterByUserFlags, EveryMarkedFlagCountsHoweverMany) {
    // "U" and 80 times a comma with two characters make 241 characters, so none of the flags is
    // cut off.
    constexpr int flagCount = 80;  // as many two-character flags as the 255 characters of flags hold
    auto flagName = [](int n) {
        // Gives A0 to A9, then B0 and so on: 63 is G3 and the last, 79, is H9.
        return std::string{static_cast<char>('A' + n / 10), static_cast<char>('0' + n % 10)};
    };
    // Each system lacks one flag (the one its node number names), or none.
    auto line = [&](int node, int lacking) {
        const std::string number = std::to_string(node);
        std::string text = ",";
        text.append(number).append(",Sys_").append(number).append(",Here,Op,-Unpublished-,300,U");
        for (int n = 0; n < flagCount; ++n) {
            if (n != lacking) text.append(",").append(flagName(n));
        }
        return text.append("\r\n");
    };
    // The node number is the lacking flag plus 2, so Sys 1 lacks none, Sys 2 lacks flag 0 and Sys
    // 65, 66, 67 and 81 lack flags 63, 64, 65 and 79.
    const int lackings[] = {-1, 0, 63, 64, 65, flagCount - 1};
    std::string text;
    for (int lacking : lackings) text += line(lacking + 2, lacking);
    ScratchDir dir;
    dir.write("QUORLIST.001", text);
    NodeList list;
    ASSERT_TRUE(RunScripted({}, [&] { list = LoadNodelist(); }).returned);
    std::vector<NodeEntry*> listed;
    ASSERT_TRUE(ListEntries(list, listed));
    ASSERT_EQ(listed.size(), std::size(lackings));
    ASSERT_EQ(UserFlagsOf(list).size(), static_cast<std::size_t>(flagCount));

    struct Case {
        const char* what;
        int firstMarked;
        int marked;
        std::vector<std::string> names;
    };
    // A system is shown unless its lacking flag is among those marked. Marking 0 to 63 drops Sys 2
    // and Sys 65, marking flag 64 as well drops Sys 66, and flag 65 then drops Sys 67. The last 70
    // are flags 10 to 79, so Sys 2 with its lacking flag 0 stays.
    const Case cases[] = {
        {"64 flags", 0, 64, {"Sys 1", "Sys 66", "Sys 67", "Sys 81"}},
        {"65 flags", 0, 65, {"Sys 1", "Sys 67", "Sys 81"}},
        {"66 flags", 0, 66, {"Sys 1", "Sys 81"}},
        {"every flag", 0, flagCount, {"Sys 1"}},
        {"the last 70 flags", flagCount - 70, 70, {"Sys 1", "Sys 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NodeFilter filter;
        for (int n = c.firstMarked; n < c.firstMarked + c.marked; ++n)
            filter.flags.push_back({flagName(n), true});
        ShownEntries shown;
        ApplyFilter(listed, filter, shown);
        std::vector<std::string> names;
        for (const NodeEntry* entry : shown.entries) names.emplace_back(entry->systemName());
        EXPECT_EQ(names, c.names);
    }
    ReleaseNodelist(list);
}

// The user flags are gathered, and each entry's bits set, as the entry keeps its flags, whichever way
// its line was read: in one pass, field by field (a carriage return inside it, which is dropped), or
// with its flags cut at the 255 characters kept. A filter by each gathered flag shows exactly the
// entries that carry it.
TEST(FilterByUserFlags, GatheredAsTheEntriesKeepThemHoweverTheLineIsRead) {
    // Six flags of 40 characters (a field keeps 50), then two more: the last is cut to "LA".
    std::string longFlags = "U";
    // "U" and six times 41 characters are 247, and ",LATE" makes 252. Of ",LATEST" the three
    // characters ",LA" still fit into 255.
    for (char c = 'A'; c < 'G'; ++c) longFlags.append(",").append(40, c);
    longFlags += ",LATE,LATEST";
    // The third line holds the carriage return that is dropped, so its flag is kept as REC. The
    // second has an empty field after U, which must not be gathered as a flag, and the fifth has
    // no user flags at all.
    const std::string lines[] = {
        ",1,One,Here,Op,-Unpublished-,300,CM,U,ENC,Big_Flag\r\n",
        ",2,Two,Here,Op,-Unpublished-,300,UNEC,XA,U,,ENC\r\n",
        ",3,Three,Here,Op,-Unpublished-,300,U,R\rEC,ENC\r\n",
        ",4,Four,Here,Op,-Unpublished-,300," + longFlags + "\r\n",
        ",5,Five,Here,Op,-Unpublished-,300,CM,IBN\r\n",
    };
    std::string text;
    for (const std::string& line : lines) text += line;
    ScratchDir dir;
    dir.write("QUORLIST.001", text);
    NodeList list;
    ASSERT_TRUE(RunScripted({}, [&] { list = LoadNodelist(); }).returned);
    std::vector<NodeEntry*> listed;
    ASSERT_TRUE(ListEntries(list, listed));
    ASSERT_EQ(listed.size(), std::size(lines));

    std::vector<FilterFlag> expected = {{"Big Flag", true}, {"ENC", true}, {"LA", true},
                                        {"LATE", true},     {"REC", true}, {"UNEC", true}};
    for (char c = 'A'; c < 'G'; ++c) expected.push_back({std::string(40, c), true});
    // The gathered flags come in the order of their names, whatever their order in the file.
    std::sort(expected.begin(), expected.end(),
              [](const FilterFlag& a, const FilterFlag& b) { return a.name < b.name; });
    EXPECT_EQ(UserFlagsOf(list), expected);
    for (const FilterFlag& flag : expected) {
        SCOPED_TRACE(flag.name.substr(0, 10));
        ShownEntries shown;
        ApplyFilter(listed, NodeFilter{0, {flag}}, shown);
        std::vector<const NodeEntry*> carrying;
        for (const NodeEntry* entry : listed) {
            bool carries = false;
            // Walks the flags as text, without the bits that the filter goes by, so the two ways
            // check each other.
            ForEachFlag(entry->flags(),
                        [&](const NodeFlag& each) { carries |= each.user && each.text == flag.name; });
            if (carries) carrying.push_back(entry);
        }
        // The copy is there to get pointers to const entries, which can be compared with those in
        // carrying. The order counts too.
        EXPECT_EQ(std::vector<const NodeEntry*>(shown.entries.begin(), shown.entries.end()), carrying);
        // Two empty lists would be equal as well, so a flag that no entry carries has to fail
        // here.
        EXPECT_FALSE(carrying.empty());
    }
    ReleaseNodelist(list);
}

TEST_F(SmallNodelist, GathersTheUserFlagsOnce) {
    // Sorted by name, although the file has NEC first. UNEC counts as a user flag without a U
    // before it, whereas IBN and CM, which stand before the U, are left out.
    const std::vector<FilterFlag> expected = {{"ENC", true}, {"NEC", true}, {"UNEC", true}};
    EXPECT_EQ(UserFlagsOf(list), expected);
}

struct FlagCase {
    std::string flags;
    std::vector<std::string> described;  // "text = words"
};

TEST(NodeFlags, PutsEveryFlagInWords) {
    // The U that begins the user flags is not described itself, but an empty field is. In a T flag
    // the letters A to X are the hours 0 to 23 and a small letter adds half an hour, so TVd runs
    // from 21:00 to 03:30; z lies past x, which makes Tzz unknown. A value that means nothing to
    // its flag is put in brackets, as with CM:7.
    const FlagCase cases[] = {
        {"CM,MO", {"CM = continuous mail: takes mail at any hour", "MO = mail only: no human callers"}},
        {"IBN,IBN:24555,IBN:bbs.example.org:24555",
         {"IBN = binkp mail sessions over the internet, port 24554",
          "IBN:24555 = binkp mail sessions over the internet, port 24555",
          "IBN:bbs.example.org:24555 = binkp mail sessions over the internet, at bbs.example.org:24555"}},
        {"INA:bbs.example.org,INA",
         {"INA:bbs.example.org = internet host name: bbs.example.org", "INA = internet host name"}},
        {"v32b,V42b", {"v32b = modem: ITU-T V.32bis, 14400 bps", "V42b = compression: V.42bis"}},
        {"CM:7", {"CM:7 = continuous mail: takes mail at any hour (value 7)"}},
        {"QQX,Q:1", {"QQX = unknown flag", "Q:1 = unknown flag"}},
        {"#02,!20",
         {"#02 = mail hour: takes mail at 02:00 UTC",
          "!20 = mail hour: takes mail at 20:00 UTC, no Bell 212A calls"}},
        {"TVd,TAX,Tzz",
         {"TVd = online from 21:00 to 03:30 UTC", "TAX = online from 00:00 to 23:00 UTC",
          "Tzz = unknown flag"}},
        {"U,ENC,XYZ", {"ENC = user flag: takes encrypted mail", "XYZ = user flag"}},
        {"UNEC,U NC NEC", {"UNEC = user flag: net echomail coordinator", "U NC NEC = user flag"}},
        {"CM,,MO",
         {"CM = continuous mail: takes mail at any hour", " = an empty flag field",
          "MO = mail only: no human callers"}},
    };
    for (const FlagCase& c : cases) {
        std::vector<std::string> described;
        // Flags are handed over from left to right, so the descriptions are compared in the order
        // of the text.
        ForEachFlag(c.flags, [&](const NodeFlag& flag) {
            described.push_back(std::string(flag.text) + " = " + DescribeFlag(flag));
        });
        EXPECT_EQ(described, c.described) << c.flags;
    }
}

TEST(NodeFlags, EveryRowOfTheTableIsKnownByItsName) {
    for (const FlagMeaning& row : FlagMeanings) {
        const NodeFlag flag{row.name, row.name, "", row.user};
        const std::string words = DescribeFlag(flag);
        EXPECT_NE(words.find(row.meaning), std::string::npos) << row.name;
        EXPECT_EQ(words.find("unknown"), std::string::npos) << row.name;
        EXPECT_FALSE(row.meaning.empty()) << row.name;
        // A row has a default port exactly when its value is a port or host: one without the other
        // fails.
        EXPECT_EQ(row.value == FlagValue::PortOrHost, !row.defaultPort.empty()) << row.name;
    }
    for (std::size_t i = 0; i < FlagMeanings.size(); ++i) {
        for (std::size_t j = i + 1; j < FlagMeanings.size(); ++j) {
            // The same name may stand twice if one row is a plain flag and the other a user flag,
            // as the two are looked up apart.
            EXPECT_FALSE(FlagMeanings[i].user == FlagMeanings[j].user &&
                         SameFlagName(FlagMeanings[i].name, FlagMeanings[j].name))
                << FlagMeanings[i].name << " twice";
        }
    }
}

TEST(NodeFlags, CommonFlagsAreTheBitsOfTheirRows) {
    struct CommonCase {
        std::string flags;
        std::vector<std::string_view> common;  // by their rows' names
        bool user;
    };
    // Names that merely begin like a common one have no bit, and a value after ':' is left aside.
    // After U a plain name no longer counts, so the CM in "MO,U,ENC,CM" is missing, while LO after
    // UNEC still counts. The mark for user flags needs a flag that is not empty: "XA,U," does not
    // set it, "U,,IEM" does.
    const CommonCase cases[] = {
        {"", {}, false},
        {"CM,XA,XX", {"CM", "XA", "XX"}, false},
        {"cm,v32b,IBN:24555,INA:bbs.example.org,ISDN", {"CM", "V32B", "IBN", "INA", "ISDN"}, false},
        {"CMM,IBNX,ISDN1,V32,HST,C", {}, false},
        {"MO,U,ENC,CM", {"MO"}, true},
        {"UNEC,LO", {"LO"}, true},
        {"XA,U,", {"XA"}, false},
        {"U,,IEM", {}, true},
    };
    auto rowBit = [](std::string_view name) {
        for (std::size_t row = 0; row < CommonFlagCount; ++row) {
            // The bit is the index of the row, so the common flags have to be the first rows of
            // the table, and moving one changes its bit.
            if (FlagMeanings[row].name == name) return uint32_t{1} << row;
        }
        // Marks the test as failed but goes on; the 0 then adds no bit to the expected ones.
        ADD_FAILURE() << name << " is no common flag";
        return uint32_t{0};
    };
    for (const CommonCase& c : cases) {
        uint32_t expected = c.user ? CarriesUserFlags : 0;
        for (std::string_view name : c.common) expected |= rowBit(name);
        EXPECT_EQ(CommonFlagsOf(c.flags), expected) << c.flags;
    }
    for (std::size_t row = 0; row < CommonFlagCount; ++row)
        EXPECT_EQ(CommonFlagBit(FlagMeanings[row].name), uint32_t{1} << row) << FlagMeanings[row].name;
}

TEST(NodeFlags, ANameOneCharacterAwayFromACommonOneHasNoBit) {
    // Letter case aside means only the letters: the characters that sit 0x20 away from a letter or
    // a digit (@ and `, [ and {, control characters and digits) and those past 0x7F tell names apart.
    for (std::size_t row = 0; row < CommonFlagCount; ++row) {
        const std::string name(FlagMeanings[row].name);
        for (std::size_t at = 0; at < name.size(); ++at) {
            const auto c = static_cast<uint8_t>(name[at]);
            for (const uint8_t other : {static_cast<uint8_t>(c ^ 0x20), static_cast<uint8_t>(c ^ 0x80),
                                        static_cast<uint8_t>(c ^ 0xA0)}) {
                std::string changed = name;
                changed[at] = static_cast<char>(other);
                // Changing the 0x20 bit of a letter only changes its case, so M and m share a bit.
                // The digit 3 (0x33) becomes 0x13, a control character, which must give 0.
                const bool sameLetter = std::isalpha(c) != 0 && other == (c ^ 0x20);
                EXPECT_EQ(CommonFlagBit(changed), sameLetter ? uint32_t{1} << row : 0u)
                    << name << " with byte " << at << " as " << int{other};
            }
        }
        // A common name with its last character doubled is longer than the name and has no bit
        // either.
        EXPECT_EQ(CommonFlagBit(name + name.back()), 0u) << name;
    }
}

TEST(NodeFlags, AnEntryKeepsTheCommonFlagsOfTheFlagsItKeeps) {
    // The reader's one pass over a line and its field-by-field reading (a carriage return inside the
    // line) give the bits of the flags as kept, also where the flags are cut at 255 characters.
    std::string many;
    // Each round adds 10 characters, 500 in all, far more than the 255 that are kept.
    for (int i = 0; i < 50; ++i) many += ",IBN:2455" + std::to_string(i % 10);
    // In the second text MO, U and ENC lie past the cut and must leave no bits. The last one is 2
    // + 250 + 3 = 255 characters long, so its LO just fits.
    const std::string cases[] = {"CM,IBN,U,ENC", "CM" + many + ",MO,U,ENC", "CM,XA,U,",
                                 "CM" + many.substr(0, 250) + ",LO"};
    for (const std::string& flags : cases) {
        for (const std::string& location : {std::string("L"), std::string("L\r")}) {
            ScratchDir dir;
            dir.write("QUORLIST.001", ",1,N," + location + ",S,P,300," + flags + "\r\n");
            NodeList list;
            ASSERT_TRUE(RunScripted({}, [&] { list = LoadNodelist(); }).returned);
            ASSERT_NE(list.head, nullptr);
            EXPECT_EQ(list.head->commonFlags, CommonFlagsOf(list.head->flags())) << flags;
            // Without this, bits that were never set would agree with flags that were read as
            // empty.
            EXPECT_NE(list.head->commonFlags & CommonFlagBit("CM"), 0u) << flags;
            ReleaseNodelist(list);
        }
    }
}

TEST_F(SmallNodelist, WritesAnEntryBackAsItsNodelistLine) {
    // Blanks inside the fields are written as underlines again, the U before NEC comes back, an
    // ordinary node begins with a comma, and no line end is added.
    const std::string expected[] = {
        "Zone,2,Europe_Zone,Brussels_BE,Ann_Coord,32-3-555-0100,33600,CM,IBN,INA:zone.example.org",
        "Host,5020,Moscow_Net,Moscow_RU,Boris_Host,7-495-555-0101,9600,CM,IBN:24555,U,NEC",
        "Hub,100,Red_Square_Hub,Moscow_RU,Cyril_Hub,7-495-555-0102,9600,MO,ITN",
        ",101,Birch_BBS,Tver_RU,Dasha_Op,7-482-555-0103,2400,XA,UNEC",
    };
    // Goes through the first four entries only, one for each kind of line in the list.
    for (std::size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(NodelistLine(*shown.entries[i]), expected[i]);
}

}  // namespace
}  // namespace quorvix
