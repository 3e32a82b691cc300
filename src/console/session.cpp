#include "console/session.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "console/capabilities.h"
#include "console/session_io.h"
#include "console/terminal_signals.h"

namespace quorvix {

namespace {

void EndIfOver(Session& session) {
    if (!session.closing && session.endIfOver != nullptr) session.endIfOver();
}

bool EndingNow(const Session& session) {
    return !session.closing && ArrivedEndSignal() != 0;
}

// A signal during a write that has sent part of the bytes cuts the write short instead of failing it:
// an ending signal is looked at after every write.
void WriteAll(Session& session, std::string_view bytes) {
    while (!bytes.empty() && !session.lineLost) {
        bytes.remove_prefix(WriteSome(session, bytes));
        if (session.lineLost || EndingNow(session)) EndIfOver(session);
    }
}

// A click's or a wheel step's cell in the screen's own coordinates, a paste's text.
void NoteMouseOrPaste(const Session& session, const DecodedKey& decoded) {
    if (decoded.key == Extended(ScanPaste)) {
        NotePaste(decoded.text);
    } else if (decoded.key >= KeyExtended &&
               IsMouseOrPasteScan(static_cast<uint8_t>(decoded.key - KeyExtended))) {
        NoteMouse(decoded.column - ScreenLeft(session), decoded.row - ScreenTop(session));
    }
}

// Where the cursor is left: where the console has it, or while it is hidden on the cell that a screen
// reader should speak.
void PlaceCursor(const Session& session, const Console& shown, TerminalScreen& screen) {
    int column = shown.cursorX;
    int row = shown.cursorY;
    if (shown.cursorShape.hidden()) {
        column = shown.readerColumn;
        row = shown.readerRow;
    }
    const bool placed = column != 0 && row != 0;
    screen.cursorColumn = placed ? ScreenLeft(session) + column - 1 : -1;
    screen.cursorRow = placed ? ScreenTop(session) + row - 1 : -1;
}

void SetCursorStyle(Session& session, bool block, std::string& out) {
    const int style = block ? 1 : 3;  // the PC's cursor blinks: a blinking block, a blinking underline
    if (!session.cursor.styles || style == session.cursorStyle) return;
    out += CursorStyleForm(session, style);
    session.cursorStyle = style;
}

// The block is also the terminal's "very visible" cursor, which some terminals show where DECSCUSR is
// not known to be taken, and others that take it still ignore.
void ShowCursorShape(Session& session, CursorShape shape, std::string& out) {
    const bool block = shape.end - shape.start >= 4;
    SetCursorVisibility(session, block ? 2 : 1, out);
    SetCursorStyle(session, block, out);
}

// The break key and the suspend key act as they are read, and leave the stream; inside a paste they
// are text.
void TakeControlKeys(Session& session, std::string_view bytes) {
    for (const char byte : bytes) {
        const bool outside = OutsidePaste(session.pasteMarks, byte);
        if (outside && byte == '\x03') {
            BreakFlag = 1;
        } else if (outside && byte == session.suspendKey && byte != 0) {
            NoteStopAsked();
        } else {
            session.pending += byte;
        }
    }
}

// The next key of pending, or of the paste it goes on with; a paste's last piece ends the paste.
DecodedKey DecodePending(Session& session, bool moreMayCome) {
    DecodedKey decoded = session.inPaste ? DecodePasteRest(session.pending, moreMayCome, session.keys)
                                         : DecodeKey(session.pending, moreMayCome, session.keys, session.altPrefix);
    if (decoded.length > 0 || !moreMayCome) session.inPaste = decoded.pasteGoesOn;
    return decoded;
}

// A paste whose rest does not come in time is over: what follows is keys again.
void EndPaste(Session& session) {
    session.inPaste = false;
    session.pasteMarks = {};
}

}  // namespace

void WrapLine(std::string_view line, std::size_t width, std::vector<std::string_view>& wrapped) {
    while (line.size() > width) {
        const std::size_t blank = line.rfind(' ', width);
        const std::size_t cut = blank == std::string_view::npos || blank == 0 ? width : blank;
        wrapped.push_back(line.substr(0, cut));
        line.remove_prefix(cut);
        while (line.starts_with(' ')) line.remove_prefix(1);
    }
    wrapped.push_back(line);
}

void SendWire(Session& session, std::string_view wire) {
    WriteAll(session, wire);
}

void Send(Session& session, std::string_view bytes) {
    if (session.encode == nullptr) {
        WriteAll(session, bytes);
        return;
    }
    std::string wire;
    session.encode(bytes, wire);
    WriteAll(session, wire);
}

Input ReadInput(Session& session, int timeoutMilliseconds) {
    char bytes[512];
    std::size_t count = 0;
    const Input input = ReadSome(session, timeoutMilliseconds, bytes, sizeof bytes, count);
    if (input != Input::Bytes) return input;
    const std::string_view read(bytes, count);
    if (session.takeBytes != nullptr) {
        session.takeBytes(read);
    } else if (session.controlKeysInBand) {
        TakeControlKeys(session, read);
    } else {
        session.pending += read;
    }
    return Input::Bytes;
}

void ReadArrivedInput(Session& session) {
    constexpr std::size_t MostKept = 2 * LongestPaste;
    while (session.pending.size() < MostKept && ReadInput(session, 0) == Input::Bytes) {
    }
}

KeyEvent WaitForKey(Session& session) {
    for (;;) {
        // The signals are taken (the wake emptied) before the break key is looked at: a break that
        // arrives in between leaves the wake set, and so never waits for the next key.
        if (session.takeSignals() || BreakFlag != 0) return KeyNone;
        if (session.pending.empty()) {
            const int wait = session.inPaste ? WaitForMoreMilliseconds({}, session.escapeWait, true)
                             : session.idleWait != nullptr ? session.idleWait()
                                                           : -1;
            if (ReadInput(session, wait) == Input::Timeout && session.inPaste) EndPaste(session);
            continue;
        }
        DecodedKey decoded = DecodePending(session, true);
        if (decoded.length == 0) {
            const int wait = WaitForMoreMilliseconds(session.pending, session.escapeWait, session.inPaste);
            if (ReadInput(session, wait) != Input::Timeout) continue;
            decoded = DecodePending(session, false);
            if (!session.inPaste) session.pasteMarks = {};
        }
        session.pending.erase(0, decoded.length);
        if (decoded.cursorStyle >= 0) session.userCursorStyle = decoded.cursorStyle;
        if (decoded.key == KeyNone || (session.keyCounts != nullptr && !session.keyCounts())) continue;
        NoteMouseOrPaste(session, decoded);
        return decoded.key;
    }
}

void Sleep(Session& session, uint16_t milliseconds) {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0 || BreakFlag != 0) return;
        if (ReadInput(session, static_cast<int>(left.count())) == Input::Interrupted) session.takeSignals();
    }
}

int ScreenLeft(const Session& session) {
    return session.centred ? (session.width - ScreenColumns) / 2 : 0;
}

int ScreenTop(const Session& session) {
    return session.centred ? (session.height - ScreenRows) / 2 : 0;
}

bool TooSmall(const Session& session) {
    return session.width < ScreenColumns || session.height < ScreenRows;
}

TerminalScreen ComposeScreen(const Session& session, const ScreenBuffer& cells, const Console& shown,
                             const TerminalCell& margin) {
    TerminalScreen screen = BlankScreen(session.width, session.height, margin);
    const int left = ScreenLeft(session);
    const int top = ScreenTop(session);
    for (int row = 0; row < ScreenRows; ++row) {
        for (int column = 0; column < ScreenColumns; ++column) {
            const int offset = CellOffset(column + 1, row + 1);
            const CellLook& look = session.looks[cells[offset + 1]];
            TerminalCell& cell = screen.at(top + row, left + column);
            cell = session.glyphs[look.blank ? ' ' : cells[offset]];
            cell.pen = look.pen;
        }
    }
    PlaceCursor(session, shown, screen);
    return screen;
}

std::string SizeNeeded(const Session& session, std::string_view what, std::string_view now) {
    char words[128];
    std::snprintf(words, sizeof words, "Quorvix needs a %.*s of at least %d x %d (%.*s %d x %d)",
                  static_cast<int>(what.size()), what.data(), ScreenColumns, ScreenRows,
                  static_cast<int>(now.size()), now.data(), session.width, session.height);
    return words;
}

TerminalScreen NoticeScreen(const Session& session, const std::vector<std::string>& lines, const Pen& pen) {
    const int width = session.width;
    TerminalScreen screen = BlankScreen(width, session.height, MakeCell(" ", pen));
    std::vector<std::string_view> wrapped;
    for (const std::string& line : lines) WrapLine(line, static_cast<std::size_t>(width), wrapped);
    const int count = static_cast<int>(wrapped.size());
    int row = std::max(session.height / 2 - (count - 1), 0);
    for (const std::string_view line : wrapped) {
        const int length = static_cast<int>(line.size());
        for (int i = 0; i < length && row < session.height; ++i)
            screen.at(row, (width - length) / 2 + i) =
                MakeCell(line.substr(static_cast<std::size_t>(i), 1), pen);
        ++row;
    }
    screen.cursorRow = -1;
    return screen;
}

// curs_set's numbers: 0 hidden, 1 normal, 2 very visible (normal where the terminal has no such thing).
void SetCursorVisibility(Session& session, int visibility, std::string& out) {
    const CursorForms& forms = session.cursor;
    if (visibility == 2 && forms.veryVisible.empty()) visibility = 1;
    if (visibility == session.cursorVisibility) return;
    out += visibility == 0 ? forms.hide : visibility == 1 ? forms.show : forms.veryVisible;
    session.cursorVisibility = visibility;
    session.cursorStyle = -1;  // showing the cursor may reset its style on some terminals
}

void ShowFrame(Session& session, const TerminalScreen& screen, CursorShape shape, std::string& out) {
    if (shape.hidden()) SetCursorVisibility(session, 0, out);
    WriteFrame(session.writer, screen, session.capabilities, out);
    if (!shape.hidden()) ShowCursorShape(session, shape, out);
    Send(session, out);
}

std::string CursorStyleForm(const Session& session, int style) {
    if (session.cursor.setStyle.empty()) return CursorStyleBytes(style);
    return Expand(session.cursor.setStyle, style);
}

void GiveBack(Session& session, std::string_view bytes) {
    HoldTerminal({});
    std::string released;
    ReleaseTerminal(session.writer, session.capabilities, released);
    Send(session, released.append(bytes));
    if (session.holdsModes) RestoreModes(session);
}

}  // namespace quorvix
