// Turns the bytes a terminal sends for its keys into the PC's key codes (frontend.h): ordinary keys by
// their character code, extended keys as KeyExtended plus the PC scan code. No terminal, no clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/frontend.h"

namespace quorvix {

struct DecodedKey {
    DecodedKey() = default;
    DecodedKey(KeyEvent key, std::size_t length) : key(key), length(length) {}

    // The key, or KeyNone when the bytes were a sequence that means nothing here (swallowed whole).
    KeyEvent key = KeyNone;
    // How many bytes the key took; 0 when the bytes may be the start of a longer sequence and the
    // caller should wait a little for the rest.
    std::size_t length = 0;
    // Of a click or a wheel step (ScanMouseClick, ScanWheelUp, ScanWheelDown): the cell in the
    // terminal's window, 1-based.
    int column = 0;
    int row = 0;
    // Of a paste (ScanPaste): the pasted characters in code page 437, control characters as they came;
    // characters the code page lacks are left out.
    std::string text;
    // Of a paste: its end marker has not come yet, and the bytes that follow are still its text
    // (DecodePasteRest), however long it goes on.
    bool pasteGoesOn = false;
    // Of the terminal's answer to the query of its cursor style (DECRQSS for DECSCUSR): the style it
    // reports, -1 for any other key or an answer that reports none.
    int cursorStyle = -1;
};

// The most bytes of a paste's text in one key; a longer paste comes as several keys (pasteGoesOn), so
// that its memory stays bounded and none of it acts as keys.
inline constexpr std::size_t LongestPaste = 64 * 1024;

// How long a paste that has begun waits for the rest of its text before it is taken as it stands: a long
// paste may come over a slow link in pieces far apart, and whatever came after the wait would act as keys.
inline constexpr int PasteWait = 2000;

// How the terminal sends the characters beyond ASCII: as UTF-8, one byte each in the character set of
// the C library's current locale (LC_CTYPE), or as their code page 437 bytes, as a BBS client does.
enum class KeyEncoding { Utf8, LocaleBytes, Cp437 };

// Decodes the first key in bytes (which must not be empty). With moreMayCome, an unfinished sequence
// gives length 0; without it the bytes are taken as they stand: a lone Esc is the Esc key, a sequence
// cut short is swallowed, and a paste without its end marker is the paste of what arrived.
// Mouse reports (SGR 1006, and the older X10 form) give a click for a press of the left button and a
// wheel step for the wheel; other buttons, releases and motion are swallowed, and so is a report that
// goes wrong, to its final byte.
// altPrefix false is for a client whose Alt keys are its own commands and never reach the host (CTerm):
// there ESC and a character that arrive together are the Esc key and that character, two keys.
DecodedKey DecodeKey(std::string_view bytes, bool moreMayCome, KeyEncoding encoding = KeyEncoding::Utf8,
                     bool altPrefix = true);

// The next piece of a paste whose key said pasteGoesOn: bytes are its text from where that key ended.
DecodedKey DecodePasteRest(std::string_view bytes, bool moreMayCome,
                           KeyEncoding encoding = KeyEncoding::Utf8);

// Follows the paste markers through bytes as they are read, before any decoding, so that a control key
// can be told inside a paste (text) from one outside it (a key that acts at once).
struct PasteMarks {
    bool inside = false;
    std::size_t matched = 0;  // bytes of the next marker seen so far
};
// Whether the byte that follows in the stream falls outside a paste; takes it into marks.
bool OutsidePaste(PasteMarks& marks, char byte);

// How long the rest of an escape sequence may take before a lone Esc counts as the Esc key, from the
// value of ESCDELAY as curses programs take it: milliseconds, a whole number, 10 000 at most (more counts
// as 10 000). Unset, empty or anything else: 50.
inline constexpr int DefaultEscapeDelay = 50;
inline constexpr int LongestEscapeDelay = 10000;
int EscapeDelayMilliseconds(const char* escdelay);

// How long to wait for more bytes where DecodeKey could not decode `pending` yet: the escape wait, or
// for a paste that has begun (inPaste: one whose key said pasteGoesOn) PasteWait where that is longer.
int WaitForMoreMilliseconds(std::string_view pending, int escapeWait, bool inPaste = false);

// The PC's scan code of Alt with a character key (by its place on the keyboard: the letters, digits,
// punctuation, Backspace, Enter and Tab); none for the others.
std::optional<uint8_t> AltScan(char c);

// The query of the terminal's cursor style (DECRQSS for DECSCUSR), whose answer comes as a key with
// cursorStyle set.
inline constexpr std::string_view CursorStyleQuery = "\x1bP$q q\x1b\\";

}  // namespace quorvix
