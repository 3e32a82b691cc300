#include "console/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/scripted_frontend.h"

namespace quorvix {
namespace {

// Every key in a byte stream that has fully arrived.
std::vector<KeyEvent> DecodeAll(std::string_view bytes) {
    std::vector<KeyEvent> keys;
    while (!bytes.empty()) {
        const DecodedKey decoded = DecodeKey(bytes, false);
        EXPECT_GT(decoded.length, 0u) << "no progress on " << testing::PrintToString(std::string(bytes));
        if (decoded.length == 0) break;
        if (decoded.key != KeyNone) keys.push_back(decoded.key);
        bytes.remove_prefix(decoded.length);
    }
    return keys;
}

struct KeyCase {
    const char* bytes;
    KeyEvent key;
};

std::string Describe(const KeyCase& c) {
    return testing::PrintToString(std::string(c.bytes));
}

// Each case is one key alone; it must come out whole, as one key, and also when more bytes follow.
void ExpectKeys(const std::vector<KeyCase>& cases) {
    for (const KeyCase& c : cases) {
        const std::string bytes = c.bytes;
        const DecodedKey alone = DecodeKey(bytes, false);
        EXPECT_EQ(alone.key, c.key) << Describe(c);
        EXPECT_EQ(alone.length, bytes.size()) << Describe(c);
        const DecodedKey followed = DecodeKey(bytes + "x", true);
        EXPECT_EQ(followed.key, c.key) << Describe(c) << " followed by x";
        EXPECT_EQ(followed.length, bytes.size()) << Describe(c) << " followed by x";
    }
}

TEST(KeyDecoder, OrdinaryKeysKeepThePcCodes) {
    ExpectKeys({
        {"a", 'a'},
        {"Z", 'Z'},
        {" ", ' '},
        {"~", '~'},
        {"\x7f", 8},
        {"\x08", 8},
        {"\r", 13},
        {"\n", 13},
        {"\t", 9},
        {"\x01", 1},
        {"\x13", 0x13},
        {"\x11", 0x11},
        {"\x1a", 0x1a},
        {"\x1f", 0x1f},
        {"\x03", 3},
    });
    EXPECT_EQ(DecodeKey(std::string_view("\0", 1), false).key, Extended(3)) << "NUL is Ctrl-Space";
}

TEST(KeyDecoder, CursorAndEditingKeysOfEveryTerminalFamily) {
    ExpectKeys({
        // xterm and VTE, normal and application cursor mode
        {"\x1b[A", KeyUp},
        {"\x1b[B", KeyDown},
        {"\x1b[C", KeyRight},
        {"\x1b[D", KeyLeft},
        {"\x1bOA", KeyUp},
        {"\x1bOB", KeyDown},
        {"\x1bOC", KeyRight},
        {"\x1bOD", KeyLeft},
        {"\x1b[H", KeyHome},
        {"\x1b[F", KeyEnd},
        {"\x1bOH", KeyHome},
        {"\x1bOF", KeyEnd},
        {"\x1b[2~", KeyIns},
        {"\x1b[3~", KeyDel},
        {"\x1b[5~", KeyPgUp},
        {"\x1b[6~", KeyPgDn},
        {"\x1b[Z", KeyShiftTab},
        {"\x1b[E", Extended(76)},
        // tmux, screen, the Linux console
        {"\x1b[1~", KeyHome},
        {"\x1b[4~", KeyEnd},
        // rxvt
        {"\x1b[7~", KeyHome},
        {"\x1b[8~", KeyEnd},
        // ANSI-BBS clients (CTerm): Home is CSI H above
        {"\x1b[K", KeyEnd},
        {"\x1b[U", KeyPgDn},
        {"\x1b[V", KeyPgUp},
        {"\x1b[@", KeyIns},
        // st while keypad-transmit mode is off
        {"\x1b[4h", KeyIns},
        {"\x1b[P", KeyDel},
    });
}

TEST(KeyDecoder, FunctionKeysOfEveryTerminalFamily) {
    ExpectKeys({
        {"\x1bOP", Extended(59)},
        {"\x1bOQ", Extended(60)},
        {"\x1bOR", Extended(61)},
        {"\x1bOS", Extended(62)},
        {"\x1b[11~", Extended(59)},
        {"\x1b[12~", Extended(60)},
        {"\x1b[13~", Extended(61)},
        {"\x1b[14~", Extended(62)},
        {"\x1b[15~", Extended(63)},
        {"\x1b[17~", Extended(64)},
        {"\x1b[18~", Extended(65)},
        {"\x1b[19~", Extended(66)},
        {"\x1b[20~", Extended(67)},
        {"\x1b[21~", Extended(68)},
        {"\x1b[23~", Extended(133)},
        {"\x1b[24~", Extended(134)},
        // the Linux console
        {"\x1b[[A", Extended(59)},
        {"\x1b[[B", Extended(60)},
        {"\x1b[[C", Extended(61)},
        {"\x1b[[D", Extended(62)},
        {"\x1b[[E", Extended(63)},
    });
}

TEST(KeyDecoder, XtermModifierParameters) {
    ExpectKeys({
        {"\x1b[1;5D", Extended(115)},  {"\x1b[1;5C", Extended(116)},  {"\x1b[1;5A", Extended(141)},
        {"\x1b[1;5B", Extended(145)},  {"\x1b[1;5H", Extended(119)},  {"\x1b[1;5F", Extended(117)},
        {"\x1b[5;5~", Extended(132)},  {"\x1b[6;5~", Extended(118)},  {"\x1b[2;5~", Extended(146)},
        {"\x1b[3;5~", Extended(147)},  {"\x1b[1;2A", KeyUp},          {"\x1b[1;3A", Extended(152)},
        {"\x1b[1;3B", Extended(160)},  {"\x1b[5;3~", Extended(153)},  {"\x1b[1;2P", Extended(84)},
        {"\x1b[1;5P", Extended(94)},   {"\x1b[1;3P", Extended(104)},  {"\x1b[21;2~", Extended(93)},
        {"\x1b[21;5~", Extended(103)}, {"\x1b[21;3~", Extended(113)}, {"\x1b[23;2~", Extended(135)},
        {"\x1b[24;2~", Extended(136)}, {"\x1b[23;5~", Extended(137)}, {"\x1b[24;5~", Extended(138)},
        {"\x1b[23;3~", Extended(139)}, {"\x1b[24;3~", Extended(140)}, {"\x1b[1;7A", Extended(152)},
        {"\x1b[1;6D", Extended(115)},  {"\x1b[1;9A", Extended(152)},  {"\x1bO2P", Extended(84)},
    });
}

TEST(KeyDecoder, EmptyParametersTakeTheirDefaultsInTheirPlaces) {
    ExpectKeys({
        {"\x1b[;5D", Extended(115)},  // an empty first parameter: the modifier stays second
        {"\x1b[;5~", KeyNone},        // no key number at all
        {"\x1b[5;~", KeyPgUp},        // an empty modifier is no modifier
        {"\x1b[5;;3~", KeyPgUp},      // an empty middle parameter is the default modifier
        {"\x1b[;;5A", KeyUp},         // the third place is no modifier
        {"\x1b[3;;~", KeyDel},
    });
}

TEST(KeyDecoder, RxvtSuffixesAndShiftedFunctionKeys) {
    ExpectKeys({
        {"\x1b[2^", Extended(146)},
        {"\x1b[5^", Extended(132)},
        {"\x1b[6^", Extended(118)},
        {"\x1b[7^", Extended(119)},
        {"\x1b[8^", Extended(117)},
        {"\x1b[11^", Extended(94)},
        {"\x1b[21^", Extended(103)},
        {"\x1b[23^", Extended(137)},
        {"\x1b[2$", KeyIns},
        {"\x1b[23$", Extended(135)},
        {"\x1b[24$", Extended(136)},
        {"\x1b[25~", Extended(86)},
        {"\x1b[26~", Extended(87)},
        {"\x1b[28~", Extended(88)},
        {"\x1b[29~", Extended(89)},
        {"\x1b[31~", Extended(90)},
        {"\x1b[34~", Extended(93)},
        {"\x1b[34^", Extended(103)},
        {"\x1bOd", Extended(115)},
        {"\x1bOc", Extended(116)},
        {"\x1bOa", Extended(141)},
        {"\x1bOb", Extended(145)},
        {"\x1b[a", KeyUp},
        {"\x1b[d", KeyLeft},
        {"\x1b\x1b[A", Extended(152)},
        {"\x1b\x1b[5~", Extended(153)},
        {"\x1b\x1bOP", Extended(104)},
    });
}

TEST(KeyDecoder, AltWithCharacterKeysByKeyboardRow) {
    ExpectKeys({
        {"\x1bq", Extended(16)},
        {"\x1bp", Extended(25)},
        {"\x1b]", Extended(27)},
        {"\x1b\r", Extended(28)},
        {"\x1b"
         "a",
         Extended(30)},
        {"\x1bl", Extended(38)},
        {"\x1bz", Extended(44)},
        {"\x1bm", Extended(50)},
        {"\x1bX", Extended(45)},
        {"\x1b"
         "1",
         Extended(120)},
        {"\x1b"
         "9",
         Extended(128)},
        {"\x1b"
         "0",
         Extended(129)},
        {"\x1b-", Extended(130)},
        {"\x1b=", Extended(131)},
        {"\x1b\x7f", Extended(14)},
    });
    // Alt-[ and Alt-O begin sequences too, so they are only told apart once nothing follows.
    EXPECT_EQ(DecodeAll("\x1b["), std::vector<KeyEvent>{Extended(26)});
    EXPECT_EQ(DecodeAll("\x1bO"), std::vector<KeyEvent>{Extended(24)});
}

// A client that keeps Alt for its own commands (CTerm) sends ESC and a letter only as two keys typed
// quickly, or that arrived in one packet: the Esc key, then the letter; its sequences stay sequences.
TEST(KeyDecoder, WithoutAltPrefixEscAndACharacterAreTwoKeys) {
    struct Case {
        const char* bytes;
        std::vector<KeyEvent> keys;
    };
    const Case cases[] = {
        {"\x1b"
         "d",
         {CharEscape, 'd'}},
        {"\x1b"
         "x",
         {CharEscape, 'x'}},
        {"\x1bP", {CharEscape, 'P'}},
        {"\x1b\x1b", {CharEscape, CharEscape}},
        {"\x1b\r", {CharEscape, '\r'}},
        {"\x1b[A", {Extended(72)}},
        {"\x1b[6~"
         "\x1b"
         "f",
         {Extended(81), CharEscape, 'f'}},
    };
    for (const Case& c : cases) {
        std::string_view bytes = c.bytes;
        std::vector<KeyEvent> keys;
        while (!bytes.empty()) {
            const DecodedKey decoded = DecodeKey(bytes, false, KeyEncoding::Cp437, false);
            ASSERT_GT(decoded.length, 0u) << testing::PrintToString(std::string(c.bytes));
            if (decoded.key != KeyNone) keys.push_back(decoded.key);
            bytes.remove_prefix(decoded.length);
        }
        EXPECT_EQ(keys, c.keys) << testing::PrintToString(std::string(c.bytes));
    }
    // A lone ESC still waits for what may follow.
    EXPECT_EQ(DecodeKey("\x1b", true, KeyEncoding::Cp437, false).length, 0u);
}

TEST(KeyDecoder, KeypadInApplicationModeGivesItsCharacters) {
    ExpectKeys({{"\x1bOM", 13},
                {"\x1bOp", '0'},
                {"\x1bOy", '9'},
                {"\x1bOk", '+'},
                {"\x1bOm", '-'},
                {"\x1bOj", '*'},
                {"\x1bOX", '='}});
}

TEST(KeyDecoder, Utf8CharactersBecomeTheirCodePageBytes) {
    ExpectKeys({{"\xc3\xa9", 0x82}, {"\xc3\x87", 0x80}, {"\xc2\xa3", 0x9c}, {"\xe2\x96\x91", 0xb0}});
    EXPECT_EQ(DecodeAll("\xe2\x82\xac"), std::vector<KeyEvent>{})
        << "a character the code page lacks is dropped";
    EXPECT_EQ(DecodeAll("\xff"
                        "a"),
              std::vector<KeyEvent>{'a'})
        << "a byte that starts no character is dropped";
    EXPECT_EQ(DecodeAll("\xc3"
                        "a"),
              std::vector<KeyEvent>{'a'})
        << "a character cut short keeps the next key";
}

// The test runs in the C locale, whose bytes beyond ASCII are one character each, never the start of a
// UTF-8 character. glibc's C locale has no such characters and drops them; the Windows C runtime's takes
// every byte for its Latin-1 character, which the code page may have (é) or lack (Ã).
TEST(KeyDecoder, LocaleBytesAreOneCharacterEach) {
#ifdef _WIN32
    constexpr int LatinSmallEAcute = 0x82;
#else
    constexpr int LatinSmallEAcute = KeyNone;
#endif
    const struct {
        const char* bytes;
        int key;
    } cases[] = {{"\xc3", KeyNone}, {"\xc3\xa9", KeyNone}, {"\xe9", LatinSmallEAcute}};
    for (const auto& c : cases) {
        const DecodedKey decoded = DecodeKey(c.bytes, true, KeyEncoding::LocaleBytes);
        EXPECT_EQ(decoded.key, c.key) << testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(decoded.length, 1u) << testing::PrintToString(std::string(c.bytes));
    }
    const DecodedKey alt = DecodeKey("\x1b\xe9", true, KeyEncoding::LocaleBytes);
    EXPECT_EQ(alt.length, 2u) << "Alt with a character beyond ASCII is one key";
    EXPECT_EQ(DecodeKey("\x1b[B", true, KeyEncoding::LocaleBytes).key, KeyDown);
    EXPECT_EQ(DecodeKey("a", true, KeyEncoding::LocaleBytes).key, 'a');
}

// A BBS client sends the characters beyond ASCII as their code page bytes, which must never wait for the
// rest of a UTF-8 character nor be dropped, in a paste as well.
TEST(KeyDecoder, CodePageBytesAreTheirOwnCharacters) {
    for (const char* bytes : {"\xc3", "\x82", "\xff",
                              "\xb0"
                              "a"}) {
        const DecodedKey decoded = DecodeKey(bytes, true, KeyEncoding::Cp437);
        EXPECT_EQ(decoded.key, static_cast<unsigned char>(bytes[0]))
            << testing::PrintToString(std::string(bytes));
        EXPECT_EQ(decoded.length, 1u) << testing::PrintToString(std::string(bytes));
    }
    const DecodedKey paste = DecodeKey("\x1b[200~\x82t\xe9\x1b[201~", true, KeyEncoding::Cp437);
    EXPECT_EQ(paste.key, Extended(ScanPaste));
    EXPECT_EQ(paste.text, "\x82t\xe9");
    EXPECT_EQ(DecodeKey("\x1b\x82", true, KeyEncoding::Cp437).length, 2u) << "Alt with it is one key";
    EXPECT_EQ(DecodeKey("\x1b[B", true, KeyEncoding::Cp437).key, KeyDown);
}

TEST(KeyDecoder, UnfinishedSequencesWaitWhileMoreMayCome) {
    const char* prefixes[] = {"\x1b",       "\x1b[",  "\x1b[1",   "\x1b[1;",  "\x1b[1;5",
                              "\x1bO",      "\x1bO2", "\x1b[[",   "\x1b\x1b", "\x1b\x1b[",
                              "\x1b\x1b[5", "\xc3",   "\xe2\x96", "\x1b\xc3"};
    for (const char* prefix : prefixes) {
        const DecodedKey decoded = DecodeKey(prefix, true);
        EXPECT_EQ(decoded.length, 0u) << testing::PrintToString(std::string(prefix));
    }
}

TEST(KeyDecoder, ALoneEscIsTheEscKeyOnceNoMoreBytesCome) {
    EXPECT_EQ(DecodeAll("\x1b"), std::vector<KeyEvent>{KeyEsc});
    EXPECT_EQ(DecodeAll("\x1b\x1b"), (std::vector<KeyEvent>{KeyEsc, KeyEsc}));
    EXPECT_EQ(DecodeAll("\x1b\r"), std::vector<KeyEvent>{Extended(28)});
    EXPECT_EQ(DecodeAll("\x1b\x01"), (std::vector<KeyEvent>{KeyEsc, 1})) << "Esc then a control key";
}

TEST(KeyDecoder, UnknownAndTruncatedSequencesAreSwallowedWhole) {
    struct StreamCase {
        const char* bytes;
        std::vector<KeyEvent> keys;
    };
    const StreamCase cases[] = {
        {"\x1b[99~a", {'a'}},                 // an unknown number
        {"\x1b[1;5Qb", {Extended(95), 'b'}},  // known, then b is its own key
        {"\x1b[?1;2cx", {'x'}},               // a device attribute report
        {"\x1b[I\x1b[Oz", {'z'}},             // focus in and out
        {"\x1b[27;5;13~q", {'q'}},            // modifyOtherKeys
        {"\x1b[97;5u", {}},                   // CSI u keys
        {"\x1b[1;5", {}},                     // cut short with nothing after it
        {"\x1b[1;5\x1b[A", {KeyUp}},          // cut short by the next key
        {"\x1b[[Zq", {'q'}},                  // not a Linux console function key
        {"\x1bO~w", {'w'}},                   // SS3 with an unknown final
        {"\x1b[1 qk", {'k'}},                 // an intermediate byte
        {"\x1b!", {}},                        // Alt with a key the PC has no code for
        {"\x1b\xc3\xa9z", {'z'}},             // Alt with a character beyond ASCII
    };
    for (const StreamCase& c : cases) {
        EXPECT_EQ(DecodeAll(c.bytes), c.keys) << testing::PrintToString(std::string(c.bytes));
    }
}

TEST(KeyDecoder, EndlessParametersDoNotHoldTheInputForever) {
    const std::string noise = "\x1b[" + std::string(100, '1');
    const DecodedKey decoded = DecodeKey(noise, true);
    EXPECT_EQ(decoded.key, KeyNone);
    EXPECT_GT(decoded.length, 0u) << "a run longer than any key is dropped instead of waited for";
}

struct MouseCase {
    const char* bytes;
    KeyEvent key;  // KeyNone: swallowed whole
    int column, row;
};

// Each report must come out whole, wait while any part of it is missing, and stay the same when more
// bytes follow.
TEST(KeyDecoder, MouseReportsGiveClicksAndWheelSteps) {
    const MouseCase cases[] = {
        {"\x1b[<0;10;5M", Extended(ScanMouseClick), 10, 5},
        {"\x1b[<0;1;1M", Extended(ScanMouseClick), 1, 1},
        {"\x1b[<16;300;120M", Extended(ScanMouseClick), 300, 120},  // with Ctrl, in a big window
        {"\x1b[<64;40;12M", Extended(ScanWheelUp), 40, 12},
        {"\x1b[<65;40;12M", Extended(ScanWheelDown), 40, 12},
        {"\x1b[<68;40;12M", Extended(ScanWheelUp), 40, 12},  // with Shift
        {"\x1b[<0;10;5m", KeyNone, 0, 0},                    // the release
        {"\x1b[<1;10;5M", KeyNone, 0, 0},                    // the middle button
        {"\x1b[<2;10;5M", KeyNone, 0, 0},                    // the right button
        {"\x1b[<32;10;5M", KeyNone, 0, 0},                   // a drag
        {"\x1b[<35;10;5M", KeyNone, 0, 0},                   // motion with no button
        {"\x1b[<66;10;5M", KeyNone, 0, 0},                   // the wheel sideways
        {"\x1b[<0;10M", KeyNone, 0, 0},                      // a report that lacks its row
        {"\x1b[<0;10;5;7M", KeyNone, 0, 0},                  // one with a value too many
        {"\x1b[<0;-5;-5M", KeyNone, 0, 0},                   // signs: swallowed to the final byte
        {"\x1b[<0:1;10;5M", KeyNone, 0, 0},                  // a colon
        {"\x1b[<0;10;5 M", KeyNone, 0, 0},                   // an intermediate byte
        {"\x1b[M #%", Extended(ScanMouseClick), 3, 5},       // X10: the left button at (3, 5)
        {"\x1b[M`(*", Extended(ScanWheelUp), 8, 10},
        {"\x1b[Ma(*", Extended(ScanWheelDown), 8, 10},
        {"\x1b[M##%", KeyNone, 0, 0},   // X10's release
        {"\x1b[M\"#%", KeyNone, 0, 0},  // the right button
    };
    for (const MouseCase& c : cases) {
        const std::string bytes = c.bytes;
        const std::string name = testing::PrintToString(bytes);
        for (const std::string& input : {bytes, bytes + "x", bytes + "\x1b[<0;1;1M"}) {
            const DecodedKey decoded = DecodeKey(input, true);
            EXPECT_EQ(decoded.key, c.key) << name;
            EXPECT_EQ(decoded.length, bytes.size()) << name;
            if (c.key == KeyNone) continue;
            EXPECT_EQ(decoded.column, c.column) << name;
            EXPECT_EQ(decoded.row, c.row) << name;
        }
        for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
            EXPECT_EQ(DecodeKey(bytes.substr(0, cut), true).length, 0u) << name << " cut at " << cut;
        }
    }
}

TEST(KeyDecoder, MouseReportsCutShortKeepTheNextKey) {
    EXPECT_EQ(DecodeAll("\x1b[<0;10\x1b[A"), std::vector<KeyEvent>{KeyUp});
    EXPECT_EQ(DecodeAll("\x1b[<0;10;5"), std::vector<KeyEvent>{});
    EXPECT_EQ(DecodeAll("\x1b[M #"), std::vector<KeyEvent>{});
    EXPECT_EQ(DecodeAll("\x1b[<0;1;1M\x1b[<0;1;1mq"), (std::vector<KeyEvent>{Extended(ScanMouseClick), 'q'}));
}

// A paste arrives in pieces; at every piece it waits, and the whole gives one key with the text.
TEST(KeyDecoder, BracketedPasteIsOneKeyWithItsText) {
    struct PasteCase {
        std::string bytes;
        std::string text;  // in code page 437
    };
    const PasteCase cases[] = {
        {"\x1b[200~Smith\x1b[201~", "Smith"},
        {"\x1b[200~\x1b[201~", ""},
        {"\x1b[200~Ren\xc3\xa9"
         "e \xe2\x96\x91\x1b[201~",
         "Ren\x82"
         "e \xb0"},                                                  // UTF-8 to the code page
        {"\x1b[200~5\xe2\x82\xac\x1b[201~", "5"},                    // a character it lacks is left out
        {"\x1b[200~a\tb\r\nc\x1b[Ad\x1b[201~", "a\tb\r\nc\x1b[Ad"},  // keys inside stay text
        {"\x1b[200~\x1b[200~x\x1b[201~", "\x1b[200~x"},              // the first end marker ends it
    };
    for (const PasteCase& c : cases) {
        const std::string name = testing::PrintToString(c.bytes);
        for (const std::string& input : {c.bytes, c.bytes + "q", c.bytes + "\x1b[201~"}) {
            const DecodedKey decoded = DecodeKey(input, true);
            EXPECT_EQ(decoded.key, Extended(ScanPaste)) << name;
            EXPECT_EQ(decoded.length, c.bytes.size()) << name;
            EXPECT_EQ(decoded.text, c.text) << name;
        }
        for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
            EXPECT_EQ(DecodeKey(c.bytes.substr(0, cut), true).length, 0u) << name << " cut at " << cut;
        }
    }
    EXPECT_EQ(DecodeAll("\x1b[200~ab\x1b[201~c"), (std::vector<KeyEvent>{Extended(ScanPaste), 'c'}));
}

TEST(KeyDecoder, APasteWhoseEndNeverComesIsEnded) {
    const std::string unfinished = "\x1b[200~ab\x1b[20";
    const DecodedKey cut = DecodeKey(unfinished, false);
    EXPECT_EQ(cut.key, Extended(ScanPaste)) << "once nothing more comes, what arrived is the paste";
    EXPECT_EQ(cut.length, unfinished.size());
    EXPECT_EQ(cut.text, "ab\x1b[20");
    EXPECT_EQ(DecodeAll("\x1b[200~y"), std::vector<KeyEvent>{Extended(ScanPaste)});

    const std::string start = "\x1b[200~" + std::string(LongestPaste, 'a');
    EXPECT_EQ(DecodeKey(start, true).length, 0u) << "an end marker may still come right after the limit";
    const DecodedKey endless = DecodeKey(start + "bbbbbb", true);
    EXPECT_EQ(endless.key, Extended(ScanPaste));
    EXPECT_EQ(endless.length, 6 + LongestPaste);
    EXPECT_EQ(endless.text, std::string(LongestPaste, 'a'));
    EXPECT_TRUE(endless.pasteGoesOn) << "the rest is still the paste's";
    const DecodedKey late = DecodeKey(start + "b\x1b[201~", true);
    EXPECT_EQ(late.length, 6 + LongestPaste) << "one key holds no more than the limit";
    EXPECT_TRUE(late.pasteGoesOn);
    const DecodedKey justInTime = DecodeKey(start + "\x1b[201~", true);
    EXPECT_EQ(justInTime.length, 12 + LongestPaste) << "an end marker right at the limit ends it";
    EXPECT_FALSE(justInTime.pasteGoesOn);
}

// A paste of any length: the pieces after the first are read with DecodePasteRest to the end marker, and
// no byte of it comes out as a key.
TEST(KeyDecoder, APasteLongerThanOneKeyStaysAPasteToItsEndMarker) {
    // 70,000 blanks and an x, with an e acute across the first piece's end and control characters inside.
    const std::string head =
        std::string(LongestPaste - 1, ' ') + "\xc3\xa9" + std::string(4463, ' ') + "x\x03\x1c";
    const std::string text = head + std::string(3 * LongestPaste, 'y');
    const std::string stream = "\x1b[200~" + text + "\x1b[201~q";
    std::string_view bytes = stream;
    std::string pasted;
    bool inPaste = false;
    int keys = 0;
    while (!bytes.empty()) {
        const DecodedKey decoded = inPaste ? DecodePasteRest(bytes, true) : DecodeKey(bytes, true);
        ASSERT_GT(decoded.length, 0u);
        if (decoded.key == Extended(ScanPaste)) {
            pasted += decoded.text;
            EXPECT_LE(decoded.text.size(), LongestPaste);
            ++keys;
        } else {
            EXPECT_EQ(decoded.key, 'q') << "only what follows the end marker is a key";
        }
        inPaste = decoded.pasteGoesOn;
        bytes.remove_prefix(decoded.length);
    }
    EXPECT_EQ(pasted, std::string(LongestPaste - 1, ' ') + "\x82" + text.substr(LongestPaste + 1))
        << "a character across two pieces is whole";
    EXPECT_EQ(keys, 5);
    EXPECT_EQ(DecodePasteRest("abc", true).length, 0u) << "the rest waits for its end marker";
    const DecodedKey cut = DecodePasteRest("abc", false);
    EXPECT_EQ(cut.text, "abc");
    EXPECT_FALSE(cut.pasteGoesOn) << "once nothing more comes, the paste is over";
}

// The control keys read in band are told inside a paste from outside it as the bytes come, in any split.
TEST(KeyDecoder, PasteMarksTellTheBytesInsideAPaste) {
    const std::string stream = "a\x03\x1b[200~b\x03\x1b[20\x03\x1b[201~\x03\x1b[2\x03";
    const std::vector<bool> outside = {true,  true,  true,  true,  true,  true,  true,
                                       true,                                             // a 03 and the start
                                       false, false, false, false, false, false, false,  // b 03 ESC[20 03
                                       false, false, false, false, false, false,         // the end marker
                                       true,  true,  true,  true,  true};                // 03 ESC[2 03
    ASSERT_EQ(outside.size(), stream.size());
    PasteMarks marks;
    for (std::size_t i = 0; i < stream.size(); ++i) {
        EXPECT_EQ(OutsidePaste(marks, stream[i]), outside[i]) << "byte " << i;
    }
}

// The answer to the cursor style query is no key; the style it reports is kept, and an answer cut short
// by a key keeps that key.
TEST(KeyDecoder, TheCursorStyleAnswerIsTakenAndNoKey) {
    struct AnswerCase {
        const char* bytes;
        int style;
        std::vector<KeyEvent> keys;  // what the bytes give, the answer left out
    };
    const AnswerCase cases[] = {
        {"\x1bP1$r2 q\x1b\\", 2, {}},        {"\x1bP1$r5 q\x1b\\x", 5, {'x'}},
        {"\x1bP1$r0 q\x1b\\", 0, {}},        {"\x1bP0$r\x1b\\", -1, {}},  // no such setting
        {"\x1bP1$r9 q\x1b\\", -1, {}},                                    // no style DECSCUSR has
        {"\x1bP1$r2 q\r", -1, {KeyEnter}},                                // cut short by a key
        {"\x1bPa", -1, {Extended(25), 'a'}},                              // Alt-P and a
        {"\x1bP", -1, {Extended(25)}},
    };
    for (const AnswerCase& c : cases) {
        const std::string name = testing::PrintToString(std::string(c.bytes));
        EXPECT_EQ(DecodeAll(c.bytes), c.keys) << name;
        EXPECT_EQ(DecodeKey(c.bytes, false).cursorStyle, c.style) << name;
    }
    const std::string answer = "\x1bP1$r4 q\x1b\\";
    for (std::size_t cut = 1; cut < answer.size(); ++cut) {
        EXPECT_EQ(DecodeKey(answer.substr(0, cut), true).length, 0u) << "cut at " << cut;
    }
    EXPECT_EQ(CursorStyleQuery, "\x1bP$q q\x1b\\");
}

TEST(KeyDecoder, APasteThatHasBegunWaitsLongerForItsRestThanAnEscapeSequence) {
    EXPECT_EQ(WaitForMoreMilliseconds("\x1b[200~abc", 50), PasteWait);
    EXPECT_EQ(WaitForMoreMilliseconds("\x1b[200~", 5000), 5000) << "a longer ESCDELAY stays";
    EXPECT_EQ(WaitForMoreMilliseconds("\x1b[20", 50), 50) << "not a paste yet";
    EXPECT_EQ(WaitForMoreMilliseconds("\x1b[1;5", 50), 50);
    EXPECT_EQ(WaitForMoreMilliseconds("\x1b", 50), 50);
}

// No sequence a keyboard sends may give the codes that stand for mouse and paste input.
TEST(KeyDecoder, NoKeyGivesTheMouseAndPasteCodes) {
    std::vector<std::string> sequences;
    for (int byte = 0; byte < 256; ++byte) {
        sequences.push_back(std::string(1, static_cast<char>(byte)));
        sequences.push_back("\x1b" + std::string(1, static_cast<char>(byte)));
    }
    for (char final = 0x40; final <= 0x7E; ++final) {
        for (const char* introducer : {"\x1b[", "\x1bO", "\x1b\x1b[", "\x1b\x1bO", "\x1b[["}) {
            sequences.push_back(introducer + std::string(1, final));
            for (int number = 0; number <= 40; ++number) {
                for (int modifier = 0; modifier <= 16; ++modifier) {
                    sequences.push_back(introducer + std::to_string(number) + ";" + std::to_string(modifier) +
                                        final);
                }
                sequences.push_back(introducer + std::to_string(number) + final);
            }
        }
    }
    for (const std::string& bytes : sequences) {
        if (bytes.starts_with("\x1b[M") || bytes.starts_with("\x1b[<")) continue;
        const KeyEvent key = DecodeKey(bytes, false).key;
        EXPECT_FALSE(key >= KeyExtended && IsMouseOrPasteScan(static_cast<uint8_t>(key - KeyExtended)))
            << testing::PrintToString(bytes);
    }
}

TEST(KeyDecoder, TypeAheadDecodesKeyByKey) {
    EXPECT_EQ(DecodeAll("ab\x1b[B\x1b[6~\r\x1bOP\x7f"),
              (std::vector<KeyEvent>{'a', 'b', KeyDown, KeyPgDn, KeyEnter, Extended(59), KeyBackspace}));
}

TEST(KeyDecoder, EscdelayGivesTheWaitForTheRestOfASequence) {
    const struct {
        const char* value;
        int milliseconds;
    } cases[] = {
        {nullptr, 50},  {"", 50},         {"100", 100},     {"0", 0},
        {"1000", 1000}, {"10000", 10000}, {"10001", 10000}, {"99999999999999", 10000},
        {"-5", 50},     {"25ms", 50},     {" 25", 50},      {"abc", 50},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeDelayMilliseconds(c.value), c.milliseconds)
            << (c.value == nullptr ? "unset" : c.value);
    }
}

}  // namespace
}  // namespace quorvix
