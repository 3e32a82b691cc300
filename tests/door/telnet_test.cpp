/*
 * Feeds byte streams to the telnet filter and checks the keys it leaves for the door, the replies
 * it writes for the client, and the window size and option states it keeps. A filter is started
 * with StartTelnet before it gets input, and its later answers depend on the offers made there.
 * The last test covers the other direction, the encoding of output, which changes once binary is
 * agreed.
 */
#include "door/telnet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvix {
namespace {

// Bytes from small numbers, for the commands: B({255, 253, 1}).
std::string B(std::initializer_list<int> bytes) {
    // The cast turns 255 into the byte FF. Appending single characters also keeps zero bytes, at
    // which a plain string literal would end.
    std::string text;
    for (int b : bytes) text += static_cast<char>(b);
    return text;
}

constexpr int Iac = 255, Dont = 254, Do = 253, Wont = 252, Will = 251, Sb = 250, Ga = 249, El = 248, Ec = 247,
              Ayt = 246, Ao = 245, Ip = 244, Brk = 243, Dm = 242, Nop = 241, Se = 240;
// Option numbers. They have a meaning just behind Will, Wont, Do, Dont or Sb; elsewhere the same
// values are ordinary data.
constexpr int Binary = 0, Echo = 1, Sga = 3, TimingMark = 6, TerminalType = 24, Naws = 31, Linemode = 34;

struct Filtered {
    std::string keys;
    std::string reply;
};

// A started filter fed the chunks one read after another; the opening offers are not in the reply.
Filtered Feed(const std::vector<std::string>& chunks, TelnetFilter* kept = nullptr) {
    TelnetFilter local;
    // With kept, the caller can look at the filter's state afterwards. StartTelnet runs on it
    // here, so it is passed in not yet started.
    TelnetFilter& filter = kept != nullptr ? *kept : local;
    std::string offers;
    StartTelnet(filter, offers);
    Filtered out;
    // FilterTelnet adds to keys and reply and does not replace them, which is what joins the
    // results of the chunks.
    for (const std::string& chunk : chunks) FilterTelnet(filter, chunk, out.keys, out.reply);
    return out;
}

TEST(Telnet, OpensWithTheOptionsADoorNeeds) {
    TelnetFilter filter;
    std::string reply;
    StartTelnet(filter, reply);
    // Will offers what this side does (echo, suppressed go-ahead, binary); Do asks the client for
    // its side and for its window size. The order is part of the check.
    EXPECT_EQ(reply, B({Iac, Will, Echo, Iac, Will, Sga, Iac, Will, Binary, Iac, Do, Sga, Iac, Do, Binary,
                        Iac, Do, Naws}));
}

struct FilterCase {
    const char* description;
    std::string bytes;
    std::string keys;
};

TEST(Telnet, CommandsNeverReachTheKeys) {
    // CR followed by NUL or LF is one Enter, even with a command in between, so the filter has to
    // remember the CR. Expected text such as "a\xff" "b" is split because "b" is a hex digit and
    // would become part of the escape.
    const FilterCase cases[] = {
        {"plain text", "hello", "hello"},
        {"IAC IAC is the byte FF", "a" + B({Iac, Iac}) + "b",
         "a\xff"
         "b"},
        {"two FF bytes", B({Iac, Iac, Iac, Iac}), "\xff\xff"},
        {"the two-byte commands",
         "a" + B({Iac, Nop, Iac, Ga, Iac, Ayt, Iac, Ao, Iac, El, Iac, Dm, Iac, Brk}) + "b", "ab"},
        {"a stray SE", B({Iac, Se}) + "x", "x"},
        {"negotiation", B({Iac, Do, Echo, Iac, Will, Naws, Iac, Wont, Sga, Iac, Dont, Linemode}) + "x", "x"},
        {"a subnegotiation", "a" + B({Iac, Sb, TerminalType, 0}) + "ANSI" + B({Iac, Se}) + "b", "ab"},
        {"IAC IAC inside a subnegotiation", B({Iac, Sb, Naws, 0, 80, Iac, Iac, 25, Iac, Se}) + "k", "k"},
        {"a subnegotiation cut by another command", B({Iac, Sb, Naws, 0, 80, Iac, Do, Echo}) + "k", "k"},
        {"Interrupt Process is the break key", B({Iac, Ip}), "\x03"},
        {"Erase Character is Backspace", "ab" + B({Iac, Ec}), "ab\b"},
        {"CR NUL is Enter", std::string("\r\0", 2), "\r"},
        {"CR LF is Enter", "\r\n", "\r"},
        {"CR, a command, LF is one Enter", "\r" + B({Iac, Nop}) + "\n", "\r"},
        {"DEL is Backspace", "\x7f", "\b"},
        {"arrow keys pass", "\x1b[A\x1b[D", "\x1b[A\x1b[D"},
        {"CP437 bytes pass", "\x80\xb0\xfe", "\x80\xb0\xfe"},
    };
    for (const FilterCase& c : cases) EXPECT_EQ(Feed({c.bytes}).keys, c.keys) << c.description;
}

struct NegotiationCase {
    const char* description;
    std::string request;
    std::string reply;
};

TEST(Telnet, AnswersOnlyWhatChangesAnOption) {
    // Feed has already sent the offers, so a client's Do Echo is the answer to our Will Echo and
    // gets no reply; answering answers could go on without end. After Dont Echo the option is off,
    // so a further Do Echo is a new request and gets Will Echo.
    const NegotiationCase cases[] = {
        {"the client agrees to our echo", B({Iac, Do, Echo}), ""},
        {"the client agrees to everything we offered and asked",
         B({Iac, Do, Echo, Iac, Do, Sga, Iac, Do, Binary, Iac, Will, Sga, Iac, Will, Binary}), ""},
        {"a request repeated after it was agreed", B({Iac, Do, Echo, Iac, Do, Echo}), ""},
        {"the client refuses our offer", B({Iac, Dont, Echo}), ""},
        {"the client refuses to send binary", B({Iac, Wont, Binary}), ""},
        {"asked again after a refusal", B({Iac, Dont, Echo, Iac, Do, Echo}), B({Iac, Will, Echo})},
        {"an option we do not do", B({Iac, Do, TimingMark}), B({Iac, Wont, TimingMark})},
        {"the client agrees to tell its window size", B({Iac, Will, Naws}), ""},
        {"the client offers its window size after refusing it", B({Iac, Wont, Naws, Iac, Will, Naws}),
         B({Iac, Do, Naws})},
        {"the client offers its terminal type", B({Iac, Will, TerminalType}), B({Iac, Dont, TerminalType})},
        {"the client offers to echo", B({Iac, Will, Echo}), B({Iac, Dont, Echo})},
        {"an option turned off after it was on", B({Iac, Do, Binary, Iac, Dont, Binary}),
         B({Iac, Wont, Binary})},
        {"the client stops sending binary", B({Iac, Will, Binary, Iac, Wont, Binary}),
         B({Iac, Dont, Binary})},
        {"turning off what is off", B({Iac, Dont, Naws, Iac, Wont, Naws}), ""},
    };
    for (const NegotiationCase& c : cases) EXPECT_EQ(Feed({c.request}).reply, c.reply) << c.description;
}

struct WindowCase {
    const char* description;
    std::string bytes;
    int columns;
    int rows;
    // How many sizes were accepted, a repeated one included; a size that was dropped does not
    // count.
    unsigned told;
};

TEST(Telnet, TheWindowSizeTheClientTells) {
    const std::string agreed = B({Iac, Will, Naws});
    // A size is two bytes, high byte first: 1, 44 is 1 * 256 + 44 = 300. A 255 travels doubled and
    // counts once. The report must have four bytes, end with Iac Se and follow an agreed option,
    // and a zero in one value drops the other too, so 0 by 25 leaves 0 and 0.
    const WindowCase cases[] = {
        {"80 x 24", agreed + B({Iac, Sb, Naws, 0, 80, 0, 24, Iac, Se}), 80, 24, 1},
        {"a change follows",
         agreed + B({Iac, Sb, Naws, 0, 80, 0, 24, Iac, Se, Iac, Sb, Naws, 0, 80, 0, 25, Iac, Se}), 80, 25, 2},
        {"the same size told again still counts",
         agreed + B({Iac, Sb, Naws, 0, 80, 0, 25, Iac, Se, Iac, Sb, Naws, 0, 80, 0, 25, Iac, Se}), 80, 25, 2},
        {"high bytes, and 255 doubled", agreed + B({Iac, Sb, Naws, 1, 44, 0, Iac, Iac, Iac, Se}), 300, 255,
         1},
        {"0 means unknown", agreed + B({Iac, Sb, Naws, 0, 0, 0, 25, Iac, Se}), 0, 0, 0},
        {"too short", agreed + B({Iac, Sb, Naws, 0, 80, 0, Iac, Se}), 0, 0, 0},
        {"too long", agreed + B({Iac, Sb, Naws, 0, 80, 0, 25, 7, Iac, Se}), 0, 0, 0},
        {"cut by another command", agreed + B({Iac, Sb, Naws, 0, 80, 0, 25, Iac, Nop}), 0, 0, 0},
        {"never agreed", B({Iac, Wont, Naws, Iac, Sb, Naws, 0, 80, 0, 24, Iac, Se}), 0, 0, 0},
        {"another option's subnegotiation", agreed + B({Iac, Sb, TerminalType, 0, 80, 0, 24, Iac, Se}), 0, 0,
         0},
    };
    for (const WindowCase& c : cases) {
        TelnetFilter filter;
        const Filtered out = Feed({c.bytes}, &filter);
        EXPECT_EQ(filter.columns, c.columns) << c.description;
        EXPECT_EQ(filter.rows, c.rows) << c.description;
        EXPECT_EQ(filter.windowTold, c.told) << c.description;
        // The size bytes must not leak as typed keys; 80, for one, is the letter P.
        EXPECT_EQ(out.keys, "") << c.description;
    }
}

TEST(Telnet, TwoSidesThatBothOfferReachQuietAtOnce) {
    TelnetFilter a, b;
    std::string toB, toA, keys;
    StartTelnet(a, toB);
    StartTelnet(b, toA);
    int rounds = 0;
    // The limit of 10 ends the loop when the two sides keep answering each other.
    while ((!toA.empty() || !toB.empty()) && rounds < 10) {
        // Both replies are collected apart, so that in a round each side reads what the other sent
        // before it, as if both had spoken at once.
        std::string nextA, nextB;
        FilterTelnet(a, toA, keys, nextB);
        FilterTelnet(b, toB, keys, nextA);
        toA = nextA;
        toB = nextB;
        ++rounds;
    }
    // Round 1 carries the offers, which draw Dont Echo and Wont Naws from both sides; round 2
    // carries those refusals, which draw nothing.
    EXPECT_LE(rounds, 2) << "each side answers the other's offers once, and nothing answers an answer";
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(a.ours[Binary], TelnetOption::Yes);
    EXPECT_EQ(a.theirs[Binary], TelnetOption::Yes);
    EXPECT_EQ(a.theirs[Echo], TelnetOption::No) << "only one side may echo";
}

TEST(Telnet, EverySplitGivesWhatTheWholeGives) {
    const std::string streams[] = {
        "ab" + B({Iac, Iac}) + "c" + B({Iac, Do, Echo, Iac, Will, Naws}) + "\r\n" +
            B({Iac, Sb, Naws, 0, 80, Iac, Iac, 25, Iac, Se}) + "\x1b[A",
        std::string("\r\0x\r", 4) + B({Iac, Ip, Iac, Ec, Iac, Do, TimingMark}) + "\n",
    };
    for (const std::string& stream : streams) {
        const Filtered whole = Feed({stream});
        // Cuts at 1 to size - 1, so neither part is empty. A cut may fall inside a command, a
        // subnegotiation or a CR pair, and the filter has to carry that state into the next read.
        for (std::size_t cut = 1; cut < stream.size(); ++cut) {
            const Filtered split = Feed({stream.substr(0, cut), stream.substr(cut)});
            EXPECT_EQ(split.keys, whole.keys) << "cut at " << cut;
            EXPECT_EQ(split.reply, whole.reply) << "cut at " << cut;
        }
        std::vector<std::string> bytes;
        for (char c : stream) bytes.emplace_back(1, c);
        EXPECT_EQ(Feed(bytes).keys, whole.keys) << "one byte a read";
    }
}

TEST(Telnet, OutputDoublesFfAndKeepsCrApartUntilBinaryIsAgreed) {
    TelnetFilter filter;
    std::string reply;
    StartTelnet(filter, reply);
    std::string wire;
    EncodeTelnetOutput(filter,
                       "a\xff"
                       "b\r\nc\rd\r",
                       wire);
    // Before binary is agreed, a CR without LF gets a NUL behind it, also at the very end of the
    // output, and CR LF passes as it is. The length 12 is given because the text holds NULs.
    EXPECT_EQ(wire, std::string("a\xff\xff"
                                "b\r\nc\r\0d\r\0",
                                12));

    std::string keys;
    // Do Binary accepts our Will Binary, the direction that output depends on.
    FilterTelnet(filter, B({Iac, Do, Binary}), keys, reply);
    wire.clear();
    EncodeTelnetOutput(filter, "\xff\rx", wire);
    // FF is still doubled in binary, since a single one would start a command.
    EXPECT_EQ(wire, "\xff\xff\rx") << "binary sends CR alone as it is";
}

}  // namespace
}  // namespace quorvix
