#include "console/terminal_frontend.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/capabilities.h"
#include "console/console.h"
#include "console/memory_reserve.h"
#include "console/session.h"
#include "console/terminal_look.h"
#include "console/terminal_signals.h"

// Last, because it defines a macro for every capability name.
#include <term.h>
#undef bell

namespace quorvix {

namespace {

struct WindowSize {
    int width = 0;
    int height = 0;
};

struct Terminal {
    Session session;
    bool active = false;  // the terminal is in the program's modes
    bool utf8 = false;
    bool alternateScreen = false;
    bool windowOperations = false;  // an ANSI terminal that may take xterm's request to resize its window
    std::string inputModesOn;       // mouse reports and bracketed paste, where the terminal has them
    std::string inputModesOff;
    ColourMode colours = ColourMode::None;
    WindowSize startWindow;
    bool resizeRequested = false;  // once a run, so that no request comes while one is being answered
    bool resizeAnswered = false;   // the window changed since: its first size is given back at the end
    bool noticeShown = false;      // the size notice hides the screen
    bool styleQueried = false;     // CursorStyleQuery sent; session.userCursorStyle its answer
    bool styleUnanswered = false;  // a query went unanswered: the terminal is not asked again
    int heldCursorStyle = -1;      // the user's style in the bytes held for a fatal signal
    Console lastShown{};           // drawn again after a stop or a resize during a long load
    bool shownOnce = false;
    FILE* frameDump = nullptr;
};

Terminal terminal;
Session& session = terminal.session;

std::string Utf8(char32_t code) {
    std::string bytes;
    if (code < 0x80) {
        bytes += static_cast<char>(code);
    } else if (code < 0x800) {
        bytes += static_cast<char>(0xC0 | code >> 6);
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        bytes += static_cast<char>(0xE0 | code >> 12);
        bytes += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        bytes += static_cast<char>(0x80 | (code & 0x3F));
    }
    return bytes;
}

// In a Unicode locale the code page glyph; elsewhere the terminal's line drawing for the box and shade
// characters and plain ASCII for the rest.
TerminalCell GlyphCell(uint8_t code) {
    if (terminal.utf8) return MakeCell(Utf8(static_cast<char32_t>(WideGlyph(code))), {});
    const char line = LineDrawing(code);
    const char lineByte = line != 0 ? LineDrawingByte(session.capabilities, line) : 0;
    if (lineByte != 0) return MakeCell(std::string_view(&lineByte, 1), {}, true);
    const char standIn = AsciiStandIn(code);
    return MakeCell(std::string_view(&standIn, 1), {});
}

void BuildTables() {
    for (int code = 0; code < 256; ++code)
        session.glyphs[static_cast<std::size_t>(code)] = GlyphCell(static_cast<uint8_t>(code));
    session.looks = LooksOf(terminal.colours, !session.capabilities.dim.empty());
}

bool EnvironmentSays(const char* name, std::initializer_list<std::string_view> values) {
    const char* value = std::getenv(name);
    return value != nullptr && std::find(values.begin(), values.end(), value) != values.end();
}

// COLORTERM tells of direct colour that the terminal's entry does not; it is only believed where the
// colours go out as plain SGR, whose 38;2 form such terminals take.
ColourMode ChooseColours() {
    const char* noColour = std::getenv("NO_COLOR");
    const Capabilities& capabilities = session.capabilities;
    if ((noColour != nullptr && *noColour != '\0') || capabilities.colours == 0) return ColourMode::None;
    const ColourMode mode = ChooseColourMode(capabilities.colours, capabilities.directColour);
    const bool directSaid = EnvironmentSays("COLORTERM", {"truecolor", "24bit"}) && capabilities.ansiSgr;
    if (directSaid && mode != ColourMode::None) return ColourMode::Direct;
    return mode;
}

WindowSize ReadWindowSize() {
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        return {size.ws_col, size.ws_row};
    }
    return {std::max(1, tigetnum("cols")), std::max(1, tigetnum("lines"))};
}

void ApplyWindowSize(WindowSize size) {
    session.width = size.width;
    session.height = size.height;
}

// xterm's window operation that asks for a size in characters.
std::string SizeRequest(WindowSize size) {
    return "\x1b[8;" + std::to_string(size.height) + ";" + std::to_string(size.width) + "t";
}

// The user's own cursor shape: as the terminal reported it, or else its configured default.
std::string UserCursorStyle() {
    if (!session.cursor.styles) return {};
    return CursorStyleForm(session, std::max(session.userCursorStyle, 0));
}

// What a fatal signal, or an ending one while the main flow is stuck, sends to give the terminal back.
std::string RestoreBytes() {
    std::string bytes = WholeScreenRegion(session.capabilities, session.height) + session.capabilities.reset;
    const std::string& alternateOff = session.capabilities.alternateOff;
    if (bytes.find(alternateOff) == std::string::npos) bytes += alternateOff;
    bytes +=
        TerminfoString("cnorm") + TerminfoString("rmcup") + TerminfoString("rmkx") + terminal.inputModesOff;
    bytes += UserCursorStyle();
    if (terminal.resizeAnswered) bytes += SizeRequest(terminal.startWindow);
    return bytes;
}

void HoldRestoreBytes() {
    HoldTerminal(RestoreBytes());
    terminal.heldCursorStyle = session.userCursorStyle;
}

// Once a run, the xterm window operation that asks for 80 x 25. Terminals that take it grow (and a
// resize follows); the others ignore it and the notice stays. Asking again, as when the window is made
// smaller later, could come while the terminal is still answering, which some terminals do not survive.
void AskToGrow(std::string& out) {
    if (terminal.resizeRequested || !terminal.windowOperations) return;
    out += SizeRequest({ScreenColumns, ScreenRows});
    terminal.resizeRequested = true;
}

// The notice in the console's grey on black, the cursor hidden.
void ShowSizeNotice() {
    std::string out;
    AskToGrow(out);
    const TerminalScreen notice =
        NoticeScreen(session, {SizeNeeded(session, "terminal", "now")}, session.looks[0x07].pen);
    ShowFrame(session, notice, CursorHidden, out);
    terminal.noticeShown = true;
}

void DumpFrame(const Console& shownConsole) {
    if (terminal.frameDump == nullptr) return;
    const uint8_t cursor[4] = {shownConsole.cursorX, shownConsole.cursorY, shownConsole.cursorShape.start,
                               shownConsole.cursorShape.end};
    std::fwrite(shownConsole.screen.data(), 1, shownConsole.screen.size(), terminal.frameDump);
    std::fwrite(cursor, 1, sizeof cursor, terminal.frameDump);
    std::fflush(terminal.frameDump);
}

bool DrawScreenOrNotice(const Console& shownConsole) {
    if (TooSmall(session)) {
        ShowSizeNotice();
        return false;
    }
    terminal.noticeShown = false;
    // The margin of a larger window is blank in the screen's black.
    TerminalCell margin = session.glyphs[' '];
    margin.pen = session.looks[0x00].pen;
    std::string out;
    ShowFrame(session, ComposeScreen(session, shownConsole.screen, shownConsole, margin),
              shownConsole.cursorShape, out);
    DumpFrame(shownConsole);
    return true;
}

// False when the terminal is too small and shows the size notice instead. The memory kept back is
// there for the frame, whatever a load took.
bool DrawScreen(const Console& shownConsole) {
    BeginDrawing();
    const bool drawn = DrawScreenOrNotice(shownConsole);
    EndDrawing();
    return drawn;
}

// The terminal changes its cells in its own way when its size changes: it is drawn afresh.
void ApplyResize() {
    ApplyWindowSize(ReadWindowSize());
    ForgetTerminal(session.writer);
    if (!terminal.resizeRequested || terminal.resizeAnswered) return;
    terminal.resizeAnswered = true;
    HoldRestoreBytes();
}

// As curses left a terminal: the bottom line erased in the terminal's own colours where colours were in
// use, the cursor there and shown in the user's own shape, the normal screen back, the keypad's usual
// keys.
std::string GiveBackBytes() {
    const Capabilities& capabilities = session.capabilities;
    std::string bytes = UserCursorStyle();
    bytes += capabilities.reset;
    if (bytes.find(capabilities.alternateOff) == std::string::npos) bytes += capabilities.alternateOff;
    bytes += Expand(capabilities.cursorAddress, session.height - 1, 0);
    if (terminal.colours != ColourMode::None) bytes += capabilities.clearToEnd;
    bytes += TerminfoString("cnorm") + TerminfoString("rmcup") + capabilities.carriageReturn;
    bytes += TerminfoString("rmkx") + terminal.inputModesOff;
    if (terminal.resizeAnswered) bytes += SizeRequest(terminal.startWindow);
    return bytes;
}

// As curses' raw, noecho and nonl: keys one at a time, unechoed, CR as it comes; no output translation
// of LF, which the writer sends as a bare line feed. No key is a signal: the break key (Ctrl-C whatever
// the user's settings say) and the user's suspend key are read in band, so that inside a paste they are
// text; ^S, ^Q, ^V, ^O and ^\ arrive as keys.
termios ProgramModes(termios modes) {
    modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF);
    modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN | ISIG);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;
}

// The user's suspend key, none where it is switched off.
char SuspendKey(const termios& modes) {
    const cc_t key = modes.c_cc[VSUSP];
    return key == _POSIX_VDISABLE ? 0 : static_cast<char>(key);
}

// The answer to the cursor style query, where the terminal has sent it: it is waited for briefly before
// the terminal goes back to the shell, which would otherwise read it as typed text. Keys read meanwhile
// stay in their order.
constexpr int CursorAnswerWait = 200;  // milliseconds

void TakeCursorAnswer() {
    std::size_t at = 0;
    while ((at = session.pending.find("\x1bP", at)) != std::string::npos) {
        const DecodedKey report =
            DecodeKey(std::string_view(session.pending).substr(at), false, session.keys);
        if (report.cursorStyle >= 0) {
            session.userCursorStyle = report.cursorStyle;
            session.pending.erase(at, report.length);
            return;
        }
        ++at;
    }
}

void AwaitCursorAnswer() {
    using Clock = std::chrono::steady_clock;
    const auto until = Clock::now() + std::chrono::milliseconds(CursorAnswerWait);
    TakeCursorAnswer();
    while (terminal.styleQueried && session.userCursorStyle < 0 && !session.lineLost) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0 || ReadInput(session, static_cast<int>(left.count())) == Input::Timeout) {
            terminal.styleUnanswered = true;
            terminal.styleQueried = false;
            return;
        }
        TakeCursorAnswer();
    }
}

// Where the terminal takes DECSCUSR, the shape the user has before the program changes it.
void QueryCursorStyle(std::string& out) {
    if (!session.cursor.styles || terminal.styleUnanswered) return;
    out += CursorStyleQuery;
    terminal.styleQueried = true;
    session.userCursorStyle = -1;
}

// The program's modes and the alternate screen, and what curses also made sure of: the line-drawing set
// enabled where the terminal must be told, no insert mode, wrapping at the margin. Nothing of what the
// terminal shows is known: the next show draws it all, and a window still too small is asked again.
void TakeTerminal() {
    const termios modes = ProgramModes(session.givenModes);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &modes);
    std::string out;
    QueryCursorStyle(out);
    HoldRestoreBytes();
    out += TerminfoString("smcup") + TerminfoString("enacs") + TerminfoString("rmir") +
           TerminfoString("smkx") + session.capabilities.autoMarginsOn + terminal.inputModesOn;
    Send(session, out);
    terminal.active = true;
    ForgetTerminal(session.writer);
    session.cursorVisibility = -1;
    session.cursorStyle = -1;
}

// As at the end of the run: the modes and the screen as they were, the cursor in the user's own shape.
void GiveTerminalBack() {
    AwaitCursorAnswer();
    GiveBack(session, GiveBackBytes());
    terminal.active = false;
}

// Job control: the terminal goes back to the shell, and once the shell continues the program it is
// taken again, at whatever size it has now, and shown afresh by the next show.
void StopForTheShell() {
    GiveTerminalBack();
    StopAsAsked();
    TakeTerminal();
}

void Shutdown(std::string_view lastWords) {
    session.closing = true;
    if (terminal.active) {
        // Without an alternate screen the final screen itself stays behind and carries the last words,
        // unless the terminal is too small for it.
        const bool screenStays = !terminal.alternateScreen && !session.lineLost && DrawScreen(console);
        GiveTerminalBack();
        if (terminal.frameDump != nullptr) std::fclose(terminal.frameDump);
        terminal.frameDump = nullptr;
        if (screenStays) return;
    }
    if (lastWords.empty()) return;
    std::fwrite(lastWords.data(), 1, lastWords.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

[[noreturn]] void EndBySignal(int signal) {
    Shutdown({});
    std::exit(128 + signal);
}

// An ending signal ends the run, and so does a terminal that has gone away, as SIGHUP would.
void EndIfOver() {
    if (ArrivedEndSignal() != 0) EndBySignal(ArrivedEndSignal());
    if (session.lineLost) EndBySignal(SIGHUP);
}

// Takes over what the signal handlers left; true when the screen must be shown again.
bool TakeSignals() {
    const ArrivedSignals arrived = TakeArrivedSignals();
    EndIfOver();
    if (arrived.stopAsked) StopForTheShell();
    if (!arrived.resized && !arrived.stopAsked && !arrived.continued) return false;
    ApplyResize();
    return true;
}

void TerminalShow(const Console& shownConsole) {
    TakeSignals();
    BeginDrawing();
    DrawScreen(shownConsole);
    terminal.lastShown = shownConsole;
    terminal.shownOnce = true;
    EndDrawing();
}

// During a long load: an ending signal ends the run, a stop stops it, and after a stop or a resize the
// last screen shown is drawn again, since the next show may be far off.
void TerminalPollSignals() {
    ReadArrivedInput(session);
    if (TakeSignals() && terminal.shownOnce) DrawScreen(terminal.lastShown);
}

// While the size notice hides the screen a key would act unseen; only the break key counts.
bool KeyCounts() {
    return !terminal.noticeShown;
}

KeyEvent TerminalWaitKey() {
    const KeyEvent key = WaitForKey(session);
    if (session.userCursorStyle != terminal.heldCursorStyle) HoldRestoreBytes();
    return key;
}

void TerminalFlushKeys() {
    session.pending.clear();
    tcflush(STDIN_FILENO, TCIFLUSH);
}

// A terminal has no tone of a given pitch; its bell (or, without one, a flash) stands in for every tone
// and the bell character.
void TerminalBeep() {
    const char* bell = tigetstr("bel");
    if (bell == nullptr || bell == reinterpret_cast<char*>(-1)) bell = tigetstr("flash");
    if (bell == nullptr || bell == reinterpret_cast<char*>(-1)) return;
    putp(bell);  // through standard output, with the flash's delay
    std::fflush(stdout);
}
void TerminalStopTone() {}
void TerminalSleep(uint16_t milliseconds) {
    Sleep(session, milliseconds);
}
bool TerminalIsMonochrome() {
    return terminal.colours == ColourMode::None;
}

// Looks the terminal type up without touching the terminal; it stays set up for terminfo.
bool SetUpTerminalType(const char* type, std::string& error) {
    int status = 0;
    const std::string name = std::string("\"") + type + "\"";
    if (setupterm(type, STDOUT_FILENO, &status) != 0) {
        error = status < 0 ? "the terminal database cannot be found"
                           : "unknown terminal type " + name + " (TERM)";
        return false;
    }
    if (!TerminfoString("cup").empty()) return true;
    del_curterm(cur_term);
    error = "the terminal type " + name + " cannot position the cursor";
    return false;
}

void OpenFrameDump() {
    const char* path = std::getenv("QUORVIX_DUMP_FRAMES");
    if (path != nullptr && *path != '\0') terminal.frameDump = std::fopen(path, "ab");
}

// Mouse reports of the buttons (in the SGR form where the terminal has it) and bracketed paste: as
// terminfo's XM, BE and BD give them, or in xterm's form on a terminal that reports the mouse as xterm
// does (kmous) but whose entry lacks them.
void SetUpInputModes() {
    const std::string mouseForm = TerminfoString("XM");
    const bool xtermMouse = !TerminfoString("kmous").empty();
    std::string pasteOn = TerminfoString("BE");
    std::string pasteOff = TerminfoString("BD");
    if (xtermMouse && pasteOn.empty()) pasteOn = "\x1b[?2004h";
    if (xtermMouse && pasteOff.empty()) pasteOff = "\x1b[?2004l";
    std::string mouseOn, mouseOff;
    if (!mouseForm.empty()) {
        mouseOn = Expand(mouseForm, 1);
        mouseOff = Expand(mouseForm, 0);
    } else if (xtermMouse) {
        mouseOn = "\x1b[?1000h\x1b[?1006h";
        mouseOff = "\x1b[?1006l\x1b[?1000l";
    }
    terminal.inputModesOn = mouseOn + pasteOn;
    terminal.inputModesOff = mouseOff + pasteOff;
}

// The terminal's encoding: UTF-8 or the locale's bytes for the keys, terminfo's capabilities and
// cursor forms, the glyphs and the looks its colours allow.
void SetUpEncoding(const char* type) {
    session.keys = terminal.utf8 ? KeyEncoding::Utf8 : KeyEncoding::LocaleBytes;
    session.capabilities = CapabilitiesFromTerminfo();
    terminal.colours = ChooseColours();
    BuildTables();
    session.cursor.hide = TerminfoString("civis");
    session.cursor.show = TerminfoString("cnorm");
    session.cursor.veryVisible = TerminfoString("cvvis");
    session.cursor.setStyle = TerminfoString("Ss");
    session.cursor.styles =
        TakesCursorStyle(type, !session.cursor.setStyle.empty()) || std::getenv("MLTERM") != nullptr;
    terminal.alternateScreen = !TerminfoString("smcup").empty();
    // Only terminals that say who they are and were seen to take the request are asked: pterm, which
    // passes for xterm, can abort on it when its window is resized before it has answered, and konsole
    // (also when it inherited xterm's variable) resizes its grid but not its window, cutting the screen off.
    const bool takesSizeRequest = std::getenv("XTERM_VERSION") != nullptr || std::getenv("MLTERM") != nullptr;
    terminal.windowOperations = session.capabilities.cursorAddress.starts_with("\x1b[") && takesSizeRequest &&
                                std::getenv("KONSOLE_VERSION") == nullptr;
    session.escapeWait = EscapeDelayMilliseconds(std::getenv("ESCDELAY"));
    SetUpInputModes();
    terminal.startWindow = ReadWindowSize();
    ApplyWindowSize(terminal.startWindow);
    session.centred = true;
    session.endIfOver = EndIfOver;
    session.takeSignals = TakeSignals;
    session.keyCounts = KeyCounts;
    session.controlKeysInBand = true;
    session.suspendKey = SuspendKey(session.givenModes);
}

}  // namespace

bool StartTerminalFrontEnd(FrontEnd& frontEnd, std::string& error) {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        error = "standard input and output must be a terminal";
        return false;
    }
    const char* type = std::getenv("TERM");
    if (type == nullptr || *type == '\0') {
        error = "TERM is not set; it must name the type of the terminal";
        return false;
    }
    if (!SetUpTerminalType(type, error)) return false;
    if (!KeepModes(session)) {
        error = std::string("cannot set up the terminal: ") + std::strerror(errno);
        return false;
    }
    std::setlocale(LC_CTYPE, "");
    terminal.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    SetUpEncoding(type);
    if (!InstallSignals({STDIN_FILENO, STDOUT_FILENO, &session.givenModes, true})) {
        error = std::string("cannot set up the terminal: ") + std::strerror(errno);
        return false;
    }
    TakeMemoryReserve();
    TakeTerminal();
    OpenFrameDump();

    frontEnd.show = TerminalShow;
    frontEnd.waitKey = TerminalWaitKey;
    frontEnd.flushKeys = TerminalFlushKeys;
    frontEnd.startTone = [](uint16_t) { TerminalBeep(); };
    frontEnd.stopTone = TerminalStopTone;
    frontEnd.bell = TerminalBeep;
    frontEnd.sleep = TerminalSleep;
    frontEnd.isMonochrome = TerminalIsMonochrome;
    frontEnd.pollSignals = TerminalPollSignals;
    frontEnd.shutdown = Shutdown;
    return true;
}

}  // namespace quorvix
