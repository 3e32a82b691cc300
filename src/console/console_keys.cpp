/*
 * Translates console key and mouse events into the key codes that GetKey works with. TranslateKey
 * tries its cases in a fixed order: releases and modifiers, named keys, Alt with keypad digits,
 * AltGr, Tab, other Alt keys, Ctrl-Space, and last the plain character through code page 437.
 * IsPaste runs a whole batch through TranslateKey and gathers the text. TranslateMouse alone
 * carries something from one event to the next, in the button state its caller keeps.
 */
#include "console/console_keys.h"

#include <optional>

#include "console/console.h"
#include "console/cp437.h"
#include "console/key_decoder.h"

namespace quorvix {

namespace {

// The PC's scan codes of a key alone and with Shift, Ctrl and Alt, and whether it is one of the keypad's,
// with which Alt composes a character instead.
struct NamedKey {
    uint16_t virtualKey;
    uint8_t plain, shift, ctrl, alt;
    bool keypad;
};

// Without EnhancedKey the cursor keys are the keypad's, with Num Lock off.
constexpr NamedKey CursorKeys[] = {
    {VkHome, ScanHome, ScanHome, ScanCtrlHome, ScanAltHome, true},
    {VkUp, ScanUp, ScanUp, ScanCtrlUp, ScanAltUp, true},
    {VkPrior, ScanPgUp, ScanPgUp, ScanCtrlPgUp, ScanAltPgUp, true},
    {VkLeft, ScanLeft, ScanLeft, ScanCtrlLeft, ScanAltLeft, true},
    {VkClear, ScanCentre, ScanCentre, ScanCtrlCentre, ScanCentre, true},
    {VkRight, ScanRight, ScanRight, ScanCtrlRight, ScanAltRight, true},
    {VkEnd, ScanEnd, ScanEnd, ScanCtrlEnd, ScanAltEnd, true},
    {VkDown, ScanDown, ScanDown, ScanCtrlDown, ScanAltDown, true},
    {VkNext, ScanPgDn, ScanPgDn, ScanCtrlPgDn, ScanAltPgDn, true},
    {VkInsert, ScanIns, ScanIns, ScanCtrlIns, ScanAltIns, true},
    {VkDelete, ScanDel, ScanDel, ScanCtrlDel, ScanAltDel, true},
};

std::optional<NamedKey> FindNamed(uint16_t virtualKey) {
    if (virtualKey >= VkF1 && virtualKey < VkF1 + 10) {
        // The first ten function keys have consecutive codes in each row: F4 is step 3 and gives
        // 62 plain, 87 with Shift, 97 with Ctrl and 107 with Alt.
        const auto step = static_cast<uint8_t>(virtualKey - VkF1);
        return NamedKey{virtualKey,
                        static_cast<uint8_t>(ScanF1 + step),
                        static_cast<uint8_t>(ScanShiftF1 + step),
                        static_cast<uint8_t>(ScanCtrlF1 + step),
                        static_cast<uint8_t>(ScanAltF1 + step),
                        false};
    }
    // F11 and F12 need their own entries because their scan codes do not follow F10's: 68 is
    // followed by 133.
    if (virtualKey == VkF1 + 10)
        return NamedKey{virtualKey, ScanF11, ScanShiftF11, ScanCtrlF11, ScanAltF11, false};
    if (virtualKey == VkF12)
        return NamedKey{virtualKey, ScanF12, ScanShiftF12, ScanCtrlF12, ScanAltF12, false};
    for (const NamedKey& named : CursorKeys) {
        if (named.virtualKey == virtualKey) return named;
    }
    return std::nullopt;
}

bool IsModifier(uint16_t virtualKey) {
    return virtualKey == VkShift || virtualKey == VkControl || virtualKey == VkMenu ||
           (virtualKey >= 0xA0 && virtualKey <= 0xA5);  // the left and right ones apart
}

bool IsKeypadDigit(uint16_t virtualKey) {
    return virtualKey >= VkNumpad0 && virtualKey <= VkNumpad9;
}

// The character of the keys that type a control character, where the console leaves it out.
char16_t ControlCharacter(uint16_t virtualKey) {
    switch (virtualKey) {
        case VkEscape:
            return 0x1B;
        case VkReturn:
            return u'\r';
        case VkBack:
            return 0x08;
        case VkTab:
            return u'\t';
        default:
            return 0;
    }
}

// The character an Alt key stands for: the one typed, or where the console gives none, the letter or
// digit of the key itself.
char AltCharacter(const ConsoleKey& key) {
    const char16_t character = key.character != 0 ? key.character : ControlCharacter(key.virtualKey);
    // A character beyond ASCII falls through to the key's own code, which for letters and digits
    // equals the ASCII capital or digit. Alt with such a character on the A key therefore still
    // counts as Alt-A.
    if (character != 0 && character < 0x80) return static_cast<char>(character);
    const uint16_t code = key.virtualKey;
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')) return static_cast<char>(code);
    return 0;
}

KeyEvent CharacterKey(char16_t character) {
    const int code = Cp437Code(character);
    return code < 0 ? KeyNone : code;
}

}  // namespace

int Cp437Code(char16_t character) {
    // ASCII passes unchanged, control characters included, so Enter, Tab and Esc keep their codes.
    if (character < 0x80) return character;
    const std::optional<uint8_t> code = Cp437FromUnicode(character);
    return code ? *code : -1;
}

KeyEvent TranslateKey(const ConsoleKey& key) {
    if (!key.keyDown)
        return key.virtualKey == VkMenu && key.character != 0 ? CharacterKey(key.character) : KeyNone;
    if (IsModifier(key.virtualKey)) return KeyNone;
    const bool alt = (key.controlKeys & (LeftAltPressed | RightAltPressed)) != 0;
    const bool ctrl = (key.controlKeys & (LeftCtrlPressed | RightCtrlPressed)) != 0;
    const bool shift = (key.controlKeys & ShiftPressed) != 0;
    const bool keypad = (key.controlKeys & EnhancedKey) == 0;
    if (const std::optional<NamedKey> named = FindNamed(key.virtualKey)) {
        // Alt with the keypad's Home gives nothing because it may be composing a character, while
        // the grey Home carries EnhancedKey and goes on to ScanAltHome.
        if (alt && named->keypad && keypad) return KeyNone;
        if (alt) return Extended(named->alt);
        if (ctrl) return Extended(named->ctrl);
        return Extended(shift ? named->shift : named->plain);
    }
    // With Num Lock on the keypad sends digit keys, which FindNamed does not know, so they are
    // held back here.
    if (alt && IsKeypadDigit(key.virtualKey)) return KeyNone;
    // Has to come before the Alt case, which would turn the typed character into an Alt code.
    // Control characters fail the test and are treated as Alt keys.
    if (alt && ctrl && key.character >= 0x20) return CharacterKey(key.character);  // AltGr
    if (key.virtualKey == VkTab) {
        if (alt) return Extended(ScanAltTab);
        return shift ? Extended(ScanShiftTab) : KeyEvent{CharTab};
    }
    if (alt) {
        const std::optional<uint8_t> scan = AltScan(AltCharacter(key));
        return scan ? Extended(*scan) : KeyNone;
    }
    // Tested before the plain character, since Ctrl-Space may carry a blank that would be returned
    // as an ordinary space.
    if (ctrl && (key.virtualKey == VkSpace || (key.virtualKey == '2' && key.character == 0)))
        return Extended(ScanCtrlSpace);
    const char16_t character = key.character != 0 ? key.character : ControlCharacter(key.virtualKey);
    return character == 0 ? KeyNone : CharacterKey(character);
}

MouseKey TranslateMouse(const ConsoleMouse& mouse, uint32_t& heldButtons) {
    MouseKey result{KeyNone, mouse.column + 1, mouse.row + 1};
    if ((mouse.flags & MouseWheeled) != 0) {
        // The cast makes the high half signed: 0x0078 is 120, a step up, and 0xFF88 is -120, a
        // step down. Returning here leaves heldButtons alone, so a button held while the wheel
        // turns is not taken for a new press.
        const auto step = static_cast<int16_t>(mouse.buttons >> 16);
        if (step != 0) result.key = Extended(step > 0 ? ScanWheelUp : ScanWheelDown);
        return result;
    }
    if ((mouse.flags & MouseHorizontalWheeled) != 0) return result;
    const uint32_t buttons = mouse.buttons & 0xFFFF;
    // Only the change from up to down counts, so the caller must pass the same heldButtons each
    // time, starting from 0.
    const bool pressed = (buttons & LeftButton) != 0 && (heldButtons & LeftButton) == 0;
    // Stored for motion events too. A press first seen in one gives no click, then or in later
    // events, until the button has been released.
    heldButtons = buttons;
    if (pressed && (mouse.flags & MouseMoved) == 0) result.key = Extended(ScanMouseClick);
    return result;
}

bool IsPaste(const ConsoleKey* keys, std::size_t count, std::string& text) {
    text.clear();
    std::size_t characters = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const KeyEvent key = TranslateKey(keys[i]);
        // Releases, modifiers and characters without a code are passed over without spoiling the
        // paste.
        if (key == KeyNone) continue;
        // Backspace is told by its key, not its code, so a character 8 from another key stays
        // text. After a false return the text may hold a part of the batch and should be ignored.
        if (key >= KeyExtended || key == CharEscape || keys[i].virtualKey == VkBack) return false;
        text += static_cast<char>(key);
        ++characters;
    }
    // Pressing and releasing one letter counts as 1 and stays an ordinary key; Shift, H and i
    // count as 2 and give "Hi".
    return characters >= 2;
}

}  // namespace quorvix
