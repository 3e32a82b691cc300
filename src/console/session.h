// The session core under both front ends: what the terminal and the door do alike once they know their
// transport (a tty; a socket or standard I/O) and their encoding (UTF-8 glyphs with terminfo's
// capabilities; code page 437 bytes with a client's capability set). It reads the keys (pending bytes,
// the escape and paste waits, decode or read more), writes every byte to the descriptor however slowly
// it is read, composes the console's screen in the window (centred or in the corner, the size notice),
// hides and shows the cursor, and gives the line back at the end. A front end fills in a Session and
// adds only what its caller needs: the terminal its window and job control, the door its clock and
// notices. The waits, reads and writes of the transport are the platform's (session_posix.cpp,
// session_win32.cpp); everything else is the same on both.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/channel.h"
#include "console/console.h"
#include "console/key_decoder.h"
#include "console/output_writer.h"
#include "console/terminal_look.h"

namespace quorvix {

// How the cursor is hidden and shown, and its shape set (DECSCUSR) where the terminal takes it.
struct CursorForms {
    std::string hide;
    std::string show;
    std::string veryVisible;  // empty: the normal cursor stands in
    bool styles = false;      // the terminal takes DECSCUSR
    std::string setStyle;     // its own form of DECSCUSR where it has one (terminfo's Ss)
};

// The reads and writes under way on Windows, which has no poll for its handles (session_win32.cpp).
struct Transfers;

struct Session {
    // The transport.
#ifdef _WIN32
    Channel input = NoChannel;
    Channel output = NoChannel;
    // A socket is read and written overlapped; anything else (a pipe, the console) has a thread for
    // each way, since a blocking call is the only wait a pipe has.
    bool socket = false;
    std::shared_ptr<Transfers> transfers;
#else
    Channel input = STDIN_FILENO;
    Channel output = STDOUT_FILENO;
    bool socket = false;  // sent with MSG_NOSIGNAL: a closed connection shows as a failed write
#endif
    // The bytes as they were read, for the front end to turn into key bytes in `pending` (a protocol's
    // commands taken out); null where they are key bytes as they come.
    void (*takeBytes)(std::string_view bytes) = nullptr;
    // The bytes of the screen as they go on the wire (a protocol's escapes); null where they go as they are.
    void (*encode)(std::string_view bytes, std::string& wire) = nullptr;

    // The encoding.
    KeyEncoding keys = KeyEncoding::Utf8;
    bool altPrefix = true;  // ESC before a character is Alt with it (DecodeKey)
    Capabilities capabilities;
    std::array<TerminalCell, 256> glyphs{};  // each character's glyph, the pen left to the looks
    LookTable looks{};
    CursorForms cursor;

    // What the front end's caller needs, called from the key wait, the sleep and the writer.
    // Ends the run where an ending signal has arrived or the line is lost, and otherwise returns.
    void (*endIfOver)() = nullptr;
    // Takes what the signals (and the clock) left, ending the run where it must; true when the key wait
    // must return at once, as after a resize, so that the screen is shown again.
    bool (*takeSignals)() = nullptr;
    // How long the key wait may wait for the first byte of a key; null: for ever.
    int (*idleWait)() = nullptr;
    // How long a write may wait for the other end to take bytes; null: for ever. Past it the line counts
    // as lost (lineLost).
    int (*writeWait)() = nullptr;
    // Whether the key just decoded counts; null: every key counts. A key that does not is thrown away.
    bool (*keyCounts)() = nullptr;

    // The window and where the console's screen stands in it.
    int width = ScreenColumns;
    int height = ScreenRows;
    bool centred = false;  // centred in a larger window; otherwise in its top left corner

    int escapeWait = DefaultEscapeDelay;
    std::string pending;   // key bytes read and not yet decoded
    bool inPaste = false;  // pending goes on with the text of a paste whose end marker has not come

    // Where the line discipline does not make signals of the keys (a terminal without ISIG): the break
    // key (03) sets BreakFlag and the suspend key asks for a stop as the bytes are read, unless they are
    // pasted text. 0: no such key.
    bool controlKeysInBand = false;
    char suspendKey = 0;
    PasteMarks pasteMarks;
    // The user's own cursor style as the terminal answered CursorStyleQuery; -1 until it does.
    int userCursorStyle = -1;
    WriterState writer;
    int cursorVisibility = -1;  // 0 hidden, 1 normal, 2 very visible; -1 when unknown
    int cursorStyle = -1;       // the last DECSCUSR style sent, -1 when unknown
    bool lineLost = false;      // the other end has gone, or the run is over: nothing more is sent
    bool closing = false;       // the run is ending: the writer ends it no more

    bool holdsModes = false;  // modes were taken from the terminal on input and are given back
    LineModes givenModes{};
};

// The descriptor writer: every byte, encoded for the wire, through EINTR and through a descriptor left
// non-blocking (waiting until it takes more). A failed write is the end of the line: nothing more is
// sent, and the run ends (endIfOver) unless it is ending already.
void Send(Session& session, std::string_view bytes);
// As Send, for bytes already in their wire form.
void SendWire(Session& session, std::string_view wire);

// The next key, KeyNone when the wait was interrupted (the break key, takeSignals). Mouse reports are
// noted in the screen's own cells (NoteMouse), pastes with their text (NotePaste).
KeyEvent WaitForKey(Session& session);

enum class Input : uint8_t { Bytes, Timeout, Interrupted };
// Waits up to timeoutMilliseconds (-1: for ever) for bytes, which go to pending (through takeBytes).
// Interrupted when a signal arrived or the line was lost (lineLost then set).
Input ReadInput(Session& session, int timeoutMilliseconds);

// Waits, reading keys meanwhile; the break key ends the wait early, an ending signal the run.
void Sleep(Session& session, uint16_t milliseconds);

// During work that waits for no key: reads what has arrived, so that the control keys read in band
// act at once, keeping the keys for later up to a bound (the rest waits in the line discipline).
void ReadArrivedInput(Session& session);

// The window's cell of the console's top left corner, less one in each direction.
int ScreenLeft(const Session& session);
int ScreenTop(const Session& session);
bool TooSmall(const Session& session);

// The console's cells in the window in their glyphs and pens, the rest of the window `margin`. The
// cursor is left where the console has it, or while it is hidden on the cell a screen reader should
// speak; nowhere in particular without one.
TerminalScreen ComposeScreen(const Session& session, const ScreenBuffer& cells, const Console& shown,
                             const TerminalCell& margin);
// "Quorvix needs a <what> of at least 80 x 25 (<now> W x H)", of this session's window.
std::string SizeNeeded(const Session& session, std::string_view what, std::string_view now);
// A notice's line in lines no wider than width, broken between words where it can be, within a word only
// where one is wider.
void WrapLine(std::string_view line, std::size_t width, std::vector<std::string_view>& wrapped);
// A window of blanks in pen, the lines centred in it, the last on its middle row; a line wider than
// the window is broken between words (within a word only where one is wider), each part centred.
TerminalScreen NoticeScreen(const Session& session, const std::vector<std::string>& lines, const Pen& pen);

void SetCursorVisibility(Session& session, int visibility, std::string& out);
// A frame through the writer, the cursor hidden before it or shown in its shape after it, so that it is
// never seen jumping about; then sent.
void ShowFrame(Session& session, const TerminalScreen& screen, CursorShape shape, std::string& out);
// The terminal's own form of DECSCUSR for a style (0 the user's own shape).
std::string CursorStyleForm(const Session& session, int style);

// Keeps the modes of the terminal (the console) on input, for GiveBack to give back; false where input
// is no terminal.
bool KeepModes(Session& session);
// The session's last bytes, its modes given back; a fatal signal then leaves the terminal alone.
void GiveBack(Session& session, std::string_view bytes);

}  // namespace quorvix
