/*
 * Feeds hand-made console records to TranslateKey, TranslateMouse and IsPaste and compares the
 * results with the key codes a PC program expects. Down and Up build single key records, which
 * ExpectKeys runs through TranslateKey table by table. Typed and TypedText string such records
 * into the press and release pairs that the paste test needs. The mouse test also follows the
 * button state, which the caller holds between events.
 */
#include "console/console_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"

namespace quorvix {
namespace {

constexpr uint32_t Shift = ShiftPressed;
constexpr uint32_t Ctrl = LeftCtrlPressed;
constexpr uint32_t RightCtrl = RightCtrlPressed;
constexpr uint32_t Alt = LeftAltPressed;
// Windows reports AltGr as right Alt together with left Ctrl. The pair must not be taken for an
// Alt or Ctrl chord, or AltGr-Q could not give its '@'.
constexpr uint32_t AltGr = RightAltPressed | LeftCtrlPressed;
// Windows sets this flag for the separate cursor keys and the keypad's Enter. The same virtual key
// without it is a cursor key from the keypad.
constexpr uint32_t Grey = EnhancedKey;

struct KeyCase {
    const char* what;
    ConsoleKey key;
    KeyEvent expected;
};

// A character of 0 stands for a key to which the console gave no character, so the translation has
// only the virtual key to go by.
ConsoleKey Down(uint16_t virtualKey, char16_t character, uint32_t controlKeys = 0) {
    return {true, virtualKey, character, controlKeys};
}
// Releases matter for one key: the release of Alt carries a character composed on the keypad.
ConsoleKey Up(uint16_t virtualKey, char16_t character, uint32_t controlKeys = 0) {
    return {false, virtualKey, character, controlKeys};
}

void ExpectKeys(const std::vector<KeyCase>& cases) {
    // EXPECT rather than ASSERT lets the remaining cases run after a failure, and the label tells
    // which one it was.
    for (const KeyCase& c : cases) EXPECT_EQ(TranslateKey(c.key), c.expected) << c.what;
}

// The character decides the result and is looked up in the code page: U+00E9 gives 0x82 and U+2554
// gives 0xC9, while one with no place there gives KeyNone. Control characters pass through as they
// are. Where the character is 0, the virtual key must still give Enter, Esc and Backspace.
TEST(ConsoleKeys, CharactersGiveTheirCodePageCodes) {
    ExpectKeys({
        {"a", Down('A', u'a'), 'a'},
        {"Shift-A", Down('A', u'A', Shift), 'A'},
        {"Caps Lock is no modifier", Down('A', u'A', 0x80), 'A'},
        {"space", Down(VkSpace, u' '), ' '},
        {"Enter", Down(VkReturn, u'\r'), CharEnter},
        {"the keypad's Enter", Down(VkReturn, u'\r', Grey), CharEnter},
        {"Ctrl-Enter", Down(VkReturn, u'\n', Ctrl), '\n'},
        {"Esc", Down(VkEscape, 0x1B), CharEscape},
        {"Esc where the console gives no character", Down(VkEscape, 0), CharEscape},
        {"Enter where the console gives no character", Down(VkReturn, 0), CharEnter},
        {"Backspace where the console gives no character", Down(VkBack, 0), CharBackspace},
        {"Backspace", Down(VkBack, 0x08), CharBackspace},
        {"Ctrl-Backspace", Down(VkBack, 0x7F, Ctrl), 0x7F},
        {"Tab", Down(VkTab, u'\t'), CharTab},
        {"Ctrl-Tab", Down(VkTab, u'\t', Ctrl), CharTab},
        {"Ctrl-A", Down('A', 0x01, Ctrl), 0x01},
        {"Ctrl-Z", Down('Z', 0x1A, RightCtrl), 0x1A},
        {"Ctrl-backslash", Down(0xDC, 0x1C, Ctrl), 0x1C},
        {"e acute", Down(0xBA, u'\u00E9'), 0x82},
        {"pound sign", Down('3', u'\u00A3', Shift), 0x9C},
        {"no-break space", Down(VkSpace, u'\u00A0'), 0xFF},
        {"a box glyph typed", Down(0, u'\u2554'), 0xC9},
        {"the keypad's 7 with Num Lock on", Down(VkNumpad0 + 7, u'7'), '7'},
        {"AltGr-Q for @", Down('Q', u'@', AltGr), '@'},
        {"AltGr with the euro, which the code page lacks", Down('E', u'\u20AC', AltGr), KeyNone},
        {"a character the code page lacks", Down(0, u'\u0416'), KeyNone},
        {"half of a surrogate pair", Down(0, 0xD83D), KeyNone},
    });
}

// The enhanced flag makes no difference to the code when no Alt is held, so Home gives the same
// code from either block. Left and right Ctrl count alike, and Alt is taken before Ctrl. Tab and
// Space do carry a character, yet Shift-Tab, Alt-Tab and Ctrl-Space must give extended codes;
// Ctrl-Tab, in the table above, stays a plain Tab.
TEST(ConsoleKeys, CursorKeysGiveThePcScanCodesWithTheirModifiers) {
    ExpectKeys({
        {"Up", Down(VkUp, 0, Grey), Extended(ScanUp)},
        {"Shift-Up: the PC's plain code", Down(VkUp, 0, Grey | Shift), Extended(ScanUp)},
        {"Ctrl-Up", Down(VkUp, 0, Grey | Ctrl), Extended(ScanCtrlUp)},
        {"Alt-Up", Down(VkUp, 0, Grey | Alt), Extended(ScanAltUp)},
        {"Alt wins over Ctrl", Down(VkUp, 0, Grey | Alt | Ctrl), Extended(ScanAltUp)},
        {"Down", Down(VkDown, 0, Grey), Extended(ScanDown)},
        {"Left", Down(VkLeft, 0, Grey), Extended(ScanLeft)},
        {"Ctrl-Left", Down(VkLeft, 0, Grey | Ctrl), Extended(ScanCtrlLeft)},
        {"Right", Down(VkRight, 0, Grey), Extended(ScanRight)},
        {"Ctrl-Right", Down(VkRight, 0, Grey | RightCtrl), Extended(ScanCtrlRight)},
        {"Home", Down(VkHome, 0, Grey), Extended(ScanHome)},
        {"Ctrl-Home", Down(VkHome, 0, Grey | Ctrl), Extended(ScanCtrlHome)},
        {"End", Down(VkEnd, 0, Grey), Extended(ScanEnd)},
        {"Ctrl-End", Down(VkEnd, 0, Grey | Ctrl), Extended(ScanCtrlEnd)},
        {"PgUp", Down(VkPrior, 0, Grey), Extended(ScanPgUp)},
        {"Ctrl-PgUp", Down(VkPrior, 0, Grey | Ctrl), Extended(ScanCtrlPgUp)},
        {"PgDn", Down(VkNext, 0, Grey), Extended(ScanPgDn)},
        {"Ctrl-PgDn", Down(VkNext, 0, Grey | Ctrl), Extended(ScanCtrlPgDn)},
        {"Alt-PgDn", Down(VkNext, 0, Grey | Alt), Extended(ScanAltPgDn)},
        {"Ins", Down(VkInsert, 0, Grey), Extended(ScanIns)},
        {"Ctrl-Ins", Down(VkInsert, 0, Grey | Ctrl), Extended(ScanCtrlIns)},
        {"Del", Down(VkDelete, 0, Grey), Extended(ScanDel)},
        {"Alt-Del", Down(VkDelete, 0, Grey | Alt), Extended(ScanAltDel)},
        {"the keypad's Home, Num Lock off", Down(VkHome, 0), Extended(ScanHome)},
        {"the keypad's PgDn, Num Lock off", Down(VkNext, 0), Extended(ScanPgDn)},
        {"the keypad's 5, Num Lock off", Down(VkClear, 0), Extended(ScanCentre)},
        {"Ctrl with the keypad's 5", Down(VkClear, 0, Ctrl), Extended(ScanCtrlCentre)},
        {"Shift-Tab", Down(VkTab, u'\t', Shift), Extended(ScanShiftTab)},
        {"Alt-Tab", Down(VkTab, u'\t', Alt), Extended(ScanAltTab)},
        {"Ctrl-Space", Down(VkSpace, u' ', Ctrl), Extended(ScanCtrlSpace)},
        {"Ctrl-2", Down('2', 0, Ctrl), Extended(ScanCtrlSpace)},
    });
}

// The codes of F1 to F10 are consecutive within a modifier, so Ctrl-F10 is expected as ScanCtrlF1
// + 9. F11 and F12 are compared with constants of their own.
TEST(ConsoleKeys, FunctionKeysRunOnAsOnThePc) {
    ExpectKeys({
        {"F1", Down(VkF1, 0), Extended(ScanF1)},
        {"F2", Down(VkF1 + 1, 0), Extended(ScanF2)},
        {"F3", Down(VkF1 + 2, 0), Extended(ScanF3)},
        {"F10", Down(VkF1 + 9, 0), Extended(ScanF10)},
        {"Shift-F1", Down(VkF1, 0, Shift), Extended(ScanShiftF1)},
        {"Shift-F3", Down(VkF1 + 2, 0, Shift), Extended(ScanShiftF3)},
        {"Ctrl-F1", Down(VkF1, 0, Ctrl), Extended(ScanCtrlF1)},
        {"Ctrl-F10", Down(VkF1 + 9, 0, Ctrl), Extended(ScanCtrlF1 + 9)},
        {"Alt-F1", Down(VkF1, 0, Alt), Extended(ScanAltF1)},
        {"Alt-F10", Down(VkF1 + 9, 0, Alt), Extended(ScanAltF1 + 9)},
        {"F11", Down(VkF1 + 10, 0), Extended(ScanF11)},
        {"Shift-F11", Down(VkF1 + 10, 0, Shift), Extended(ScanShiftF11)},
        {"F12", Down(VkF12, 0), Extended(ScanF12)},
        {"Ctrl-F12", Down(VkF12, 0, Ctrl), Extended(ScanCtrlF12)},
        {"Alt-F12", Down(VkF12, 0, Alt), Extended(ScanAltF12)},
    });
}

// With Alt held a letter is known by its virtual key, so q, Q and no character at all lead to the
// same kind of code. The codes follow the keyboard's rows and not the alphabet: Z and X are the
// first and second after the backslash. Esc is the exception that gives nothing, although Esc
// alone is a key.
TEST(ConsoleKeys, AltWithACharacterKeyGivesItsAltCode) {
    ExpectKeys({
        {"Alt-Q", Down('Q', u'q', Alt), Extended(ScanAltQ)},
        {"Alt-Shift-Q", Down('Q', u'Q', Alt | Shift), Extended(ScanAltQ)},
        {"Alt-A", Down('A', u'a', Alt), Extended(ScanAltA)},
        {"Alt-Z", Down('Z', u'z', Alt), Extended(ScanAltBackslash + 1)},
        {"Alt-X where the console gives no character", Down('X', 0, Alt), Extended(ScanAltBackslash + 2)},
        {"Alt-1", Down('1', u'1', Alt), Extended(ScanAlt1)},
        {"Alt-0", Down('0', 0, Alt), Extended(ScanAlt0)},
        {"Alt-minus", Down(0xBD, u'-', Alt), Extended(ScanAltMinus)},
        {"Alt-Enter", Down(VkReturn, u'\r', Alt), Extended(ScanAltEnter)},
        {"Alt-Enter where the console gives no character", Down(VkReturn, 0, Alt), Extended(ScanAltEnter)},
        {"Alt-Backspace", Down(VkBack, 0x08, Alt), Extended(ScanAltBackspace)},
        {"Alt-Esc has no code", Down(VkEscape, 0x1B, Alt), KeyNone},
    });
}

// Holding Alt and typing digits on the keypad composes a character, which arrives with the release
// of Alt: 1 3 0 gives U+00E9, code 0x82. The digits must give KeyNone, or they would come as keys
// besides the character. With Num Lock off the same keypad keys report End or Clear without the
// enhanced flag, and that missing flag is what sets them apart from Alt with a grey cursor key.
TEST(ConsoleKeys, ReleasesModifiersAndAltCompositionGiveNoKey) {
    ExpectKeys({
        {"the release of a", Up('A', u'a'), KeyNone},
        {"the release of Up", Up(VkUp, 0, Grey), KeyNone},
        {"Shift alone", Down(VkShift, 0, Shift), KeyNone},
        {"Ctrl alone", Down(VkControl, 0, Ctrl), KeyNone},
        {"Alt alone", Down(VkMenu, 0, Alt), KeyNone},
        {"left Shift alone", Down(0xA0, 0, Shift), KeyNone},
        {"a key with no character", Down(0x91, 0), KeyNone},
        {"Alt with the keypad's 1", Down(VkNumpad0 + 1, u'1', Alt), KeyNone},
        {"Alt with the keypad's End, Num Lock off", Down(VkEnd, 0, Alt), KeyNone},
        {"Alt with the keypad's 5, Num Lock off", Down(VkClear, 0, Alt), KeyNone},
        {"the release of Alt after 1 3 0", Up(VkMenu, u'\u00E9'), 0x82},
        {"the release of Alt after 1", Up(VkMenu, 0x263A), 0x01},
        {"the release of Alt with nothing composed", Up(VkMenu, 0), KeyNone},
    });
}

// One event with the button state on both sides of it, since a click is a change of state and
// can't be told from the event alone.
struct MouseCase {
    const char* what;
    uint32_t held;  // the buttons before
    ConsoleMouse mouse;
    KeyEvent expected;
    uint32_t heldAfter;
};

TEST(ConsoleKeys, TheLeftButtonClicksAndTheWheelSteps) {
    // A click is the left button going from up to down in an event that is not motion, so holding
    // it while another button goes down gives no second click. Motion that finds the button down
    // gives no key but still records it as held. A wheel event has the signed step in its high
    // word, 0x0078 being 120 and 0xFF88 being -120, and the buttons in its low word; the step must
    // not leak into the held state.
    const MouseCase cases[] = {
        {"a press of the left button", 0, {5, 7, LeftButton, 0}, Extended(ScanMouseClick), LeftButton},
        {"the second press of a double click",
         0,
         {5, 7, LeftButton, 0x0002},
         Extended(ScanMouseClick),
         LeftButton},
        {"its release", LeftButton, {5, 7, 0, 0}, KeyNone, 0},
        {"held while another button is pressed",
         LeftButton,
         {5, 7, LeftButton | 0x0002, 0},
         KeyNone,
         LeftButton | 0x0002},
        {"the right button", 0, {5, 7, 0x0002, 0}, KeyNone, 0x0002},
        {"motion with the button held", LeftButton, {5, 7, LeftButton, MouseMoved}, KeyNone, LeftButton},
        {"motion that finds the button down", 0, {5, 7, LeftButton, MouseMoved}, KeyNone, LeftButton},
        {"the wheel away", 0, {5, 7, 0x00780000, MouseWheeled}, Extended(ScanWheelUp), 0},
        {"the wheel back", 0, {5, 7, 0xFF880000, MouseWheeled}, Extended(ScanWheelDown), 0},
        {"the wheel with the button held",
         LeftButton,
         {5, 7, 0x00780001, MouseWheeled},
         Extended(ScanWheelUp),
         LeftButton},
        {"the sideways wheel", 0, {5, 7, 0x00780000, MouseHorizontalWheeled}, KeyNone, 0},
    };
    for (const MouseCase& c : cases) {
        // TranslateMouse writes the new button state back into its argument, so each case works on
        // its own copy.
        uint32_t held = c.held;
        const MouseKey key = TranslateMouse(c.mouse, held);
        EXPECT_EQ(key.key, c.expected) << c.what;
        EXPECT_EQ(held, c.heldAfter) << c.what;
        // The cell is filled in even when the event gives no key: 5, 7 becomes 6, 8.
        EXPECT_EQ(key.column, 6) << c.what << ": the cell is 1-based";
        EXPECT_EQ(key.row, 8) << c.what;
    }
}

// A character key as the console hands it over: pressed and released.
void Typed(std::vector<ConsoleKey>& keys, uint16_t virtualKey, char16_t character, uint32_t controlKeys = 0) {
    keys.push_back(Down(virtualKey, character, controlKeys));
    // The release repeats the character, so counting releases too would double the text.
    keys.push_back(Up(virtualKey, character, controlKeys));
}

struct PasteCase {
    const char* what;
    std::vector<ConsoleKey> keys;
    // Whether the records are a paste; the text below is compared only when they are.
    bool paste;
    std::string text;
};

std::vector<ConsoleKey> TypedText(std::u16string_view text) {
    std::vector<ConsoleKey> keys;
    // Only Enter gets its virtual key. The rest have 0, which leaves the character as the sole
    // clue.
    for (const char16_t c : text) Typed(keys, c == u'\r' ? VkReturn : 0, c);
    return keys;
}

// A paste takes at least two characters pressed in one batch, with no key among them that must act
// as a key. Line ends and tabs count as text here, and Backspace, Esc, cursor keys and Alt chords
// do not.
TEST(ConsoleKeys, ManyCharactersAtOnceAreAPaste) {
    // The press and release of Shift carry no character and must neither spoil the paste nor add
    // to its text.
    std::vector<ConsoleKey> withShift = {Down(VkShift, 0, Shift)};
    Typed(withShift, 'S', u'S', Shift);
    withShift.push_back(Up(VkShift, 0));
    Typed(withShift, 'M', u'm');
    std::vector<ConsoleKey> composed = TypedText(u"ab");
    // TypedText makes two records per character, so begin() + 2 falls between a and b. The
    // composed character comes with the release of Alt, and U+00FC is 0x81 in the code page. In
    // the expected text the literal is split before b, which would otherwise be read as a further
    // hex digit.
    composed.insert(composed.begin() + 2,
                    {Down(VkMenu, 0, Alt), Down(VkNumpad0 + 1, 0, Alt), Up(VkMenu, u'\u00FC')});
    // The text ab is a paste by itself, so in this and the next three inputs the added key alone
    // is what makes IsPaste refuse.
    std::vector<ConsoleKey> withArrow = TypedText(u"ab");
    Typed(withArrow, VkDown, 0, Grey);
    std::vector<ConsoleKey> withAlt = TypedText(u"ab");
    Typed(withAlt, 'X', u'x', Alt);
    std::vector<ConsoleKey> withBackspace = TypedText(u"ab");
    Typed(withBackspace, VkBack, 0x08);
    std::vector<ConsoleKey> withEsc = TypedText(u"ab");
    Typed(withEsc, VkEscape, 0x1B);

    const PasteCase cases[] = {
        {"a word", TypedText(u"Smith"), true, "Smith"},
        {"two characters", TypedText(u"ab"), true, "ab"},
        {"one character is a key", TypedText(u"a"), false, ""},
        {"line ends and tabs stay", TypedText(u"a\r\tb"), true, "a\r\tb"},
        {"shifted capitals", withShift, true, "Sm"},
        {"a character composed with Alt", composed, true,
         "a\x81"
         "b"},
        {"characters the code page lacks are left out", TypedText(u"a\u0416b\u00E9"), true, "ab\x82"},
        {"a cursor key among them", withArrow, false, ""},
        {"Alt with a key among them", withAlt, false, ""},
        {"Backspace among them", withBackspace, false, ""},
        {"Esc among them", withEsc, false, ""},
        {"releases alone", {Up('A', u'a'), Up('B', u'b')}, false, ""},
    };
    for (const PasteCase& c : cases) {
        // The old content shows that IsPaste replaces the text and does not append to it.
        std::string text = "left over";
        EXPECT_EQ(IsPaste(c.keys.data(), c.keys.size(), text), c.paste) << c.what;
        if (c.paste) {
            EXPECT_EQ(text, c.text) << c.what;
        }
    }
}

}  // namespace
}  // namespace quorvix
