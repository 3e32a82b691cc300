#include "console/key_decoder.h"

#include <algorithm>
#include <cstdint>
#include <cwchar>
#include <optional>

#include "console/console.h"
#include "console/cp437.h"

namespace quorvix {

namespace {

constexpr char Esc = '\x1b';
// Longer than any key sequence a terminal sends; a run this long without its final byte is noise.
constexpr std::size_t LongestSequence = 32;

enum Modifier : unsigned { ModShift = 1, ModAlt = 2, ModCtrl = 4 };

// The PC's scan codes of a key alone and with Shift, Ctrl and Alt. The PC gives the shifted cursor
// keys the plain codes.
struct ScanSet {
    uint8_t plain, shift, ctrl, alt;
};

constexpr ScanSet UpKey{ScanUp, ScanUp, ScanCtrlUp, ScanAltUp};
constexpr ScanSet DownKey{ScanDown, ScanDown, ScanCtrlDown, ScanAltDown};
constexpr ScanSet RightKey{ScanRight, ScanRight, ScanCtrlRight, ScanAltRight};
constexpr ScanSet LeftKey{ScanLeft, ScanLeft, ScanCtrlLeft, ScanAltLeft};
constexpr ScanSet HomeKey{ScanHome, ScanHome, ScanCtrlHome, ScanAltHome};
constexpr ScanSet EndKey{ScanEnd, ScanEnd, ScanCtrlEnd, ScanAltEnd};
constexpr ScanSet PageUpKey{ScanPgUp, ScanPgUp, ScanCtrlPgUp, ScanAltPgUp};
constexpr ScanSet PageDownKey{ScanPgDn, ScanPgDn, ScanCtrlPgDn, ScanAltPgDn};
constexpr ScanSet InsertKey{ScanIns, ScanIns, ScanCtrlIns, ScanAltIns};
constexpr ScanSet DeleteKey{ScanDel, ScanDel, ScanCtrlDel, ScanAltDel};
constexpr ScanSet CentreKey{ScanCentre, ScanCentre, ScanCtrlCentre, ScanCentre};  // the PC has no Alt-5

constexpr ScanSet F(int number) {
    if (number == 11) return {ScanF11, ScanShiftF11, ScanCtrlF11, ScanAltF11};
    if (number == 12) return {ScanF12, ScanShiftF12, ScanCtrlF12, ScanAltF12};
    const auto step = static_cast<uint8_t>(number - 1);
    return {static_cast<uint8_t>(ScanF1 + step), static_cast<uint8_t>(ScanShiftF1 + step),
            static_cast<uint8_t>(ScanCtrlF1 + step), static_cast<uint8_t>(ScanAltF1 + step)};
}

// Alt wins over Ctrl, Ctrl over Shift, as on the PC.
KeyEvent Named(const ScanSet& scans, unsigned modifiers) {
    if (modifiers & ModAlt) return Extended(scans.alt);
    if (modifiers & ModCtrl) return Extended(scans.ctrl);
    if (modifiers & ModShift) return Extended(scans.shift);
    return Extended(scans.plain);
}

// The keys that end in a letter: CSI A, SS3 P and so on.
std::optional<ScanSet> LetterKey(char final) {
    switch (final) {
        case 'A':
            return UpKey;
        case 'B':
            return DownKey;
        case 'C':
            return RightKey;
        case 'D':
            return LeftKey;
        case 'H':
            return HomeKey;
        case 'F':
        case 'K':  // ANSI-BBS clients send End as CSI K
            return EndKey;
        case 'E':
            return CentreKey;
        case 'P':
            return F(1);
        case 'Q':
            return F(2);
        case 'R':
            return F(3);
        case 'S':
            return F(4);
        default:
            return std::nullopt;
    }
}

struct NumberedKey {
    int number;
    ScanSet key;
    unsigned modifiers;
};

// CSI n ~ of xterm, VTE, rxvt, screen and the Linux console; 25-34 are the shifted function keys of
// rxvt and the Linux console (23 and 24 mean F11 and F12, as on xterm).
constexpr NumberedKey NumberedKeys[] = {
    {1, HomeKey, 0},      {2, InsertKey, 0},    {3, DeleteKey, 0},    {4, EndKey, 0},
    {5, PageUpKey, 0},    {6, PageDownKey, 0},  {7, HomeKey, 0},      {8, EndKey, 0},
    {11, F(1), 0},        {12, F(2), 0},        {13, F(3), 0},        {14, F(4), 0},
    {15, F(5), 0},        {17, F(6), 0},        {18, F(7), 0},        {19, F(8), 0},
    {20, F(9), 0},        {21, F(10), 0},       {23, F(11), 0},       {24, F(12), 0},
    {25, F(3), ModShift}, {26, F(4), ModShift}, {28, F(5), ModShift}, {29, F(6), ModShift},
    {31, F(7), ModShift}, {32, F(8), ModShift}, {33, F(9), ModShift}, {34, F(10), ModShift},
};

std::optional<NumberedKey> FindNumbered(int number) {
    for (const NumberedKey& entry : NumberedKeys) {
        if (entry.number == number) return entry;
    }
    return std::nullopt;
}

// The keys ANSI-BBS clients (CTerm) send as CSI and a final byte alone, where no terminal sends that form.
struct BbsKey {
    char final;
    ScanSet key;
};
constexpr BbsKey BbsKeys[] = {{'U', PageDownKey}, {'V', PageUpKey}, {'@', InsertKey}};

std::optional<ScanSet> FindBbsKey(char final) {
    for (const BbsKey& entry : BbsKeys) {
        if (entry.final == final) return entry.key;
    }
    return std::nullopt;
}

// xterm's modifier parameter: 1 plus the bits Shift 1, Alt 2, Ctrl 4, Meta 8 (taken as Alt).
unsigned XtermModifiers(int parameter) {
    if (parameter < 2 || parameter > 16) return 0;
    const unsigned bits = static_cast<unsigned>(parameter - 1);
    return (bits & 7u) | ((bits & 8u) ? ModAlt : 0u);
}

DecodedKey Swallow(std::size_t length) {
    return {KeyNone, length};
}
DecodedKey Wait() {
    return {KeyNone, 0};
}

// The first two parameters; an empty one (-1) takes its default, and each keeps its position.
struct Parameters {
    int values[2] = {-1, -1};
    int count = 0;
    bool plain = true;  // digits and semicolons only
};

void AddParameterByte(Parameters& parameters, char c) {
    if (parameters.count == 0) parameters.count = 1;
    if (c == ';') {
        ++parameters.count;
        return;
    }
    if (c < '0' || c > '9') {
        parameters.plain = false;
        return;
    }
    if (parameters.count > 2) return;
    int& value = parameters.values[parameters.count - 1];
    value = value < 0 ? c - '0' : (value > 1000 ? value : value * 10 + (c - '0'));
}

int Parameter(const Parameters& parameters, int index, int fallback) {
    return index < parameters.count && parameters.values[index] >= 0 ? parameters.values[index] : fallback;
}

// st sends Insert and Delete in these forms while keypad-transmit mode is off.
KeyEvent StKey(const Parameters& parameters, char final, unsigned extra) {
    if (final == 'h' && parameters.count == 1 && Parameter(parameters, 0, -1) == 4)
        return Named(InsertKey, extra);
    if (final == 'P' && parameters.count == 0) return Named(DeleteKey, extra);
    return KeyNone;
}

KeyEvent CsiKey(const Parameters& parameters, char final, unsigned extra) {
    if (!parameters.plain) return KeyNone;
    if (const KeyEvent st = StKey(parameters, final, extra); st != KeyNone) return st;
    if (final == 'Z') return Extended(ScanShiftTab);
    if (final >= 'a' && final <= 'd') {  // rxvt's shifted arrows
        return Named(*LetterKey(static_cast<char>(final - 'a' + 'A')), ModShift | extra);
    }
    if (const auto key = LetterKey(final)) {
        const int modifierParameter =
            parameters.count >= 2 ? Parameter(parameters, 1, 1) : Parameter(parameters, 0, 1);
        return Named(*key, XtermModifiers(modifierParameter) | extra);
    }
    if (const auto key = FindBbsKey(final); key && parameters.count == 0) return Named(*key, extra);
    unsigned suffix = 0;
    switch (final) {
        case '~':
            break;
        case '$':
            suffix = ModShift;
            break;
        case '^':
            suffix = ModCtrl;
            break;
        case '@':
            suffix = ModCtrl | ModShift;
            break;
        default:
            return KeyNone;
    }
    const auto numbered = FindNumbered(Parameter(parameters, 0, -1));
    if (!numbered) return KeyNone;
    return Named(numbered->key,
                 numbered->modifiers | suffix | XtermModifiers(Parameter(parameters, 1, 1)) | extra);
}

// The Linux console's F1-F5: ESC [ [ A to ESC [ [ E.
DecodedKey LinuxFunctionKey(std::string_view bytes, std::size_t at, bool moreMayCome, unsigned extra) {
    if (at + 1 >= bytes.size()) return moreMayCome ? Wait() : Swallow(bytes.size());
    const char final = bytes[at + 1];
    if (final >= 'A' && final <= 'E') return {Named(F(1 + (final - 'A')), extra), at + 2};
    return Swallow(final >= 0x40 && final <= 0x7E ? at + 2 : at + 1);
}

// bytes[at] is the first byte after ESC [.
DecodedKey DecodeCsi(std::string_view bytes, std::size_t at, bool moreMayCome, unsigned extra) {
    if (at < bytes.size() && bytes[at] == '[') return LinuxFunctionKey(bytes, at, moreMayCome, extra);
    Parameters parameters;
    for (std::size_t i = at; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (i >= LongestSequence) return Swallow(i);
        if (c >= 0x30 && c <= 0x3F) {
            AddParameterByte(parameters, c);
        } else if (c == '$' && i > at && parameters.plain) {
            return {CsiKey(parameters, c, extra), i + 1};
        } else if (c >= 0x40 && c <= 0x7E) {
            return {CsiKey(parameters, c, extra), i + 1};
        } else if (c < 0x20 || c > 0x2F) {
            return Swallow(i);  // cut short by another key: keep that key
        } else {
            parameters.plain = false;  // an intermediate byte: no key of ours has one
        }
    }
    if (moreMayCome) return Wait();
    if (at == bytes.size()) return {Extended(*AltScan('[')), at};
    return Swallow(bytes.size());
}

// bytes[at] is the first byte after ESC O.
DecodedKey DecodeSs3(std::string_view bytes, std::size_t at, bool moreMayCome, unsigned extra) {
    std::size_t i = at;
    Parameters parameters;
    while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') AddParameterByte(parameters, bytes[i++]);
    if (i >= bytes.size()) {
        if (moreMayCome) return Wait();
        if (at == bytes.size()) return {Extended(*AltScan('O')), at};
        return Swallow(bytes.size());
    }
    const char final = bytes[i];
    const std::size_t length = i + 1;
    if (final >= 'a' && final <= 'd') {  // rxvt's Ctrl-arrows
        return {Named(*LetterKey(static_cast<char>(final - 'a' + 'A')), ModCtrl | extra), length};
    }
    if (const auto key = LetterKey(final)) {
        return {Named(*key, XtermModifiers(Parameter(parameters, 0, 1)) | extra), length};
    }
    if (final == 'M') return {CharEnter, length};  // the keypad's Enter in application mode
    if (final == 'X') return {'=', length};        // the keypad's =
    if (final >= 'j' && final <= 'y') return {final - 0x40, length};  // keypad * + , - . / 0-9
    if (final < 0x20 || static_cast<unsigned char>(final) >= 0x7F) return Swallow(i);
    return Swallow(length);
}

int Utf8Length(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// A character typed in a UTF-8 terminal: the code page byte with its glyph, or nothing.
DecodedKey DecodeUtf8(std::string_view bytes, bool moreMayCome) {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    const int length = Utf8Length(lead);
    if (length == 0) return Swallow(1);
    char32_t codePoint = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        if (static_cast<std::size_t>(i) >= bytes.size()) return moreMayCome ? Wait() : Swallow(bytes.size());
        const auto next = static_cast<unsigned char>(bytes[i]);
        if ((next & 0xC0) != 0x80) return Swallow(i);
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    const auto code = Cp437FromUnicode(codePoint);
    if (!code || *code == 0) return Swallow(length);
    return {*code, static_cast<std::size_t>(length)};
}

// A character typed in a terminal of one byte a character.
DecodedKey DecodeLocaleByte(unsigned char byte) {
    const std::wint_t wide = std::btowc(byte);
    if (wide == WEOF) return Swallow(1);
    const auto code = Cp437FromUnicode(static_cast<char32_t>(wide));
    if (!code || *code == 0) return Swallow(1);
    return {*code, 1};
}

DecodedKey DecodeCharacter(std::string_view bytes, bool moreMayCome, KeyEncoding encoding) {
    if (encoding == KeyEncoding::Utf8) return DecodeUtf8(bytes, moreMayCome);
    if (encoding == KeyEncoding::Cp437) return {static_cast<unsigned char>(bytes[0]), 1};
    return DecodeLocaleByte(static_cast<unsigned char>(bytes[0]));
}

// A mouse button as a key: a press of the left button is a click, the wheel's buttons 64 and 65 are
// its steps, with or without Shift, Alt and Ctrl (4, 8, 16); releases, motion (32) and the other
// buttons mean nothing here.
DecodedKey MouseKey(int button, bool press, int column, int row, std::size_t length) {
    constexpr int Modifiers = 4 | 8 | 16;
    constexpr int Motion = 32;
    if (!press || (button & Motion) != 0) return Swallow(length);
    KeyEvent key = KeyNone;
    switch (button & ~Modifiers) {
        case 0:
            key = Extended(ScanMouseClick);
            break;
        case 64:
            key = Extended(ScanWheelUp);
            break;
        case 65:
            key = Extended(ScanWheelDown);
            break;
        default:
            return Swallow(length);
    }
    DecodedKey mouse{key, length};
    mouse.column = column;
    mouse.row = row;
    return mouse;
}

// SGR reports, ESC [ < button ; column ; row, then M for a press and m for a release. A report with
// other parameter or intermediate bytes (a sign, a colon) is no report of ours and swallowed whole.
DecodedKey DecodeSgrMouse(std::string_view bytes, bool moreMayCome) {
    constexpr std::size_t First = 3;  // after ESC [ <
    int values[3] = {0, 0, 0};
    int count = 0;
    bool wellFormed = true;
    for (std::size_t i = First; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (i >= LongestSequence) return Swallow(i);
        if (c >= '0' && c <= '9') {
            if (count < 3) values[count] = std::min(values[count] * 10 + (c - '0'), 0xFFFF);
        } else if (c == ';') {
            ++count;
        } else if ((c == 'M' || c == 'm') && count == 2 && wellFormed) {
            return MouseKey(values[0], c == 'M', values[1], values[2], i + 1);
        } else if (c >= 0x40 && c <= 0x7E) {
            return Swallow(i + 1);
        } else if (c >= 0x20 && c <= 0x3F) {
            wellFormed = false;
        } else {
            return Swallow(i);  // cut short by another key: keep that key
        }
    }
    return moreMayCome ? Wait() : Swallow(bytes.size());
}

// The older X10 form, ESC [ M and three bytes of 32 plus the button, the column and the row: the
// terminals that cannot send SGR reports send this one.
DecodedKey DecodeX10Mouse(std::string_view bytes, bool moreMayCome) {
    constexpr std::size_t Length = 6;
    if (bytes.size() < Length) return moreMayCome ? Wait() : Swallow(bytes.size());
    const auto value = [&](std::size_t at) { return static_cast<unsigned char>(bytes[at]) - 32; };
    const int button = value(3);
    const bool release = (button & 0x43) == 3;  // X10 reports every release as button 3
    return MouseKey(button, !release, value(4), value(5), Length);
}

constexpr std::string_view PasteStart = "\x1b[200~";
constexpr std::string_view PasteEnd = "\x1b[201~";

// Pasted bytes in code page 437: ASCII as it came, control characters included, and each character
// beyond it as the code page's byte, or left out where the code page lacks it.
std::string Cp437Text(std::string_view text, KeyEncoding encoding) {
    std::string cp437;
    while (!text.empty()) {
        if (static_cast<unsigned char>(text[0]) < 0x80) {
            cp437 += text[0];
            text.remove_prefix(1);
            continue;
        }
        const DecodedKey character = DecodeCharacter(text, false, encoding);
        if (character.key != KeyNone) cp437 += static_cast<char>(character.key);
        text.remove_prefix(character.length);
    }
    return cp437;
}

DecodedKey PasteKey(std::string_view content, std::size_t length, KeyEncoding encoding, bool goesOn) {
    DecodedKey paste{Extended(ScanPaste), length};
    paste.text = Cp437Text(content, encoding);
    paste.pasteGoesOn = goesOn;
    return paste;
}

// How much of a paste that goes on past LongestPaste one key takes: not the start of a character whose
// rest is in the next piece.
std::size_t PieceLength(std::string_view content, KeyEncoding encoding) {
    std::size_t length = LongestPaste;
    if (encoding != KeyEncoding::Utf8) return length;
    for (int back = 0; back < 3 && (static_cast<unsigned char>(content[length]) & 0xC0) == 0x80; ++back)
        --length;
    return length;
}

// The paste's text from bytes[at] to its end marker, or its next LongestPaste bytes, decided only once
// an end marker could no longer begin within them, so that the key stays the same whatever follows.
DecodedKey PasteFrom(std::string_view bytes, std::size_t at, bool moreMayCome, KeyEncoding encoding) {
    const std::string_view content = bytes.substr(at);
    const std::size_t end = content.find(PasteEnd);
    if (end != std::string_view::npos && end <= LongestPaste) {
        return PasteKey(content.substr(0, end), at + end + PasteEnd.size(), encoding, false);
    }
    if (end != std::string_view::npos || content.size() >= LongestPaste + PasteEnd.size()) {
        const std::size_t length = PieceLength(content, encoding);
        return PasteKey(content.substr(0, length), at + length, encoding, true);
    }
    if (moreMayCome) return Wait();
    return PasteKey(content, bytes.size(), encoding, false);
}

// A bracketed paste, ESC [ 200 ~ text ESC [ 201 ~, is one key however many reads it takes, and a paste
// longer than LongestPaste several keys.
DecodedKey DecodePaste(std::string_view bytes, bool moreMayCome, KeyEncoding encoding) {
    return PasteFrom(bytes, PasteStart.size(), moreMayCome, encoding);
}

// The answer to CursorStyleQuery, ESC P 1 $ r n SP q ESC \ (ESC P 0 $ r ESC \ where the terminal has
// no such setting); bytes that begin otherwise are Alt-P and what follows it.
DecodedKey DecodeStatusReport(std::string_view bytes, bool moreMayCome) {
    constexpr std::string_view Valid = "\x1bP1$r";
    constexpr std::string_view Invalid = "\x1bP0$r";
    const std::size_t known = std::min(bytes.size(), Valid.size());
    const bool valid = bytes.substr(0, known) == Valid.substr(0, known);
    if (!valid && bytes.substr(0, known) != Invalid.substr(0, known)) return {Extended(*AltScan('P')), 2};
    if (bytes.size() < Valid.size()) return moreMayCome ? Wait() : DecodedKey{Extended(*AltScan('P')), 2};
    std::size_t end = Valid.size();
    while (end < bytes.size() && end < LongestSequence && bytes[end] != Esc) {
        if (static_cast<unsigned char>(bytes[end]) < 0x20) return Swallow(end);  // cut short by a key
        ++end;
    }
    if (end >= LongestSequence) return Swallow(end);
    if (end + 1 >= bytes.size()) return moreMayCome ? Wait() : Swallow(bytes.size());
    if (bytes[end + 1] != '\\') return Swallow(end);
    DecodedKey report = Swallow(end + 2);
    const std::string_view setting = bytes.substr(Valid.size(), end - Valid.size());
    if (valid && setting.size() == 3 && setting[0] >= '0' && setting[0] <= '6' && setting.substr(1) == " q")
        report.cursorStyle = setting[0] - '0';
    return report;
}

// ESC followed by something: a sequence, Alt with a key, or the Esc key itself.
DecodedKey DecodeEscape(std::string_view bytes, bool moreMayCome, KeyEncoding encoding, bool altPrefix) {
    if (bytes.size() == 1) return moreMayCome ? Wait() : DecodedKey{CharEscape, 1};
    const char second = bytes[1];
    if (!altPrefix && second != '[' && second != 'O') return {CharEscape, 1};
    if (bytes.starts_with("\x1b[<")) return DecodeSgrMouse(bytes, moreMayCome);
    if (bytes.starts_with("\x1b[M")) return DecodeX10Mouse(bytes, moreMayCome);
    if (bytes.starts_with(PasteStart)) return DecodePaste(bytes, moreMayCome, encoding);
    if (second == 'P') return DecodeStatusReport(bytes, moreMayCome);
    if (second == '[') return DecodeCsi(bytes, 2, moreMayCome, 0);
    if (second == 'O') return DecodeSs3(bytes, 2, moreMayCome, 0);
    if (second == Esc) {
        // rxvt sends Alt with a cursor or function key as ESC before the key's own sequence.
        if (bytes.size() == 2) return moreMayCome ? Wait() : DecodedKey{CharEscape, 1};
        if (bytes[2] != '[' && bytes[2] != 'O') return {CharEscape, 1};
        const std::string_view rest = bytes.substr(1);
        const DecodedKey inner = bytes[2] == '[' ? DecodeCsi(rest, 2, moreMayCome, ModAlt)
                                                 : DecodeSs3(rest, 2, moreMayCome, ModAlt);
        if (inner.length == 0) return Wait();
        return {inner.key, inner.length + 1};
    }
    if (const auto scan = AltScan(second)) return {Extended(*scan), 2};
    if (second >= 0x20 && second < 0x7F) return Swallow(2);
    if (static_cast<unsigned char>(second) >= 0x80) {  // Alt with a character the PC has no code for
        const DecodedKey character = DecodeCharacter(bytes.substr(1), moreMayCome, encoding);
        return character.length == 0 ? Wait() : Swallow(1 + character.length);
    }
    return {CharEscape, 1};
}

}  // namespace

std::optional<uint8_t> AltScan(char c) {
    static constexpr std::string_view Rows[] = {"qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
    static constexpr uint8_t RowStarts[] = {ScanAltQ, ScanAltA, ScanAltBackslash};
    const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    for (int row = 0; row < 3; ++row) {
        const std::size_t at = Rows[row].find(lower);
        if (at != std::string_view::npos) return static_cast<uint8_t>(RowStarts[row] + at);
    }
    if (c >= '1' && c <= '9') return static_cast<uint8_t>(ScanAlt1 + (c - '1'));
    switch (c) {
        case '0':
            return ScanAlt0;
        case '-':
            return ScanAltMinus;
        case '=':
            return ScanAltEquals;
        case 0x7F:
        case 0x08:
            return ScanAltBackspace;
        case '\r':
        case '\n':
            return ScanAltEnter;
        case '\t':
            return ScanAltTab;
        default:
            return std::nullopt;
    }
}

DecodedKey DecodeKey(std::string_view bytes, bool moreMayCome, KeyEncoding encoding, bool altPrefix) {
    const auto first = static_cast<unsigned char>(bytes[0]);
    switch (first) {
        case 0x1B:
            return DecodeEscape(bytes, moreMayCome, encoding, altPrefix);
        case 0x00:
            return {Extended(ScanCtrlSpace), 1};
        case 0x7F:
            return {CharBackspace, 1};
        case 0x0A:
            return {CharEnter, 1};
        default:
            break;
    }
    if (first >= 0x80) return DecodeCharacter(bytes, moreMayCome, encoding);
    return {first, 1};
}

int EscapeDelayMilliseconds(const char* escdelay) {
    if (escdelay == nullptr || *escdelay == '\0') return DefaultEscapeDelay;
    int milliseconds = 0;
    for (const char* digit = escdelay; *digit != '\0'; ++digit) {
        if (*digit < '0' || *digit > '9') return DefaultEscapeDelay;
        milliseconds = std::min(milliseconds * 10 + (*digit - '0'), LongestEscapeDelay);
    }
    return milliseconds;
}

DecodedKey DecodePasteRest(std::string_view bytes, bool moreMayCome, KeyEncoding encoding) {
    return PasteFrom(bytes, 0, moreMayCome, encoding);
}

bool OutsidePaste(PasteMarks& marks, char byte) {
    const std::string_view marker = marks.inside ? PasteEnd : PasteStart;
    const bool outside = !marks.inside;
    if (byte == marker[marks.matched]) {
        if (++marks.matched < marker.size()) return outside;
        marks.inside = !marks.inside;
        marks.matched = 0;
        return outside;
    }
    marks.matched = byte == marker[0] ? 1 : 0;
    return outside;
}

int WaitForMoreMilliseconds(std::string_view pending, int escapeWait, bool inPaste) {
    return inPaste || pending.starts_with(PasteStart) ? std::max(escapeWait, PasteWait) : escapeWait;
}

}  // namespace quorvix
