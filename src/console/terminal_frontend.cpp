#include "console/terminal_frontend.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "console/console.h"
#include "console/key_decoder.h"
#include "console/output_writer.h"
#include "console/terminal_look.h"
#include "console/terminal_signals.h"

// Last, because it defines a macro for every capability name.
#include <curses.h>
#include <term.h>
#undef bell

namespace quorvix {

namespace {

struct WindowSize {
    int width = 0;
    int height = 0;
};

struct Terminal {
    bool active = false;  // the terminal is in the program's modes
    bool utf8 = false;
    bool alternateScreen = false;
    bool windowOperations = false;  // an ANSI terminal, which may take xterm's window operations
    std::string inputModesOn;       // mouse reports and bracketed paste, where the terminal has them
    std::string inputModesOff;
    ColourMode colours = ColourMode::None;
    Capabilities capabilities;
    WriterState writer;
    std::array<TerminalCell, 256> glyphs{};  // each character's glyph, with the terminal's own colours
    std::array<Pen, 256> pens{};             // each attribute's look
    std::array<bool, 256> hidesGlyph{};      // attributes whose cells show blank
    WindowSize window;
    WindowSize startWindow;
    bool askedToGrow = false;      // in this spell of a small window
    bool resizeRequested = false;  // at some time: the window's first size is given back at the end
    int cursorVisibility = -1;
    int cursorStyle = -1;        // the last DECSCUSR style sent, -1 when unknown
    std::string setCursorStyle;  // the terminal's Ss, when it has one
    bool cursorStyles = false;   // the terminal takes DECSCUSR
    bool noticeShown = false;    // the size notice hides the screen
    Console lastShown{};         // drawn again after a stop or a resize during a long load
    bool shownOnce = false;
    std::string pending;  // bytes read from the terminal and not yet decoded
    int escapeWait = DefaultEscapeDelay;
    int endSignal = 0;  // the signal the run ends with, SIGHUP when the terminal went away
    termios shellModes{};
    FILE* frameDump = nullptr;
};

Terminal terminal;

// Everything goes out with write(2): nothing waits in a buffer when a signal ends the run.
void Send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;  // the terminal has gone away; the next read notices
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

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
    const char lineByte = line != 0 ? LineDrawingByte(terminal.capabilities, line) : 0;
    if (lineByte != 0) return MakeCell(std::string_view(&lineByte, 1), {}, true);
    const char standIn = AsciiStandIn(code);
    return MakeCell(std::string_view(&standIn, 1), {});
}

TerminalColour ColourOf(int value, ColourMode mode) {
    return {mode == ColourMode::Direct ? ColourKind::Rgb : ColourKind::Indexed, static_cast<uint32_t>(value)};
}

Pen PenOf(const CellLook& look, ColourMode mode) {
    Pen pen;
    if (look.pair != 0) {
        const ColourPair pair = PairColours(look.pair, mode);
        pen.foreground = ColourOf(pair.foreground, mode);
        pen.background = ColourOf(pair.background, mode);
    }
    pen.bold = look.bold;
    pen.dim = look.dim;
    pen.underline = look.underline;
    pen.blink = look.blink;
    pen.reverse = look.reverse;
    return pen;
}

void BuildTables() {
    for (int code = 0; code < 256; ++code) {
        const auto byte = static_cast<uint8_t>(code);
        terminal.glyphs[byte] = GlyphCell(byte);
        const CellLook look = LookOf(byte, terminal.colours);
        terminal.pens[byte] = PenOf(look, terminal.colours);
        terminal.hidesGlyph[byte] = look.blank;
    }
}

bool EnvironmentSays(const char* name, std::initializer_list<std::string_view> values) {
    const char* value = std::getenv(name);
    return value != nullptr && std::find(values.begin(), values.end(), value) != values.end();
}

// COLORTERM tells of direct colour that the terminal's entry does not; it is only believed where the
// colours go out as plain SGR, whose 38;2 form such terminals take.
ColourMode ChooseColours() {
    const char* noColour = std::getenv("NO_COLOR");
    const Capabilities& capabilities = terminal.capabilities;
    if ((noColour != nullptr && *noColour != '\0') || capabilities.colours == 0) return ColourMode::None;
    const ColourMode mode =
        ChooseColourMode(capabilities.colours, tigetnum("pairs"), capabilities.directColour);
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

bool TooSmall() {
    return terminal.window.width < ScreenColumns || terminal.window.height < ScreenRows;
}

// curs_set's numbers: 0 hidden, 1 normal, 2 very visible (normal where the terminal has no such thing).
void SetCursorVisibility(int visibility, std::string& out) {
    if (visibility == terminal.cursorVisibility) return;
    static constexpr const char* Names[] = {"civis", "cnorm", "cvvis"};
    std::string bytes = TerminfoString(Names[visibility]);
    if (bytes.empty() && visibility == 2) bytes = TerminfoString("cnorm");
    out += bytes;
    terminal.cursorVisibility = visibility;
    terminal.cursorStyle = -1;  // showing the cursor may reset its style on some terminals
}

// The terminal's own form of DECSCUSR where terminfo gives it.
std::string CursorStyleForm(int style) {
    if (terminal.setCursorStyle.empty()) return CursorStyleBytes(style);
    return tiparm(terminal.setCursorStyle.c_str(), style);
}

// The PC's cursor blinks: DECSCUSR 1 is a blinking block, 3 a blinking underline.
void SetCursorStyle(bool block, std::string& out) {
    const int style = block ? 1 : 3;
    if (!terminal.cursorStyles || style == terminal.cursorStyle) return;
    out += CursorStyleForm(style);
    terminal.cursorStyle = style;
}

// Where the terminal cannot set the style, its "very visible" cursor stands in for the block.
void ShowCursorShape(CursorShape shape, std::string& out) {
    const bool block = shape.end - shape.start >= 4;
    SetCursorVisibility(block && !terminal.cursorStyles ? 2 : 1, out);
    SetCursorStyle(block, out);
}

// xterm's window operation that asks for a size in characters.
std::string SizeRequest(WindowSize size) {
    return "\x1b[8;" + std::to_string(size.height) + ";" + std::to_string(size.width) + "t";
}

// What a fatal signal, or an ending one while the main flow is stuck, sends to give the terminal back.
std::string RestoreBytes() {
    std::string bytes = terminal.capabilities.reset;
    const std::string& alternateOff = terminal.capabilities.alternateOff;
    if (bytes.find(alternateOff) == std::string::npos) bytes += alternateOff;
    bytes += TerminfoString("cnorm") + TerminfoString("rmcup") + terminal.inputModesOff;
    if (terminal.cursorStyles) bytes += CursorStyleForm(0);
    if (terminal.resizeRequested) bytes += SizeRequest(terminal.startWindow);
    return bytes;
}

// Once in each spell of a small window, the xterm window operation that asks for 80 x 25. Terminals that
// take it grow (and a resize follows); the others ignore it and the notice stays.
void AskToGrow(std::string& out) {
    if (terminal.askedToGrow || !terminal.windowOperations) return;
    out += SizeRequest({ScreenColumns, ScreenRows});
    terminal.askedToGrow = true;
    terminal.resizeRequested = true;
    HoldTerminal(RestoreBytes());
}

// A frame of the whole window through the writer, the cursor's visibility changed where it cannot be seen
// jumping about: hidden before the frame, shown after it.
void ShowFrame(const TerminalScreen& screen, CursorShape shape, std::string& out) {
    if (shape.hidden()) SetCursorVisibility(0, out);
    WriteFrame(terminal.writer, screen, terminal.capabilities, out);
    if (!shape.hidden()) ShowCursorShape(shape, out);
    Send(out);
}

// The notice in the console's grey on black, the cursor hidden.
void ShowSizeNotice() {
    std::string out;
    AskToGrow(out);
    char notice[96];
    std::snprintf(notice, sizeof notice, "Quorvix needs a terminal of at least %d x %d (now %d x %d)",
                  ScreenColumns, ScreenRows, terminal.window.width, terminal.window.height);
    const int width = terminal.window.width;
    const int length = static_cast<int>(std::strlen(notice));
    const Pen& pen = terminal.pens[0x07];
    TerminalScreen screen = BlankScreen(width, terminal.window.height, MakeCell(" ", pen));
    std::size_t position = static_cast<std::size_t>(terminal.window.height / 2 * width) +
                           static_cast<std::size_t>(length < width ? (width - length) / 2 : 0);
    for (int i = 0; i < length && position < screen.cells.size(); ++i, ++position) {
        screen.cells[position] = MakeCell(std::string_view(&notice[i], 1), pen);
    }
    screen.cursorRow = -1;
    ShowFrame(screen, CursorHidden, out);
    terminal.noticeShown = true;
}

// The window cell of the screen's top left corner less one in each direction: 0 and 0 unless the window
// is larger than the screen.
WindowSize ScreenOrigin() {
    return {(terminal.window.width - ScreenColumns) / 2, (terminal.window.height - ScreenRows) / 2};
}

// Where the cursor is left: where the console has it, or while it is hidden on the cell that a screen
// reader should speak; nowhere in particular without one.
void PlaceCursor(const Console& shownConsole, WindowSize origin, TerminalScreen& screen) {
    int column = shownConsole.cursorX;
    int row = shownConsole.cursorY;
    if (shownConsole.cursorShape.hidden()) {
        column = shownConsole.readerColumn;
        row = shownConsole.readerRow;
    }
    const bool placed = column != 0 && row != 0;
    screen.cursorColumn = placed ? origin.width + column - 1 : -1;
    screen.cursorRow = placed ? origin.height + row - 1 : -1;
}

// The 80 x 25 screen centred in the window, the margin blank in the screen's black.
TerminalScreen CentredScreen(const Console& shownConsole) {
    TerminalCell margin = terminal.glyphs[' '];
    margin.pen = terminal.pens[0x00];
    TerminalScreen screen = BlankScreen(terminal.window.width, terminal.window.height, margin);
    const WindowSize origin = ScreenOrigin();
    const int left = origin.width;
    const int top = origin.height;
    for (int row = 0; row < ScreenRows; ++row) {
        for (int column = 0; column < ScreenColumns; ++column) {
            const int offset = CellOffset(column + 1, row + 1);
            const uint8_t attribute = shownConsole.screen[offset + 1];
            const uint8_t character = terminal.hidesGlyph[attribute] ? ' ' : shownConsole.screen[offset];
            TerminalCell& cell = screen.at(top + row, left + column);
            cell = terminal.glyphs[character];
            cell.pen = terminal.pens[attribute];
        }
    }
    PlaceCursor(shownConsole, origin, screen);
    return screen;
}

void DumpFrame(const Console& shownConsole) {
    if (terminal.frameDump == nullptr) return;
    const uint8_t cursor[4] = {shownConsole.cursorX, shownConsole.cursorY, shownConsole.cursorShape.start,
                               shownConsole.cursorShape.end};
    std::fwrite(shownConsole.screen.data(), 1, shownConsole.screen.size(), terminal.frameDump);
    std::fwrite(cursor, 1, sizeof cursor, terminal.frameDump);
    std::fflush(terminal.frameDump);
}

// False when the terminal is too small and shows the size notice instead.
bool DrawScreen(const Console& shownConsole) {
    if (TooSmall()) {
        ShowSizeNotice();
        return false;
    }
    terminal.askedToGrow = false;
    terminal.noticeShown = false;
    std::string out;
    ShowFrame(CentredScreen(shownConsole), shownConsole.cursorShape, out);
    DumpFrame(shownConsole);
    return true;
}

// The terminal changes its cells in its own way when its size changes: it is drawn afresh.
void ApplyResize() {
    terminal.window = ReadWindowSize();
    ForgetTerminal(terminal.writer);
}

// As curses left a terminal: the bottom line erased in the terminal's own colours where colours were in
// use, the cursor there and shown in the user's own shape, the normal screen back, the keypad's usual
// keys.
std::string GiveBackBytes() {
    const Capabilities& capabilities = terminal.capabilities;
    std::string bytes;
    if (terminal.cursorStyles) bytes += CursorStyleForm(0);
    bytes += capabilities.reset;
    if (bytes.find(capabilities.alternateOff) == std::string::npos) bytes += capabilities.alternateOff;
    bytes += tiparm(capabilities.cursorAddress.c_str(), terminal.window.height - 1, 0);
    if (terminal.colours != ColourMode::None) bytes += capabilities.clearToEnd;
    bytes += TerminfoString("cnorm") + TerminfoString("rmcup") + capabilities.carriageReturn;
    bytes += TerminfoString("rmkx") + terminal.inputModesOff;
    if (terminal.resizeRequested) bytes += SizeRequest(terminal.startWindow);
    return bytes;
}

// As curses' cbreak, noecho and nonl: keys one at a time, unechoed, CR as it comes; no output
// translation of LF, which the writer sends as a bare line feed. Ctrl-C is the interrupt key whatever
// the user's settings say, and an interrupt keeps the output; ^S, ^Q, ^V and ^O arrive as keys.
termios ProgramModes(termios modes) {
    modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF);
    modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
    modes.c_lflag |= ISIG | NOFLSH;
    modes.c_cc[VINTR] = 0x03;
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    return modes;
}

// The program's modes and the alternate screen, and what curses also made sure of: the line-drawing set
// enabled where the terminal must be told, no insert mode, wrapping at the margin. Nothing of what the
// terminal shows is known: the next show draws it all, and a window still too small is asked again.
void TakeTerminal() {
    const termios modes = ProgramModes(terminal.shellModes);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &modes);
    HoldTerminal(RestoreBytes());
    Send(TerminfoString("smcup") + TerminfoString("enacs") + TerminfoString("rmir") +
         terminal.capabilities.autoMarginsOn + terminal.inputModesOn);
    terminal.active = true;
    ForgetTerminal(terminal.writer);
    terminal.cursorVisibility = -1;
    terminal.cursorStyle = -1;
    terminal.askedToGrow = false;
}

// As at the end of the run: the modes and the screen as they were, the cursor in the user's own shape.
void GiveTerminalBack() {
    HoldTerminal({});
    Send(GiveBackBytes());
    tcsetattr(STDIN_FILENO, TCSADRAIN, &terminal.shellModes);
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
    if (terminal.active) {
        // Without an alternate screen the final screen itself stays behind and carries the last words,
        // unless the terminal is too small for it.
        const bool screenStays = !terminal.alternateScreen && DrawScreen(console);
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

// Takes over what the signal handlers left; true when the screen must be shown again.
bool TakeSignals() {
    const ArrivedSignals arrived = TakeArrivedSignals();
    if (arrived.endSignal != 0) EndBySignal(arrived.endSignal);
    if (terminal.endSignal != 0) EndBySignal(terminal.endSignal);
    if (arrived.stopAsked) StopForTheShell();
    if (!arrived.resized && !arrived.stopAsked && !arrived.continued) return false;
    ApplyResize();
    return true;
}

void TerminalShow(const Console& shownConsole) {
    TakeSignals();
    DrawScreen(shownConsole);
    terminal.lastShown = shownConsole;
    terminal.shownOnce = true;
}

// During a long load: an ending signal ends the run, a stop stops it, and after a stop or a resize the
// last screen shown is drawn again, since the next show may be far off.
void TerminalPollSignals() {
    if (TakeSignals() && terminal.shownOnce) DrawScreen(terminal.lastShown);
}

enum class Input { Bytes, Timeout, Interrupted };

Input ReadInput(int timeoutMilliseconds) {
    pollfd sources[2] = {{STDIN_FILENO, POLLIN, 0}, {SignalWakeDescriptor(), POLLIN, 0}};
    const int ready = poll(sources, 2, timeoutMilliseconds);
    if (ready == 0) return Input::Timeout;
    if (ready < 0) {
        if (errno != EINTR) terminal.endSignal = SIGHUP;  // the terminal cannot be read any more
        return Input::Interrupted;
    }
    if (sources[1].revents != 0) return Input::Interrupted;
    if (sources[0].revents & POLLIN) {
        char bytes[256];
        const ssize_t count = read(STDIN_FILENO, bytes, sizeof bytes);
        if (count > 0) {
            terminal.pending.append(bytes, static_cast<std::size_t>(count));
            return Input::Bytes;
        }
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) return Input::Interrupted;
    }
    terminal.endSignal = SIGHUP;  // the terminal has gone away
    return Input::Interrupted;
}

// A click's or a wheel step's cell in the screen's own coordinates, a paste's text.
void NoteMouseOrPaste(const DecodedKey& decoded) {
    if (decoded.key == Extended(ScanPaste)) {
        NotePaste(decoded.text);
    } else if (decoded.key >= KeyExtended &&
               IsMouseOrPasteScan(static_cast<uint8_t>(decoded.key - KeyExtended))) {
        const WindowSize origin = ScreenOrigin();
        NoteMouse(decoded.column - origin.width, decoded.row - origin.height);
    }
}

KeyEvent TerminalWaitKey() {
    for (;;) {
        if (BreakFlag != 0 || TakeSignals()) return KeyNone;
        if (terminal.pending.empty()) {
            ReadInput(-1);
            continue;
        }
        const KeyEncoding encoding = terminal.utf8 ? KeyEncoding::Utf8 : KeyEncoding::LocaleBytes;
        DecodedKey decoded = DecodeKey(terminal.pending, true, encoding);
        if (decoded.length == 0) {
            const Input more = ReadInput(WaitForMoreMilliseconds(terminal.pending, terminal.escapeWait));
            if (more != Input::Timeout) continue;
            decoded = DecodeKey(terminal.pending, false, encoding);
        }
        terminal.pending.erase(0, decoded.length);
        // While the size notice hides the screen a key would act unseen; only the break key counts.
        if (decoded.key == KeyNone || terminal.noticeShown) continue;
        NoteMouseOrPaste(decoded);
        return decoded.key;
    }
}

void TerminalFlushKeys() {
    terminal.pending.clear();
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
// The console has just shown the screen. Signals that arrive meanwhile are taken at the next key wait.
void TerminalSleep(uint16_t milliseconds) {
    timespec wait{milliseconds / 1000, milliseconds % 1000 * 1000000L};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}
bool TerminalIsMonochrome() {
    return terminal.colours == ColourMode::None;
}

// Looks the terminal type up without touching the terminal; it stays set up for terminfo.
bool SetUpTerminalType(const char* type, std::string& error) {
    int status = 0;
    const std::string name = std::string("\"") + type + "\"";
    if (setupterm(type, STDOUT_FILENO, &status) != OK) {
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
        mouseOn = tiparm(mouseForm.c_str(), 1);
        mouseOff = tiparm(mouseForm.c_str(), 0);
    } else if (xtermMouse) {
        mouseOn = "\x1b[?1000h\x1b[?1006h";
        mouseOff = "\x1b[?1006l\x1b[?1000l";
    }
    terminal.inputModesOn = mouseOn + pasteOn;
    terminal.inputModesOff = mouseOff + pasteOff;
}

void SetUpOutput(const char* type) {
    terminal.capabilities = CapabilitiesFromTerminfo();
    terminal.colours = ChooseColours();
    BuildTables();
    terminal.alternateScreen = !TerminfoString("smcup").empty();
    terminal.windowOperations = terminal.capabilities.cursorAddress.starts_with("\x1b[");
    terminal.setCursorStyle = TerminfoString("Ss");
    terminal.cursorStyles = TakesCursorStyle(type, !terminal.setCursorStyle.empty());
    terminal.escapeWait = EscapeDelayMilliseconds(std::getenv("ESCDELAY"));
    SetUpInputModes();
    terminal.window = terminal.startWindow = ReadWindowSize();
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
    if (tcgetattr(STDIN_FILENO, &terminal.shellModes) != 0) {
        error = std::string("cannot set up the terminal: ") + std::strerror(errno);
        return false;
    }
    std::setlocale(LC_CTYPE, "");
    terminal.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    SetUpOutput(type);
    if (!InstallTerminalSignals(terminal.shellModes)) {
        error = std::string("cannot set up the terminal: ") + std::strerror(errno);
        return false;
    }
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
