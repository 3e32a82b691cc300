#include "door/door_frontend.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "console/console.h"
#include "console/letters.h"
#include "console/session.h"
#include "console/terminal_look.h"
#include "console/terminal_signals.h"
#include "door/ansi_bbs.h"
#include "door/caller_input.h"
#include "door/client_answers.h"
#include "door/connection.h"
#include "door/door_line.h"
#include "door/telnet.h"

namespace quorvix {

namespace {

constexpr int64_t Minute = 60 * 1000;
constexpr int64_t IdleNoticeAfter = 5 * Minute;
constexpr int64_t IdleEndAfter = 6 * Minute;
constexpr int64_t LargestTimeScale = 10000;
constexpr int CarrierLostExit = 128 + HangUpSignal;
// How long the client's answers to the door's questions are awaited: far longer than a round trip to
// a caller across the world, and short enough that a client that answers nothing starts at once.
constexpr int AnswerWait = 1000;
// The most a screen can be, whatever a BBSDEV.DRP or the client says: the far corner the cursor report
// is asked from, and more than any client's window has.
constexpr int LargestScreenSide = 255;
// The closing screen stays this long on the door's clock, or until a key, before the board has the
// caller back; the board clears the screen at once.
constexpr int64_t ClosingPause = 4000;
// A caller who reads nothing may keep a write waiting this long past the time limit or the idle end.
constexpr int64_t LastWriteGrace = 2000;

// ANSI-BBS itself cannot hide the cursor; the clients of today take DEC's private mode 25 for it.
constexpr const char* HideCursor = "\x1b[?25l";
constexpr const char* ShowCursor = "\x1b[?25h";
// The pen and the cursor as the board expects them after the door.
constexpr std::string_view BoardsPen = "\x1b[0m";

// The questions, DA last: a client answers in order, so that once it has told what it is every other
// answer it gives is in. The backarrow key's mode is asked before it is reset (DECBKM off: Backspace
// sends DEL and Delete CSI 3 ~, on every client that has the mode).
constexpr std::string_view AskBackarrowMode = "\x1b[?67$p";
constexpr std::string_view BackspaceSendsDelete = "\x1b[?67l";
constexpr std::string_view BackspaceSendsBackspace = "\x1b[?67h";
constexpr std::string_view AskSize = "\x1b[255;255H\x1b[6n";
constexpr std::string_view AskAttributes = "\x1b[c";
// CTerm's status row (DECSSDT): hidden for the run, shown again after it.
constexpr std::string_view HideStatusRow = "\x1b[0$~";
constexpr std::string_view ShowStatusRow = "\x1b[1$~";

constexpr std::string_view TimeLeftWords = "One minute of your time is left.";
constexpr std::string_view IdleWords = "No key for 5 minutes: press a key, or Quorvix ends in a minute.";
constexpr uint8_t NoticeRow = 12;

enum class Notice : uint8_t { None, TimeLeft, Idle };

struct Door {
    Session session;
    bool telnet = false;
    TelnetFilter filter;
    CallerInput callerInput;
    bool ascii = false;
    int64_t scale = 1;
    int64_t endsAt = 0;  // on the door's clock, as lastKeyAt
    int64_t lastKeyAt = 0;
    bool timeNoticeGiven = false;
    Notice notice = Notice::None;
    void (*timeUp)() = nullptr;

    ClientAnswers answers;
    bool sizeGiven = false;   // by a BBSDEV.DRP, which the client's own word never overrides
    unsigned windowTold = 0;  // the telnet filter's count when its size was last taken
    bool resized = false;     // since the screen was last shown
    bool breakTaken = false;  // the caller asked to leave at once: no pause at the end
    std::string undo;         // what sets the client back as the door found it, sent at the end
};

Door door;
Session& session = door.session;

// The door's clock in milliseconds.
int64_t Now() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(since).count() * door.scale;
}

// The run ends quietly: nothing more goes to the caller.
[[noreturn]] void EndQuietly(int exitCode) {
    session.lineLost = true;
    EndProgram(exitCode, {});
}

void EndIfOver() {
    if (ArrivedEndSignal() != 0) EndQuietly(128 + ArrivedEndSignal());
    if (session.lineLost) EndQuietly(CarrierLostExit);
}

void EncodeForTelnet(std::string_view bytes, std::string& wire) {
    EncodeTelnetOutput(door.filter, bytes, wire);
}

// The byte the caller's client shows for a character: the code page 437 byte itself, except that the
// control characters would act rather than show, so they and the ASCII emulation get the stand-ins.
char GlyphByte(uint8_t code) {
    if (door.ascii || code < 0x20 || code == 0x7F) return AsciiStandIn(code);
    return code == 0xFF ? ' ' : static_cast<char>(code);
}

void PutCells(ScreenBuffer& cells, int column, int row, std::string_view text, uint8_t attribute) {
    for (const char c : text) {
        const int offset = CellOffset(column++, row);
        cells[offset] = static_cast<uint8_t>(c);
        cells[offset + 1] = attribute;
    }
}

// A double-lined box in the middle of the screen; the console's own cells stay as they are beneath.
void PaintNotice(ScreenBuffer& cells, std::string_view words) {
    const int width = static_cast<int>(words.size()) + 4;
    const int left = (ScreenColumns - width) / 2 + 1;
    const uint8_t attribute = door.ascii ? 0x70 : 0x4F;
    const std::string line(static_cast<std::size_t>(width - 2), '\xCD');
    PutCells(cells, left, NoticeRow - 1, "\xC9" + line + "\xBB", attribute);
    PutCells(cells, left, NoticeRow, "\xBA " + std::string(words) + " \xBA", attribute);
    PutCells(cells, left, NoticeRow + 1, "\xC8" + line + "\xBC", attribute);
}

// The screen is smaller than the program's and never grows: the caller can only go back to the board.
void DrawSizeNotice() {
    const std::vector<std::string> lines = {SizeNeeded(session, "screen", "yours is") + ".",
                                            "Ctrl-C takes you back to the board."};
    std::string out;
    ShowFrame(session, NoticeScreen(session, lines, Pen{}), CursorHidden, out);
}

void Draw(const Console& shown) {
    if (session.lineLost) return;
    if (TooSmall(session)) {
        DrawSizeNotice();
        return;
    }
    ScreenBuffer cells = shown.screen;
    if (door.notice != Notice::None)
        PaintNotice(cells, door.notice == Notice::Idle ? IdleWords : TimeLeftWords);
    const CursorShape shape = door.notice != Notice::None ? CursorHidden : shown.cursorShape;
    std::string out;
    ShowFrame(session, ComposeScreen(session, cells, shown, TerminalCell{}), shape, out);
}

// A size the client told: the screen follows it, within what a screen can be.
void TakeSize(int columns, int rows) {
    if (door.sizeGiven || columns <= 0 || rows <= 0) return;
    columns = std::min(columns, LargestScreenSide);
    rows = std::min(rows, LargestScreenSide);
    if (columns == session.width && rows == session.height) return;
    session.width = columns;
    session.height = rows;
    door.resized = true;
}

// The caller's bytes: protocol answers go back at once, the client's answers to our questions are
// taken, Ctrl-C breaks at once (and throws away what was typed before it, as the break key does), the
// rest waits to be decoded.
void TakeBytes(std::string_view bytes) {
    std::string keys;
    if (door.telnet) {
        std::string reply;
        FilterTelnet(door.filter, bytes, keys, reply);
        SendWire(session, reply);
        if (door.filter.windowTold != door.windowTold) {
            door.windowTold = door.filter.windowTold;
            TakeSize(door.filter.columns, door.filter.rows);
        }
    } else {
        NormaliseCallerInput(door.callerInput, bytes, keys);
    }
    const unsigned positions = door.answers.positionTold;
    std::string typed;
    TakeAnswers(door.answers, keys, typed);
    if (door.answers.positionTold != positions) TakeSize(door.answers.column, door.answers.row);
    if (typed.empty()) return;
    door.lastKeyAt = Now();
    if (typed.find('\x03') != std::string::npos) {
        BreakFlag = 1;
        door.breakTaken = true;
        session.pending.clear();
        return;
    }
    session.pending += typed;
}

void SetNotice(Notice notice) {
    if (notice == door.notice) return;
    door.notice = notice;
    Draw(console);
}

// Time up or timed out: the closing message, never to return. Before it, the notices.
void CheckClock() {
    const int64_t now = Now();
    if (now >= door.endsAt || now >= door.lastKeyAt + IdleEndAfter) {
        door.notice = Notice::None;
        door.timeUp();
    }
    if (now >= door.lastKeyAt + IdleNoticeAfter) {
        SetNotice(Notice::Idle);
    } else if (!door.timeNoticeGiven && now >= door.endsAt - Minute) {
        door.timeNoticeGiven = true;
        SetNotice(Notice::TimeLeft);
    }
}

// Real milliseconds until the clock has something to do.
int UntilClockEvent() {
    int64_t next = std::min(door.endsAt, door.lastKeyAt + IdleEndAfter);
    if (door.notice != Notice::Idle) next = std::min(next, door.lastKeyAt + IdleNoticeAfter);
    if (!door.timeNoticeGiven) next = std::min(next, door.endsAt - Minute);
    const int64_t wait = (next - Now() + door.scale - 1) / door.scale;
    return static_cast<int>(std::clamp<int64_t>(wait, 0, INT_MAX));
}

// Real milliseconds a write may wait for a caller who does not read: until the time is up or the idle
// end has come, and a little after, for the closing screen.
int UntilWritesEnd() {
    const int64_t end = std::min(door.endsAt, door.lastKeyAt + IdleEndAfter);
    const int64_t wait = (end - Now()) / door.scale + LastWriteGrace;
    return static_cast<int>(std::clamp<int64_t>(wait, 0, INT_MAX));
}

// The door takes no resize signal and no stop: only the ending signals, a lost line, the clock, and a
// new size the client told, after which the screen is shown again.
bool TakeSignals() {
    TakeArrivedSignals();
    EndIfOver();
    CheckClock();
    const bool resized = door.resized;
    door.resized = false;
    return resized;
}

// A key that arrives while a notice shows takes it away; the key that answers the idle notice is
// spent on it. While the size notice shows, only the break key counts.
bool KeyCounts() {
    if (TooSmall(session)) return false;
    const bool spent = door.notice == Notice::Idle;
    SetNotice(Notice::None);
    return !spent;
}

KeyEvent DoorWaitKey() {
    return WaitForKey(session);
}

void DoorShow(const Console& shown) {
    TakeArrivedSignals();
    EndIfOver();
    Draw(shown);
}

void DoorPollSignals() {
    if (session.pending.size() < 4096) ReadInput(session, 0);
    TakeArrivedSignals();
    EndIfOver();
}

void DoorFlushKeys() {
    session.pending.clear();
}

void DoorBell() {
    Send(session, "\a");
}

// The caller's break key and hang-up still count while the program pauses.
void DoorSleep(uint16_t milliseconds) {
    Sleep(session, milliseconds);
}

bool DoorIsMonochrome() {
    return door.ascii;
}

// Until a key comes, the line is lost, an ending signal arrives or the pause is over.
void ClosingWait() {
    const int64_t until = Now() + ClosingPause;
    while (!session.lineLost && ArrivedEndSignal() == 0 && session.pending.empty() && BreakFlag == 0) {
        const int64_t left = (until - Now()) / door.scale;
        if (left <= 0) return;
        ReadInput(session, static_cast<int>(std::min<int64_t>(left, INT_MAX)));
        TakeArrivedSignals();
    }
}

// The closing screen as a page of its own that fits the caller's screen, kept there for a while (the
// board clears it at once) unless the caller broke off, then the client as the door found it, with the pen
// and the cursor as the board expects them.
void DoorShutdown(std::string_view lastWords) {
    session.closing = true;
    door.notice = Notice::None;
    if (TooSmall(session) && !session.lineLost) {
        std::string out;
        ShowFrame(session, NoticeScreen(session, {std::string(lastWords)}, Pen{}), CursorHidden, out);
    } else {
        Draw(console);
    }
    session.pending.clear();
    BreakFlag = 0;
    if (!door.breakTaken) ClosingWait();
    std::string out = door.undo;
    out += BoardsPen;
    SetCursorVisibility(session, 1, out);
    GiveBack(session, out);
    session.lineLost = true;
}

bool PositiveNumber(const char* text, uint32_t largest, int64_t& value) {
    const auto number = DecimalNumber(text == nullptr ? "" : text, largest);
    if (!number || *number < 1) return false;
    value = *number;
    return true;
}

bool ReadSettings(std::string& error) {
    const char* scale = std::getenv("QUORVIX_DOOR_TIME_SCALE");
    if (scale != nullptr && !PositiveNumber(scale, LargestTimeScale, door.scale)) {
        error =
            "QUORVIX_DOOR_TIME_SCALE is \"" + std::string(scale) + "\", not a whole number from 1 to 10000";
        return false;
    }
    session.escapeWait = EscapeDelayMilliseconds(std::getenv("ESCDELAY"));
    return true;
}

// The socket of DOOR32.SYS's comm type 2, or standard input and output.
bool ChooseConnection(const DropFile& drop, const std::string& path, std::string& error) {
    int socket = NoHandle;
    if (!ChooseCallerConnection(drop, path, socket, error)) return false;
    UseCallerLine(session, socket);
    if (socket != NoHandle) {
        session.socket = door.telnet = true;
        session.encode = EncodeForTelnet;
    }
    return true;
}

// A caller on a terminal of this machine (the board's local console) gets the terminal's modes back
// also after a fatal signal.
bool InstallDoorSignals(std::string& error) {
    const bool onTerminal = !door.telnet && KeepModes(session);
    if (!InstallSignals({session.input, session.output, onTerminal ? &session.givenModes : nullptr, false})) {
        error = std::string("cannot set up the signals: ") + std::strerror(errno);
        return false;
    }
    PrepareCallerLine();
    return true;
}

// The caller's encoding: code page 437 bytes (or ASCII) with ANSI-BBS, eight colours or none.
void SetUpEncoding(const DropFile& drop) {
    door.ascii = drop.emulation == Emulation::Ascii;
    session.keys = KeyEncoding::Cp437;
    session.capabilities = AnsiBbsCapabilities();
    if (door.ascii) session.capabilities.colours = 0;
    for (int code = 0; code < 256; ++code) {
        const char glyph = GlyphByte(static_cast<uint8_t>(code));
        session.glyphs[static_cast<std::size_t>(code)] = MakeCell(std::string_view(&glyph, 1), {});
    }
    session.looks = LooksOf(door.ascii ? ColourMode::None : ColourMode::Eight, false);
    session.cursor.hide = HideCursor;
    session.cursor.show = ShowCursor;
    session.width = std::clamp(drop.columns, 1, LargestScreenSide);
    session.height = std::clamp(drop.rows, 1, LargestScreenSide);
    door.sizeGiven = drop.sizeGiven;
}

void StartConnection() {
    if (!door.telnet) return;
    SendEachAnswerAtOnce(session);
    std::string offers;
    StartTelnet(door.filter, offers);
    SendWire(session, offers);
}

// Reads what the caller sends until the await is over or the time for it has passed; then every await
// ends, and what was held as the start of an answer is keys.
void AwaitAnswers(bool (*over)()) {
    const int64_t until = Now() + static_cast<int64_t>(AnswerWait) * door.scale;
    while (!over()) {
        const int64_t left = (until - Now()) / door.scale;
        if (left <= 0) break;
        if (ReadInput(session, static_cast<int>(left)) == Input::Interrupted) {
            TakeArrivedSignals();
            EndIfOver();
        }
    }
    std::string held;
    StopAwaiting(door.answers, held);
    session.pending += held;
}

// Asks the client what it is, how large its screen is (the cursor report after a move to the far
// corner; a telnet client tells it by NAWS as well) and how its Backspace key is set, and makes it send
// DEL for Backspace and CSI 3 ~ for Delete. A client that says what it is gets its auto margins off and
// the writer its further sequences; CTerm with fewer rows than the program's gets its status row hidden
// for the run, and is asked its size again; its ESC before a letter is no Alt.
void AskTheClient() {
    door.answers.awaitingPosition = door.answers.awaitingAttributes = door.answers.awaitingBackarrow = true;
    std::string questions;
    for (const std::string_view part : {AskBackarrowMode, BackspaceSendsDelete, AskSize, AskAttributes})
        questions += part;
    Send(session, questions);
    AwaitAnswers([] { return !door.answers.awaitingAttributes; });
    const ClientKind kind = door.answers.kind;
    if (door.answers.backarrowMode == 1 || (door.answers.backarrowMode == 0 && kind == ClientKind::CTerm))
        door.undo += BackspaceSendsBackspace;
    if (kind == ClientKind::Unknown) return;
    Send(session, AutoMarginsOff);
    door.undo += AutoMarginsOn;
    AddClientCapabilities(session.capabilities, kind);
    // CTerm keeps Alt for the client's own commands: an ESC followed by a letter is a caller's Esc and
    // the letter typed quickly after it, or sent in one packet.
    session.altPrefix = kind != ClientKind::CTerm;
    if (kind != ClientKind::CTerm || door.sizeGiven || session.height >= ScreenRows) return;
    const int rowsBefore = session.height;
    door.answers.awaitingPosition = true;
    std::string again(HideStatusRow);
    again += AskSize;
    Send(session, again);
    AwaitAnswers([] { return !door.answers.awaitingPosition; });
    if (session.height > rowsBefore) door.undo += ShowStatusRow;
}

}  // namespace

bool StartDoorFrontEnd(const DropFile& drop, const std::string& path, void (*timeUp)(), FrontEnd& frontEnd,
                       std::string& error) {
    door = Door{};
    if (!ReadSettings(error) || !ChooseConnection(drop, path, error) || !InstallDoorSignals(error))
        return false;
    SetUpEncoding(drop);
    session.takeBytes = TakeBytes;
    session.endIfOver = EndIfOver;
    session.takeSignals = TakeSignals;
    session.idleWait = UntilClockEvent;
    session.keyCounts = KeyCounts;
    session.writeWait = UntilWritesEnd;
    door.timeUp = timeUp;
    door.lastKeyAt = Now();
    door.endsAt = door.lastKeyAt + static_cast<int64_t>(drop.timeLeftSeconds) * 1000;
    if (session.holdsModes) MakeLineRaw(session);
    if (session.holdsModes) HoldTerminal(std::string(BoardsPen) + ShowCursor);
    StartConnection();
    AskTheClient();
    door.resized = false;

    frontEnd.show = DoorShow;
    frontEnd.waitKey = DoorWaitKey;
    frontEnd.flushKeys = DoorFlushKeys;
    frontEnd.startTone = [](uint16_t) { DoorBell(); };
    frontEnd.stopTone = [] {};
    frontEnd.bell = DoorBell;
    frontEnd.sleep = DoorSleep;
    frontEnd.isMonochrome = DoorIsMonochrome;
    frontEnd.pollSignals = DoorPollSignals;
    frontEnd.shutdown = DoorShutdown;
    return true;
}

}  // namespace quorvix
