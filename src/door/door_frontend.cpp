#include "door/door_frontend.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "console/console.h"
#include "console/key_decoder.h"
#include "console/output_writer.h"
#include "console/terminal_look.h"
#include "door/caller_input.h"
#include "door/telnet.h"

namespace quorvix {

namespace {

constexpr int64_t Minute = 60 * 1000;
constexpr int64_t IdleNoticeAfter = 5 * Minute;
constexpr int64_t IdleEndAfter = 6 * Minute;
constexpr int64_t LargestTimeScale = 10000;
constexpr int CarrierLostExit = 128 + SIGHUP;

// ANSI-BBS itself cannot hide the cursor; the clients of today take DEC's private mode 25 for it.
constexpr std::string_view HideCursor = "\x1b[?25l";
constexpr std::string_view ShowCursor = "\x1b[?25h";

constexpr std::string_view TimeLeftWords = "One minute of your time is left.";
constexpr std::string_view IdleWords = "No key for 5 minutes: press a key, or Quorvix ends in a minute.";
constexpr uint8_t NoticeRow = 12;

enum class Notice : uint8_t { None, TimeLeft, Idle };

struct Door {
    int input = STDIN_FILENO;
    int output = STDOUT_FILENO;
    bool telnet = false;
    TelnetFilter filter;
    CallerInput callerInput;
    bool ascii = false;
    int columns = StandardColumns;
    int rows = StandardRows;
    Capabilities capabilities;
    WriterState writer;
    int cursorShown = -1;  // unknown until the first frame
    std::string pending;   // key bytes read and not yet decoded
    bool rawTerminal = false;
    termios callerModes{};
    int escapeWait = DefaultEscapeDelay;
    int64_t scale = 1;
    int64_t endsAt = 0;  // on the door's clock, as lastKeyAt
    int64_t lastKeyAt = 0;
    bool timeNoticeGiven = false;
    Notice notice = Notice::None;
    void (*timeUp)() = nullptr;
    bool gone = false;  // the connection is lost or the run is over: nothing more is sent
    int wake[2] = {-1, -1};
};

Door door;
volatile std::sig_atomic_t endSignal = 0;

// The door's clock in milliseconds.
int64_t Now() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(since).count() * door.scale;
}

void NoteSignal(int signal) {
    const int saved = errno;
    if (signal == SIGINT) {
        BreakFlag = 1;
    } else {
        endSignal = signal;
    }
    const char byte = 0;
    [[maybe_unused]] const ssize_t ignored = write(door.wake[1], &byte, 1);
    errno = saved;
}

void RestoreCallerModes() {
    if (door.rawTerminal) tcsetattr(door.input, TCSADRAIN, &door.callerModes);
    door.rawTerminal = false;
}

[[noreturn]] void EndQuietly(int exitCode) {
    door.gone = true;
    EndProgram(exitCode, {});
}

void EndOnSignal() {
    if (endSignal != 0) EndQuietly(128 + endSignal);
}

void TakeSignals() {
    char bytes[16];
    while (read(door.wake[0], bytes, sizeof bytes) > 0) {
    }
    EndOnSignal();
}

// A descriptor the board made non-blocking is waited on rather than changed: the board shares it. A
// caller who stops reading keeps the wait going, so the board's hang-up or termination must end it.
void WaitUntilWritable() {
    pollfd sources[2] = {{door.output, POLLOUT, 0}, {door.wake[0], POLLIN, 0}};
    if (poll(sources, 2, -1) < 0 && errno != EINTR) EndQuietly(CarrierLostExit);
    TakeSignals();
}

// Bytes as they go on the wire. A signal during a blocking write that has sent part of the bytes cuts
// the write short instead of failing it: the ending signals are looked at after every write.
void SendRaw(std::string_view bytes) {
    while (!bytes.empty() && !door.gone) {
        const ssize_t sent = door.telnet ? send(door.output, bytes.data(), bytes.size(), MSG_NOSIGNAL)
                                         : write(door.output, bytes.data(), bytes.size());
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            EndOnSignal();
        } else if (sent < 0 && errno == EINTR) {
            TakeSignals();
        } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            WaitUntilWritable();
        } else {
            EndQuietly(CarrierLostExit);
        }
    }
}

void Send(std::string_view bytes) {
    if (!door.telnet) {
        SendRaw(bytes);
        return;
    }
    std::string wire;
    EncodeTelnetOutput(door.filter, bytes, wire);
    SendRaw(wire);
}

bool TooSmall() {
    return door.columns < ScreenColumns || door.rows < ScreenRows;
}

// The byte the caller's client shows for a character: the code page 437 byte itself, except that the
// control characters would act rather than show, so they and the ASCII emulation get the stand-ins.
char GlyphByte(uint8_t code) {
    if (door.ascii || code < 0x20 || code == 0x7F) return AsciiStandIn(code);
    return code == 0xFF ? ' ' : static_cast<char>(code);
}

// ANSI: the PC's eight colours, bright foregrounds as bold, blink as blink. ASCII: no colour, the
// monochrome adapter's look in bold, blink and reverse.
TerminalCell CellFor(uint8_t character, uint8_t attribute) {
    Pen pen;
    bool blank = false;
    if (door.ascii) {
        const CellLook look = LookOf(attribute, ColourMode::None);
        pen.bold = look.bold;
        pen.blink = look.blink;
        pen.reverse = look.reverse;
        blank = look.blank;
    } else {
        pen.foreground = {ColourKind::Indexed, static_cast<uint32_t>(AnsiColour(attribute & 0x07))};
        pen.background = {ColourKind::Indexed, static_cast<uint32_t>(AnsiColour((attribute >> 4) & 0x07))};
        pen.bold = (attribute & 0x08) != 0;
        pen.blink = (attribute & 0x80) != 0;
    }
    const char glyph = blank ? ' ' : GlyphByte(character);
    return MakeCell(std::string_view(&glyph, 1), pen);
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

void PutNoticeLine(TerminalScreen& screen, int row, std::string_view text) {
    const int length = std::min(static_cast<int>(text.size()), screen.width);
    const int left = (screen.width - length) / 2;
    for (int i = 0; i < length; ++i) screen.at(row, left + i) = MakeCell(text.substr(i, 1), Pen{});
}

// The screen is smaller than the program's and never grows: the caller can only go back to the board.
void ComposeSizeNotice(TerminalScreen& screen) {
    const std::string size = std::to_string(door.columns) + " x " + std::to_string(door.rows);
    const int middle = screen.height / 2;
    PutNoticeLine(screen, std::max(middle - 1, 0),
                  "Quorvix needs a screen of at least 80 x 25 (yours is " + size + ").");
    if (middle < screen.height) PutNoticeLine(screen, middle, "Ctrl-C takes you back to the board.");
}

TerminalScreen Compose(const Console& shown, bool& cursorHidden) {
    TerminalScreen screen = BlankScreen(door.columns, door.rows);
    if (TooSmall()) {
        ComposeSizeNotice(screen);
        cursorHidden = true;
        return screen;
    }
    ScreenBuffer cells = shown.screen;
    if (door.notice != Notice::None)
        PaintNotice(cells, door.notice == Notice::Idle ? IdleWords : TimeLeftWords);
    for (int row = 0; row < ScreenRows; ++row) {
        for (int column = 0; column < ScreenColumns; ++column) {
            const int offset = CellOffset(column + 1, row + 1);
            screen.at(row, column) = CellFor(cells[offset], cells[offset + 1]);
        }
    }
    screen.cursorRow = shown.cursorY - 1;
    screen.cursorColumn = shown.cursorX - 1;
    cursorHidden = shown.cursorShape.hidden() || door.notice != Notice::None;
    return screen;
}

void Draw(const Console& shown) {
    if (door.gone) return;
    bool cursorHidden = false;
    const TerminalScreen next = Compose(shown, cursorHidden);
    std::string out;
    if (cursorHidden && door.cursorShown != 0) {
        out += HideCursor;
        door.cursorShown = 0;
    }
    WriteFrame(door.writer, next, door.capabilities, out);
    if (!cursorHidden && door.cursorShown != 1) {
        out += ShowCursor;
        door.cursorShown = 1;
    }
    Send(out);
}

// The caller's bytes: protocol answers go back at once, Ctrl-C breaks at once (and throws away what
// was typed before it, as the break key does), the rest waits to be decoded.
void TakeBytes(std::string_view bytes) {
    std::string keys;
    if (door.telnet) {
        std::string reply;
        FilterTelnet(door.filter, bytes, keys, reply);
        SendRaw(reply);
    } else {
        NormaliseCallerInput(door.callerInput, bytes, keys);
    }
    if (keys.empty()) return;
    door.lastKeyAt = Now();
    if (keys.find('\x03') != std::string::npos) {
        BreakFlag = 1;
        door.pending.clear();
        return;
    }
    door.pending += keys;
}

enum class Input : uint8_t { Bytes, Timeout, Interrupted };

Input ReadInput(int timeoutMilliseconds) {
    pollfd sources[2] = {{door.input, POLLIN, 0}, {door.wake[0], POLLIN, 0}};
    const int ready = poll(sources, 2, timeoutMilliseconds);
    if (ready == 0) return Input::Timeout;
    if (ready < 0) {
        if (errno == EINTR) return Input::Interrupted;
        EndQuietly(CarrierLostExit);
    }
    if (sources[1].revents != 0) {
        TakeSignals();
        return Input::Interrupted;
    }
    char bytes[512];
    const ssize_t count = read(door.input, bytes, sizeof bytes);
    if (count < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return Input::Interrupted;
    if (count <= 0) EndQuietly(CarrierLostExit);  // the caller hung up
    TakeBytes(std::string_view(bytes, static_cast<std::size_t>(count)));
    return Input::Bytes;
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

// A CP437 client sends the characters beyond ASCII as their code page bytes.
DecodedKey Decode(bool moreMayCome) {
    const auto first = static_cast<uint8_t>(door.pending[0]);
    if (first >= 0x80) return {first, 1};
    return DecodeKey(door.pending, moreMayCome, KeyEncoding::LocaleBytes);
}

// A key that arrives while a notice shows takes it away; the key that answers the idle notice is
// spent on it.
bool SpentOnNotice() {
    const bool spent = door.notice == Notice::Idle;
    SetNotice(Notice::None);
    return spent;
}

KeyEvent DoorWaitKey() {
    for (;;) {
        if (BreakFlag != 0) return KeyNone;
        CheckClock();
        if (door.pending.empty()) {
            ReadInput(UntilClockEvent());
            continue;
        }
        DecodedKey decoded = Decode(true);
        if (decoded.length == 0) {
            if (ReadInput(door.escapeWait) != Input::Timeout) continue;
            decoded = Decode(false);
        }
        door.pending.erase(0, decoded.length);
        if (decoded.key == KeyNone || TooSmall() || SpentOnNotice()) continue;
        return decoded.key;
    }
}

void DoorShow(const Console& shown) {
    TakeSignals();
    Draw(shown);
}

void DoorPollSignals() {
    TakeSignals();
    if (door.pending.size() < 4096) ReadInput(0);
}

void DoorFlushKeys() {
    door.pending.clear();
}

void DoorBell() {
    Send("\a");
}

// The caller's break key and hang-up still count while the program pauses.
void DoorSleep(uint16_t milliseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0 || BreakFlag != 0) return;
        ReadInput(static_cast<int>(left.count()));
    }
}

bool DoorIsMonochrome() {
    return door.ascii;
}

// The last screen stays on the caller's, with the pen and the cursor as the board expects them.
void DoorShutdown(std::string_view) {
    if (!door.gone) {
        Draw(console);
        std::string out = "\x1b[0m";
        if (door.cursorShown != 1) out += ShowCursor;
        Send(out);
        door.gone = true;
    }
    RestoreCallerModes();
}

bool PositiveNumber(const char* text, int64_t largest, int64_t& value) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    errno = 0;
    const long long number = std::strtoll(text, &end, 10);
    if (*end != '\0' || errno != 0 || number < 1 || number > largest) return false;
    value = number;
    return true;
}

bool ReadSettings(std::string& error) {
    const char* scale = std::getenv("QUORVIX_DOOR_TIME_SCALE");
    if (scale != nullptr && !PositiveNumber(scale, LargestTimeScale, door.scale)) {
        error =
            "QUORVIX_DOOR_TIME_SCALE is \"" + std::string(scale) + "\", not a whole number from 1 to 10000";
        return false;
    }
    door.escapeWait = EscapeDelayMilliseconds(std::getenv("ESCDELAY"));
    return true;
}

bool IsOpen(int descriptor) {
    return fcntl(descriptor, F_GETFL) != -1;
}

// The socket of DOOR32.SYS's comm type 2, or standard input and output.
bool ChooseConnection(const DropFile& drop, const std::string& path, std::string& error) {
    if (drop.kind == DropFileKind::Door32Sys && drop.commType == CommType::Serial) {
        error = path +
                ": comm type 1 (a serial port) is not supported; the board must give the door a "
                "telnet socket (2) or standard input and output (0)";
        return false;
    }
    if (drop.kind == DropFileKind::Door32Sys && drop.commType == CommType::Telnet) {
        struct stat status {};
        if (fstat(drop.commHandle, &status) != 0 || !S_ISSOCK(status.st_mode)) {
            error = path + ": socket handle " + std::to_string(drop.commHandle) +
                    " (line 2) is not an open socket of this process";
            return false;
        }
        door.input = door.output = drop.commHandle;
        door.telnet = true;
        return true;
    }
    if (!IsOpen(STDIN_FILENO) || !IsOpen(STDOUT_FILENO)) {
        error = path + ": the caller is on standard input and output, and one of them is closed";
        return false;
    }
    return true;
}

bool InstallSignals(std::string& error) {
    if (pipe2(door.wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        error = std::string("cannot set up the signals: ") + std::strerror(errno);
        return false;
    }
    struct sigaction action {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // no SA_RESTART: a write stuck on a dead connection must come back
    for (const int signal : {SIGHUP, SIGINT, SIGTERM, SIGQUIT}) sigaction(signal, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);  // a closed connection shows as EPIPE instead
    return true;
}

// A caller on a terminal of this machine (the board's local console): every byte reaches the program
// as it is typed, Ctrl-C among them, and line ends go out as the program writes them.
void MakeTerminalRaw() {
    if (door.telnet || !isatty(door.input) || tcgetattr(door.input, &door.callerModes) != 0) return;
    termios raw = door.callerModes;
    cfmakeraw(&raw);
    door.rawTerminal = tcsetattr(door.input, TCSANOW, &raw) == 0;
}

void StartConnection() {
    if (!door.telnet) return;
    const int on = 1;
    setsockopt(door.output, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);  // each key's answer at once
    std::string offers;
    StartTelnet(door.filter, offers);
    SendRaw(offers);
}

}  // namespace

bool StartDoorFrontEnd(const DropFile& drop, const std::string& path, void (*timeUp)(), FrontEnd& frontEnd,
                       std::string& error) {
    door = Door{};
    if (!ReadSettings(error) || !ChooseConnection(drop, path, error) || !InstallSignals(error)) return false;
    door.ascii = drop.emulation == Emulation::Ascii;
    door.columns = drop.columns;
    door.rows = drop.rows;
    door.capabilities = AnsiBbsCapabilities();
    if (door.ascii) door.capabilities.colours = 0;
    door.timeUp = timeUp;
    door.lastKeyAt = Now();
    door.endsAt = door.lastKeyAt + static_cast<int64_t>(drop.timeLeftSeconds) * 1000;
    MakeTerminalRaw();
    StartConnection();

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
