#include "nodelist_generator.h"

#include <algorithm>
#include <array>
#include <random>
#include <string_view>
#include <vector>

namespace quorvix::bench {

namespace {

constexpr std::array<std::string_view, 16> Syllables = {"bar", "cor", "dal", "fen", "gro", "hal",
                                                        "kev", "lum", "mor", "nix", "pol", "quan",
                                                        "ros", "sil", "tor", "vex"};
constexpr std::array<std::string_view, 8> BoardWords = {"BBS",   "Online",   "Station", "Point",
                                                        "Depot", "Exchange", "Archive", "Hub"};
constexpr std::array<std::string_view, 12> FlagSets = {
    "CM,XA",
    "XA",
    "HST,V32B,V42B,XA",
    "CM,MNP,V32,XW",
    "V34,V42B,CM,IBN,INA:bbs.example",
    "DS,V42,XA",
    "HAY,MNP",
    "CM,V32b,V42b,XX",
    "WK:6p-8a;WE:,XP",
    "CM,IBN,ITN,IFC,U,ENC",
    "V32,V42,V42B,XA",
    "CM,X75,ISDN",
};
// A real list carries a few user flags on many lines and hundreds of others on a line or two each.
constexpr std::size_t UserFlagCount = 436;
constexpr std::array<std::string_view, 16> CommonUserFlags = {"ENC", "NEC", "NC",    "NPK", "REC", "RPK",
                                                              "RC",  "ZEC", "ZC",    "HUB", "SDS", "SDN",
                                                              "CDP", "TSB", "LINUX", "MN"};
constexpr std::string_view OnlineLetters = "ABCDEFGHIJKLMNOPQRSTUVWXabcdefghijklmnopqrstuvwx";

// The user flags, the most common first: the named ones, then online times Txy.
std::vector<std::string> UserFlags() {
    std::vector<std::string> flags(CommonUserFlags.begin(), CommonUserFlags.end());
    for (std::size_t i = 0; flags.size() < UserFlagCount; ++i) {
        // 7 and the 48 letters have no common divisor: every pair comes once.
        const std::string time = std::string("T") + OnlineLetters[(i * 7) % OnlineLetters.size()] +
                                 OnlineLetters[i / OnlineLetters.size() % OnlineLetters.size()];
        if (std::find(flags.begin(), flags.end(), time) == flags.end()) flags.push_back(time);
    }
    return flags;
}

constexpr std::array<std::string_view, 6> Speeds = {"300", "2400", "9600", "14400", "33600", "300"};

struct Writer {
    std::mt19937 random;
    GeneratedNodelist list;
    std::vector<std::string> userFlags = UserFlags();
    std::vector<double> userFlagOdds = ZipfOdds(userFlags.size());

    // The running sums of 1/rank: a user flag's rank is drawn as often as the k-th word of a text.
    static std::vector<double> ZipfOdds(std::size_t count) {
        std::vector<double> sums;
        double sum = 0;
        for (std::size_t rank = 1; rank <= count; ++rank)
            sums.push_back(sum += 1.0 / static_cast<double>(rank));
        return sums;
    }

    const std::string& UserFlag() {
        const double at = std::uniform_real_distribution<double>(0, userFlagOdds.back())(random);
        const auto found = std::upper_bound(userFlagOdds.begin(), userFlagOdds.end(), at);
        return userFlags[std::min<std::size_t>(found - userFlagOdds.begin(), userFlags.size() - 1)];
    }

    // A quarter of the lines carry one to three user flags, half a flag a line as in a real list.
    void UserFlagsOfLine(std::string_view flags) {
        if (Pick(4) != 0) return;
        list.text += flags.find(",U,") == std::string_view::npos ? ",U" : "";
        for (uint32_t n = 1 + Pick(3); n > 0; --n) list.text += "," + UserFlag();
    }

    uint32_t Pick(uint32_t count) { return static_cast<uint32_t>(random() % count); }

    std::string Word() {
        std::string word;
        for (uint32_t n = 2 + Pick(2); n > 0; --n) word += Syllables[Pick(Syllables.size())];
        word[0] = static_cast<char>(word[0] - 'a' + 'A');
        return word;
    }

    std::string SystemName() { return Word() + "_" + std::string(BoardWords[Pick(BoardWords.size())]); }
    std::string Phone() {
        std::string digits = std::to_string(1000 + Pick(9000)).substr(1);
        return "1-555-555-0" + digits;
    }

    void Line(std::string_view keyword, uint32_t number, bool kept) {
        list.text += keyword;
        list.text += ',';
        list.text += std::to_string(number);
        list.text += ',' + SystemName() + ',' + Word() + "_" + Word() + ',' + Word() + "_" + Word() + ',';
        list.text += keyword == "Pvt" ? "-Unpublished-" : Phone();
        list.text += ',';
        list.text += Speeds[Pick(Speeds.size())];
        list.text += ',';
        const std::string_view flags = FlagSets[Pick(FlagSets.size())];
        list.text += flags;
        UserFlagsOfLine(flags);
        list.text += "\r\n";
        ++list.lines;
        if (kept) ++list.entries;
    }

    void Comment(std::string_view text) {
        list.text += ";";
        list.text += text;
        list.text += "\r\n";
        ++list.lines;
    }
};

}  // namespace

GeneratedNodelist GenerateNodelist(std::size_t entries, uint32_t seed) {
    Writer writer;
    writer.random.seed(seed);
    writer.list.text.reserve(entries * 110);
    writer.Comment("A Generated nodelist for the benchmark -- Day number 001 : 00000");
    writer.Comment("A");
    for (int i = 0; i < 20; ++i)
        writer.Comment("S  Text of the header, as every list carries a few lines of it.");
    uint32_t zone = 0, net = 0, node = 0;
    while (writer.list.entries < entries) {
        const uint32_t roll = writer.Pick(1000);
        if (writer.list.entries == 0 || roll < 2) {
            writer.Comment("S --- a new zone ---");
            writer.Line("Zone", ++zone, true);
            net = 100 * zone;
        } else if (roll < 12) {
            writer.Line("Region", zone * 10 + writer.Pick(10), false);
        } else if (roll < 70) {
            writer.Line("Host", ++net, true);
            node = 0;
        } else if (roll < 130) {
            writer.Line("Hub", node += 100, true);
        } else if (roll < 160) {
            writer.Line(roll < 140 ? "Pvt" : roll < 150 ? "Hold" : "Down", ++node, false);
        } else {
            writer.Line("", ++node, true);
        }
    }
    writer.Comment("S End of list");
    writer.list.text += '\x1a';
    return std::move(writer.list);
}

std::string RepeatLines(const std::string& list, std::size_t lines) {
    std::string comments, body;
    std::size_t perCopy = 0;
    for (std::size_t start = 0; start < list.size() && list[start] != '\x1a';) {
        const std::size_t end = std::min(list.find('\n', start), list.size() - 1) + 1;
        const std::string_view line(list.data() + start, end - start);
        if (line.starts_with(";")) {
            comments += line;
        } else {
            body += line;
            ++perCopy;
        }
        start = end;
    }
    std::string text = comments;
    for (std::size_t copied = 0; copied < lines && perCopy > 0; copied += perCopy) text += body;
    return text + '\x1a';
}

}  // namespace quorvix::bench
