#include "console/terminal_look.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace quorvix {
namespace {

// The VGA text palette as red, green and blue.
constexpr Rgb Vga[16] = {{0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
                         {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
                         {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
                         {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF}};
// The 16 PC colours as the nearest fixed xterm colours of their VGA values.
constexpr int Xterm256[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
// ANSI numbers: red and blue change places.
constexpr int Ansi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

int Packed(Rgb c) {
    return c.r << 16 | c.g << 8 | c.b;
}

std::string Hex(int attribute) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", attribute);
    return text;
}

// The colours an attribute's cell is drawn in: those of the colour pair its look names.
ColourPair ShownColours(int attribute, ColourMode mode) {
    const CellLook look = LookOf(static_cast<uint8_t>(attribute), mode);
    EXPECT_GT(look.pair, 0) << Hex(attribute);
    EXPECT_LT(look.pair, PairCount(mode)) << Hex(attribute) << ": a pair that is never set up";
    return PairColours(look.pair, mode);
}

TEST(TerminalLook, ThePaletteIsTheVgaTextPalette) {
    for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(VgaColour(pc), Vga[pc]) << pc;
}

TEST(TerminalLook, EveryAttributeGetsItsPcColoursInEachMode) {
    struct ModeCase {
        ColourMode mode;
        int (*colour)(int pc);
    };
    const ModeCase cases[] = {
        {ColourMode::Palette256, [](int pc) { return Xterm256[pc]; }},
        {ColourMode::Direct, [](int pc) { return Packed(Vga[pc]); }},
        {ColourMode::Sixteen, [](int pc) { return Ansi[pc]; }},
    };
    for (const ModeCase& c : cases) {
        for (int attribute = 0; attribute < 0x80; ++attribute) {
            const ColourPair expected{c.colour(attribute & 15), c.colour(attribute >> 4 & 7)};
            EXPECT_EQ(ShownColours(attribute, c.mode), expected) << Hex(attribute);
            const CellLook look = LookOf(static_cast<uint8_t>(attribute), c.mode);
            EXPECT_FALSE(look.bold || look.dim || look.blank || look.reverse || look.underline)
                << Hex(attribute);
        }
    }
}

TEST(TerminalLook, EightColourTerminalsShowBrightColoursAsBold) {
    for (int attribute = 0; attribute < 0x80; ++attribute) {
        const CellLook look = LookOf(static_cast<uint8_t>(attribute), ColourMode::Eight);
        if (attribute == 0x00 || attribute == 0x08) continue;  // on black, below
        const ColourPair expected{Ansi[attribute & 7], Ansi[attribute >> 4 & 7]};
        EXPECT_EQ(ShownColours(attribute, ColourMode::Eight), expected) << Hex(attribute);
        EXPECT_EQ(look.bold, (attribute & 8) != 0) << Hex(attribute);
        EXPECT_FALSE(look.blank || look.dim) << Hex(attribute);
    }
    // Pair 0 is the terminal's own colours: black on black is a blank, dark grey a dim light grey.
    const ColourPair lightGreyOnBlack{Ansi[7], Ansi[0]};
    EXPECT_EQ(LookOf(0x00, ColourMode::Eight), (CellLook{.pair = 7, .blank = true}));
    EXPECT_EQ(LookOf(0x08, ColourMode::Eight), (CellLook{.pair = 7, .dim = true}));
    EXPECT_EQ(PairColours(7, ColourMode::Eight), lightGreyOnBlack);
}

TEST(TerminalLook, TheBlinkBitBlinksInEveryMode) {
    for (ColourMode mode : {ColourMode::None, ColourMode::Eight, ColourMode::Sixteen, ColourMode::Palette256,
                            ColourMode::Direct}) {
        for (int attribute = 0x80; attribute < 0x100; ++attribute) {
            CellLook plain = LookOf(static_cast<uint8_t>(attribute & 0x7F), mode);
            const CellLook blinking = LookOf(static_cast<uint8_t>(attribute), mode);
            if (plain.blank) continue;  // nothing to blink
            plain.blink = true;
            EXPECT_EQ(blinking, plain) << Hex(attribute);
        }
    }
}

TEST(TerminalLook, MonochromeLooksAsTheMonochromeAdapter) {
    struct MonoCase {
        int attribute;
        CellLook look;
    };
    const MonoCase cases[] = {
        {0x07, {}},
        {0x0F, {.bold = true}},
        {0x0E, {.bold = true}},
        {0x70, {.reverse = true}},
        {0x78, {.bold = true, .reverse = true}},
        {0x01, {.underline = true}},
        {0x09, {.bold = true, .underline = true}},
        {0x1F, {.bold = true}},
        {0x00, {.blank = true}},
        {0x08, {.blank = true}},
        {0x10, {.blank = true}},
        {0x87, {.blink = true}},
        {0x80, {.blank = true}},
    };
    for (const MonoCase& c : cases)
        EXPECT_EQ(LookOf(static_cast<uint8_t>(c.attribute), ColourMode::None), c.look) << Hex(c.attribute);
    EXPECT_EQ(PairCount(ColourMode::None), 0);
}

TEST(TerminalLook, TheColourModeFollowsWhatTheTerminalCanDo) {
    struct TerminalCase {
        int colours, pairs;
        bool direct;
        ColourMode mode;
    };
    const TerminalCase cases[] = {
        {0, 0, false, ColourMode::None},
        {8, 63, false, ColourMode::None},
        {8, 64, false, ColourMode::Eight},
        {16, 128, false, ColourMode::Eight},
        {16, 256, false, ColourMode::Sixteen},
        {88, 7744, false, ColourMode::Sixteen},
        {256, 65536, false, ColourMode::Palette256},
        {256, 65536, true, ColourMode::Direct},
        {0x1000000, 0x10000, false, ColourMode::Direct},
    };
    for (const TerminalCase& c : cases) {
        EXPECT_EQ(ChooseColourMode(c.colours, c.pairs, c.direct), c.mode)
            << c.colours << " colours, " << c.pairs << " pairs";
    }
}

TEST(TerminalLook, XtermsFixedColours) {
    EXPECT_EQ(XtermColour(16), (Rgb{0, 0, 0}));
    EXPECT_EQ(XtermColour(19), (Rgb{0, 0, 175}));
    EXPECT_EQ(XtermColour(231), (Rgb{255, 255, 255}));
    EXPECT_EQ(XtermColour(232), (Rgb{8, 8, 8}));
    EXPECT_EQ(XtermColour(255), (Rgb{238, 238, 238}));
    for (int index = 16; index < 256; ++index)
        EXPECT_EQ(NearestXtermColour(XtermColour(index)), index) << index;
}

TEST(TerminalLook, StandInsArePlainPrintableAscii) {
    const struct {
        int code;
        char standIn;
    } cases[] = {{0x00, ' '}, {0x01, 'o'}, {0x1F, 'v'}, {'A', 'A'},  {0x7F, '^'},
                 {0x80, 'C'}, {0xC9, '+'}, {0xCD, '='}, {0xDB, '#'}, {0xFF, ' '}};
    for (const auto& c : cases)
        EXPECT_EQ(AsciiStandIn(static_cast<uint8_t>(c.code)), c.standIn) << Hex(c.code);
    for (int code = 0; code < 256; ++code) {
        const char standIn = AsciiStandIn(static_cast<uint8_t>(code));
        EXPECT_TRUE(standIn >= 0x20 && standIn < 0x7F) << Hex(code);
    }
}

TEST(TerminalLook, BoxCharactersBecomeTheTerminalsLineDrawing) {
    const struct {
        int code;
        char line;
    } cases[] = {{0xB3, 'x'}, {0xBA, 'x'}, {0xC4, 'q'}, {0xCD, 'q'}, {0xC9, 'l'}, {0xDA, 'l'}, {0xBB, 'k'},
                 {0xC8, 'm'}, {0xBC, 'j'}, {0xCC, 't'}, {0xB9, 'u'}, {0xCB, 'w'}, {0xCA, 'v'}, {0xCE, 'n'},
                 {0xB0, 'h'}, {0xB1, 'a'}, {0xB2, 'a'}, {0xDB, '0'}, {0xDC, 0},   {'A', 0},    {0x20, 0}};
    for (const auto& c : cases) EXPECT_EQ(LineDrawing(static_cast<uint8_t>(c.code)), c.line) << Hex(c.code);
}

TEST(TerminalLook, CursorShapesGoWhereTheTerminalTakesDecscusr) {
    const struct {
        const char* type;
        bool terminfoSetsIt;
        bool takes;
    } cases[] = {
        {"xterm-256color", true, true},
        {"xterm", false, true},
        {"rxvt-unicode-256color", false, true},
        {"rxvt-unicode", false, true},
        {"vte-256color", false, true},
        {"tmux-256color", false, true},
        {"screen.xterm-256color", false, true},
        {"screen", false, true},
        {"foot", true, true},
        {"linux", false, false},
        {"vt100", false, false},
        {"rxvt", false, false},
        {"xtermish", false, false},
        {"dumb-xterm", false, false},
    };
    for (const auto& c : cases) EXPECT_EQ(TakesCursorStyle(c.type, c.terminfoSetsIt), c.takes) << c.type;
    EXPECT_EQ(CursorStyleBytes(0), "\x1b[0 q");
    EXPECT_EQ(CursorStyleBytes(3), "\x1b[3 q");
}

// Sets LC_CTYPE for one test and puts the old one back.
class TerminalLookInLocale : public testing::Test {
   protected:
    void Use(const char* locale) {
        if (std::setlocale(LC_CTYPE, locale) == nullptr) GTEST_SKIP() << "no locale " << locale;
    }
    void TearDown() override { std::setlocale(LC_CTYPE, saved_.c_str()); }

   private:
    std::string saved_ = std::setlocale(LC_CTYPE, nullptr);
};

TEST_F(TerminalLookInLocale, UnicodeLocalesShowTheCodePageGlyphs) {
    Use("C.UTF-8");
    const struct {
        int code;
        wchar_t glyph;
    } cases[] = {{0x00, L' '},      {0x20, L' '},      {0xFF, L' '},      {'A', L'A'},      {0x01, L'\u263A'},
                 {0x7F, L'\u2302'}, {0xC9, L'\u2554'}, {0xDB, L'\u2588'}, {0xE1, L'\u00DF'}};
    for (const auto& c : cases) EXPECT_EQ(WideGlyph(static_cast<uint8_t>(c.code)), c.glyph) << Hex(c.code);
}

TEST_F(TerminalLookInLocale, GlyphsTheLocaleCannotShowBecomeStandIns) {
    Use("C");
    EXPECT_EQ(WideGlyph(0xC9), L'+');
    EXPECT_EQ(WideGlyph(0x01), L'o');
    EXPECT_EQ(WideGlyph('A'), L'A');
}

}  // namespace
}  // namespace quorvix
