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

struct Colours {
    int foreground, background;
    friend bool operator==(Colours, Colours) = default;
};

// The colours an attribute's cell is drawn in, numbers of the kind the mode takes.
Colours ShownColours(int attribute, ColourMode mode, bool dims = true) {
    const Pen pen = LookOf(static_cast<uint8_t>(attribute), mode, dims).pen;
    const ColourKind kind = mode == ColourMode::Direct ? ColourKind::Rgb : ColourKind::Indexed;
    EXPECT_EQ(pen.foreground.kind, kind) << Hex(attribute);
    EXPECT_EQ(pen.background.kind, kind) << Hex(attribute);
    return {static_cast<int>(pen.foreground.value), static_cast<int>(pen.background.value)};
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
            const Colours expected{c.colour(attribute & 15), c.colour(attribute >> 4 & 7)};
            EXPECT_EQ(ShownColours(attribute, c.mode), expected) << Hex(attribute);
            const CellLook look = LookOf(static_cast<uint8_t>(attribute), c.mode);
            const Pen& pen = look.pen;
            EXPECT_FALSE(pen.bold || pen.dim || look.blank || pen.reverse || pen.underline) << Hex(attribute);
        }
    }
}

TEST(TerminalLook, EightColourTerminalsShowBrightColoursAsBold) {
    for (int attribute = 0; attribute < 0x80; ++attribute) {
        const CellLook look = LookOf(static_cast<uint8_t>(attribute), ColourMode::Eight);
        if (attribute == 0x00 || attribute == 0x08) continue;  // on black, below
        const Colours expected{Ansi[attribute & 7], Ansi[attribute >> 4 & 7]};
        for (const bool dims : {true, false}) {
            EXPECT_EQ(ShownColours(attribute, ColourMode::Eight, dims), expected) << Hex(attribute);
            EXPECT_EQ(LookOf(static_cast<uint8_t>(attribute), ColourMode::Eight, dims), look)
                << Hex(attribute);
        }
        EXPECT_EQ(look.pen.bold, (attribute & 8) != 0) << Hex(attribute);
        EXPECT_FALSE(look.blank || look.pen.dim) << Hex(attribute);
    }
}

// One rule for both front ends: black on black is a blank in light grey on black; dark grey is a dim
// light grey where the terminal dims and a bold black, the BBS clients' dark grey, where it cannot.
TEST(TerminalLook, EightColoursShowBlackOnBlackAsABlankAndDarkGreyAsTheTerminalCan) {
    const Colours lightGreyOnBlack{Ansi[7], Ansi[0]};
    for (const bool dims : {true, false}) {
        const CellLook blank = LookOf(0x00, ColourMode::Eight, dims);
        EXPECT_TRUE(blank.blank);
        EXPECT_FALSE(blank.pen.bold || blank.pen.dim);
        EXPECT_EQ(ShownColours(0x00, ColourMode::Eight, dims), lightGreyOnBlack);
    }
    const CellLook dimmed = LookOf(0x08, ColourMode::Eight, true);
    EXPECT_EQ(ShownColours(0x08, ColourMode::Eight, true), lightGreyOnBlack);
    EXPECT_TRUE(dimmed.pen.dim && !dimmed.pen.bold && !dimmed.blank);
    const CellLook boldBlack = LookOf(0x08, ColourMode::Eight, false);
    EXPECT_EQ(ShownColours(0x08, ColourMode::Eight, false), (Colours{Ansi[0], Ansi[0]}));
    EXPECT_TRUE(boldBlack.pen.bold && !boldBlack.pen.dim && !boldBlack.blank);
}

TEST(TerminalLook, TheBlinkBitBlinksInEveryMode) {
    for (ColourMode mode : {ColourMode::None, ColourMode::Eight, ColourMode::Sixteen, ColourMode::Palette256,
                            ColourMode::Direct}) {
        for (int attribute = 0x80; attribute < 0x100; ++attribute) {
            CellLook plain = LookOf(static_cast<uint8_t>(attribute & 0x7F), mode);
            const CellLook blinking = LookOf(static_cast<uint8_t>(attribute), mode);
            if (plain.blank) continue;  // nothing to blink
            plain.pen.blink = true;
            EXPECT_EQ(blinking, plain) << Hex(attribute);
        }
    }
}

TEST(TerminalLook, MonochromeLooksAsTheMonochromeAdapter) {
    struct MonoCase {
        int attribute;
        bool bold, underline, blink, reverse, blank;
    };
    const MonoCase cases[] = {
        // attribute, bold, underline, blink, reverse, blank
        {0x07, false, false, false, false, false}, {0x0F, true, false, false, false, false},
        {0x0E, true, false, false, false, false},  {0x70, false, false, false, true, false},
        {0x78, true, false, false, true, false},   {0x01, false, true, false, false, false},
        {0x09, true, true, false, false, false},   {0x1F, true, false, false, false, false},
        {0x00, false, false, false, false, true},  {0x08, false, false, false, false, true},
        {0x10, false, false, false, false, true},  {0x87, false, false, true, false, false},
        {0x80, false, false, false, false, true},
    };
    for (const MonoCase& c : cases) {
        CellLook look;
        look.pen.bold = c.bold;
        look.pen.underline = c.underline;
        look.pen.blink = c.blink;
        look.pen.reverse = c.reverse;
        look.blank = c.blank;
        EXPECT_EQ(LookOf(static_cast<uint8_t>(c.attribute), ColourMode::None), look) << Hex(c.attribute);
    }
}

TEST(TerminalLook, TheColourModeFollowsWhatTheTerminalCanDo) {
    struct TerminalCase {
        int colours;
        bool direct;
        ColourMode mode;
    };
    const TerminalCase cases[] = {
        {0, false, ColourMode::None},           {2, false, ColourMode::None},
        {8, false, ColourMode::Eight},          {15, false, ColourMode::Eight},
        {16, false, ColourMode::Sixteen},       {88, false, ColourMode::Sixteen},
        {256, false, ColourMode::Palette256},   {256, true, ColourMode::Direct},
        {0x1000000, false, ColourMode::Direct},
    };
    for (const TerminalCase& c : cases)
        EXPECT_EQ(ChooseColourMode(c.colours, c.direct), c.mode) << c.colours << " colours";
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

#ifdef _WIN32
TEST_F(TerminalLookInLocale, TheWindowsConsoleShowsEveryGlyphInAnyLocale) {
    Use("C");
    EXPECT_EQ(WideGlyph(0xC9), L'\u2554');
    EXPECT_EQ(WideGlyph(0x01), L'\u263A');
    EXPECT_EQ(WideGlyph(0xFF), L' ');
}
#else
TEST_F(TerminalLookInLocale, GlyphsTheLocaleCannotShowBecomeStandIns) {
    Use("C");
    EXPECT_EQ(WideGlyph(0xC9), L'+');
    EXPECT_EQ(WideGlyph(0x01), L'o');
    EXPECT_EQ(WideGlyph('A'), L'A');
}
#endif

}  // namespace
}  // namespace quorvix
