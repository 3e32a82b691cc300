#include "console/terminal_frontend.h"

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "console/console.h"
#include "console/cp437.h"
#include "console/key_decoder.h"

// Last, because it defines a macro for every capability name, "bell" among them.
#include <term.h>
#undef bell

namespace quorvix {

namespace {

// How long the rest of an escape sequence may take before a lone Esc counts as the Esc key.
constexpr int EscapeWaitMilliseconds = 50;

enum class ColourMode { None, Eight, Sixteen, Full };

struct Terminal {
    bool active = false;  // curses owns the terminal
    bool utf8 = false;
    bool alternateScreen = false;
    ColourMode colours = ColourMode::None;
    std::array<wchar_t, 256> wideGlyphs{};
    std::array<chtype, 256> narrowGlyphs{};
    ScreenBuffer shown{};  // what stdscr holds, so that only changed cells are touched
    bool repaintAll = true;
    int cursorVisibility = -1;
    int cursorStyle = -1;                  // the last DECSCUSR style sent, -1 when unknown
    const char* setCursorStyle = nullptr;  // the terminal's Ss, when it has one
    std::string pending;                   // bytes read from the terminal and not yet decoded
    termios shellModes{};
    FILE* frameDump = nullptr;
};

Terminal terminal;

// Left by the signal handlers for the main flow; a byte in wakePipe ends the key wait at once.
volatile std::sig_atomic_t resizePending = 0;
volatile std::sig_atomic_t endSignal = 0;
int wakePipe[2] = {-1, -1};

// What the fatal signal handler writes to give the terminal back; it may only make async-signal-safe
// calls, so the bytes are ready beforehand.
char restoreBytes[256];
std::size_t restoreLength = 0;

constexpr int FatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ};
struct sigaction previousFatalActions[std::size(FatalSignals)];

// Plain ASCII for glyphs that the terminal cannot show: 00-1F, then 80-FF.
constexpr char LowStandIns[] = " oOv****#o#mfdd*><|!PS_|^v><L-^v";
constexpr char HighStandIns[] =
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"
    "aiounNao?--%%!<>###|++++++|+++++"
    "++++-++++++++=+++++++++++++#_||~"
    "aBGpSsutFTOd8fen=+><()/~o..Vn2# ";
static_assert(sizeof(LowStandIns) == 33 && sizeof(HighStandIns) == 129);

char AsciiStandIn(uint8_t code) {
    if (code < 0x20) return LowStandIns[code];
    if (code == 0x7F) return '^';
    if (code > 0x7F) return HighStandIns[code - 0x80];
    return static_cast<char>(code);
}

// The terminal's line-drawing set for the box characters; double lines become single ones.
chtype LineDrawing(uint8_t code) {
    switch (code) {
        case 0xB0:
            return ACS_BOARD;
        case 0xB1:
        case 0xB2:
            return ACS_CKBOARD;
        case 0xDB:
            return ACS_BLOCK;
        case 0xB3:
        case 0xBA:
            return ACS_VLINE;
        case 0xC4:
        case 0xCD:
            return ACS_HLINE;
        case 0xB4:
        case 0xB5:
        case 0xB6:
        case 0xB9:
            return ACS_RTEE;
        case 0xC3:
        case 0xC6:
        case 0xC7:
        case 0xCC:
            return ACS_LTEE;
        case 0xC1:
        case 0xCA:
        case 0xCF:
        case 0xD0:
            return ACS_BTEE;
        case 0xC2:
        case 0xCB:
        case 0xD1:
        case 0xD2:
            return ACS_TTEE;
        case 0xC5:
        case 0xCE:
        case 0xD7:
        case 0xD8:
            return ACS_PLUS;
        case 0xB7:
        case 0xB8:
        case 0xBB:
        case 0xBF:
            return ACS_URCORNER;
        case 0xBC:
        case 0xBD:
        case 0xBE:
        case 0xD9:
            return ACS_LRCORNER;
        case 0xC0:
        case 0xC8:
        case 0xD3:
        case 0xD4:
            return ACS_LLCORNER;
        case 0xC9:
        case 0xD5:
        case 0xD6:
        case 0xDA:
            return ACS_ULCORNER;
        default:
            return 0;
    }
}

void BuildGlyphTables() {
    for (int code = 0; code < 256; ++code) {
        const auto byte = static_cast<uint8_t>(code);
        const auto glyph = static_cast<wchar_t>(Cp437Glyphs[byte]);
        const bool blank = byte == 0x00 || byte == 0x20 || byte == 0xFF;
        const wchar_t standIn = static_cast<unsigned char>(AsciiStandIn(byte));
        terminal.wideGlyphs[byte] = blank ? L' ' : (wcwidth(glyph) == 1 ? glyph : standIn);
        const chtype line = LineDrawing(byte);
        terminal.narrowGlyphs[byte] = line != 0 ? line : static_cast<chtype>(standIn);
    }
}

struct Rgb {
    int r, g, b;
};

// The colours of the VGA text palette, brown included.
constexpr Rgb VgaColours[16] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

Rgb XtermColour(int index) {
    static constexpr int Levels[] = {0, 95, 135, 175, 215, 255};
    if (index >= 232) {
        const int grey = 8 + 10 * (index - 232);
        return {grey, grey, grey};
    }
    const int cube = index - 16;
    return {Levels[cube / 36], Levels[cube / 6 % 6], Levels[cube % 6]};
}

// The nearest of the fixed xterm colours 16-255; 0-15 are left out because themes change them.
short NearestXtermColour(Rgb wanted) {
    int best = 16;
    int bestDistance = 1 << 30;
    for (int index = 16; index < 256; ++index) {
        const Rgb c = XtermColour(index);
        const int distance = (c.r - wanted.r) * (c.r - wanted.r) + (c.g - wanted.g) * (c.g - wanted.g) +
                             (c.b - wanted.b) * (c.b - wanted.b);
        if (distance < bestDistance) {
            best = index;
            bestDistance = distance;
        }
    }
    return static_cast<short>(best);
}

int PackedRgb(Rgb colour) {
    return colour.r << 16 | colour.g << 8 | colour.b;
}

// The PC numbers its colours blue-green-red from bit 0, ANSI red-green-blue.
short AnsiColour(int pc) {
    return static_cast<short>(((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2) | (pc & 8));
}

short FullPair(int foreground, int background) {
    return static_cast<short>(1 + background * 16 + foreground);
}

// A direct-colour terminal takes the VGA values themselves; a 256-colour one the nearest palette entry.
int TerminalColour(int pc, ColourMode mode) {
    if (mode == ColourMode::Sixteen) return AnsiColour(pc);
    const bool direct = tigetflag("RGB") > 0 || COLORS > 256;
    return direct ? PackedRgb(VgaColours[pc]) : NearestXtermColour(VgaColours[pc]);
}

ColourMode SetUpColours() {
    const char* noColour = std::getenv("NO_COLOR");
    if ((noColour != nullptr && *noColour != '\0') || !has_colors() || start_color() == ERR) {
        return ColourMode::None;
    }
    if (COLORS >= 16 && COLOR_PAIRS > 128) {
        const ColourMode mode = COLORS >= 256 ? ColourMode::Full : ColourMode::Sixteen;
        for (int background = 0; background < 8; ++background) {
            for (int foreground = 0; foreground < 16; ++foreground) {
                init_extended_pair(FullPair(foreground, background), TerminalColour(foreground, mode),
                                   TerminalColour(background, mode));
            }
        }
        wbkgdset(stdscr, COLOR_PAIR(FullPair(7, 0)));
        return mode;
    }
    if (COLORS >= 8 && COLOR_PAIRS >= 64) {
        // Pair 0 stands for the terminal's own colours and cannot be set: black on black goes without.
        for (int pair = 1; pair < 64; ++pair)
            init_pair(static_cast<short>(pair), AnsiColour(pair % 8), AnsiColour(pair / 8));
        wbkgdset(stdscr, COLOR_PAIR(7));
        return ColourMode::Eight;
    }
    return ColourMode::None;
}

// How a cell is drawn: curses attributes, a colour pair, and whether its glyph is hidden.
struct Look {
    attr_t attributes;
    short pair;
    bool blank;
};

// As the monochrome adapter shows its attributes: 70 reverse, x1 underlined, bright bold, black blank.
Look MonochromeLook(uint8_t attribute) {
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x07;
    attr_t attributes = (attribute & 0x80) ? A_BLINK : A_NORMAL;
    if (foreground & 8) attributes |= A_BOLD;
    if ((foreground & 7) == 0 && background == 7) return {attributes | A_REVERSE, 0, false};
    if ((foreground & 7) == 0) return {A_NORMAL, 0, true};
    if ((foreground & 7) == 1) attributes |= A_UNDERLINE;
    return {attributes, 0, false};
}

Look ColourLook(uint8_t attribute) {
    const int foreground = attribute & 0x0F;
    const int background = (attribute >> 4) & 0x07;
    attr_t attributes = (attribute & 0x80) ? A_BLINK : A_NORMAL;
    if (terminal.colours != ColourMode::Eight) return {attributes, FullPair(foreground, background), false};
    if (foreground & 8) attributes |= A_BOLD;
    const auto pair = static_cast<short>(background * 8 + (foreground & 7));
    if (pair != 0) return {attributes, pair, false};
    if (foreground & 8) return {(attributes & ~A_BOLD) | A_DIM, 7, false};  // dark grey on black
    return {A_NORMAL, 7, true};                                             // black on black
}

void DrawCell(int row, int column, uint8_t character, uint8_t attribute) {
    const Look look =
        terminal.colours == ColourMode::None ? MonochromeLook(attribute) : ColourLook(attribute);
    const uint8_t glyph = look.blank ? ' ' : character;
    if (terminal.utf8) {
        const wchar_t text[2] = {terminal.wideGlyphs[glyph], L'\0'};
        cchar_t cell;
        setcchar(&cell, text, look.attributes, look.pair, nullptr);
        mvwadd_wch(stdscr, row, column, &cell);
    } else {
        mvwaddch(stdscr, row, column, terminal.narrowGlyphs[glyph] | look.attributes | COLOR_PAIR(look.pair));
    }
}

bool TooSmall() {
    return COLS < ScreenColumns || LINES < ScreenRows;
}

void SetCursorVisibility(int visibility) {
    if (visibility == terminal.cursorVisibility) return;
    if (curs_set(visibility) == ERR && visibility == 2) curs_set(1);
    terminal.cursorVisibility = visibility;
    terminal.cursorStyle = -1;  // showing the cursor may reset its style on some terminals
}

// putp writes through stdout, not through curses' own output, so it goes out at once.
void SendCapability(const char* value) {
    putp(value);
    std::fflush(stdout);
}

// The PC's cursor blinks: DECSCUSR 1 is a blinking block, 3 a blinking underline.
void SetCursorStyle(bool block) {
    const int style = block ? 1 : 3;
    if (terminal.setCursorStyle == nullptr || style == terminal.cursorStyle) return;
    SendCapability(tiparm(terminal.setCursorStyle, style));
    terminal.cursorStyle = style;
}

// Where the terminal cannot set the style, its "very visible" cursor stands in for the block.
void ShowCursorShape(CursorShape shape) {
    if (shape.hidden()) {
        SetCursorVisibility(0);
        return;
    }
    const bool block = shape.end - shape.start >= 4;
    SetCursorVisibility(block && terminal.setCursorStyle == nullptr ? 2 : 1);
    SetCursorStyle(block);
}

void ShowSizeNotice() {
    char notice[96];
    std::snprintf(notice, sizeof notice, "Quorvix needs a terminal of at least %d x %d (now %d x %d)",
                  ScreenColumns, ScreenRows, COLS, LINES);
    const int length = static_cast<int>(std::strlen(notice));
    werase(stdscr);
    mvwaddstr(stdscr, LINES / 2, length < COLS ? (COLS - length) / 2 : 0, notice);
    SetCursorVisibility(0);
    wrefresh(stdscr);
    terminal.repaintAll = true;
}

void DumpFrame(const Console& shownConsole) {
    if (terminal.frameDump == nullptr) return;
    const uint8_t cursor[4] = {shownConsole.cursorX, shownConsole.cursorY, shownConsole.cursorShape.start,
                               shownConsole.cursorShape.end};
    std::fwrite(shownConsole.screen.data(), 1, shownConsole.screen.size(), terminal.frameDump);
    std::fwrite(cursor, 1, sizeof cursor, terminal.frameDump);
    std::fflush(terminal.frameDump);
}

void ApplyResize() {
    resizePending = 0;
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        resizeterm(size.ws_row, size.ws_col);
    }
    clearok(curscr, TRUE);
    terminal.repaintAll = true;
}

void RestoreTerminalNow() {
    const ssize_t written = write(STDOUT_FILENO, restoreBytes, restoreLength);
    static_cast<void>(written);
    tcsetattr(STDIN_FILENO, TCSANOW, &terminal.shellModes);
}

bool DrawScreen(const Console& shownConsole);

bool HasCapability(const char* name) {
    const char* value = tigetstr(name);
    return value != nullptr && value != reinterpret_cast<char*>(-1) && *value != '\0';
}

void Shutdown(std::string_view lastWords) {
    if (terminal.active) {
        // Without an alternate screen the final screen itself stays behind and carries the last words,
        // unless the terminal is too small for it.
        const bool screenStays = !terminal.alternateScreen && DrawScreen(console);
        if (terminal.setCursorStyle != nullptr && HasCapability("Se")) SendCapability(tigetstr("Se"));
        endwin();
        terminal.active = false;
        restoreLength = 0;
        if (terminal.frameDump != nullptr) std::fclose(terminal.frameDump);
        terminal.frameDump = nullptr;
        if (screenStays) return;
    }
    if (lastWords.empty()) return;
    std::fwrite(lastWords.data(), 1, lastWords.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

[[noreturn]] void EndBySignal() {
    const int signal = endSignal;
    Shutdown({});
    std::exit(128 + signal);
}

// Takes over what the signal handlers left; true when the screen must be shown again.
bool TakeSignals() {
    char drained[64];
    while (read(wakePipe[0], drained, sizeof drained) > 0) {
    }
    if (endSignal != 0) EndBySignal();
    if (resizePending == 0) return false;
    ApplyResize();
    return true;
}

// False when the terminal is too small and shows the size notice instead.
bool DrawScreen(const Console& shownConsole) {
    if (TooSmall()) {
        ShowSizeNotice();
        return false;
    }
    // A notice or a larger terminal may have left text outside the 80 x 25 cells.
    if (terminal.repaintAll) werase(stdscr);
    for (int row = 0; row < ScreenRows; ++row) {
        for (int column = 0; column < ScreenColumns; ++column) {
            const int offset = CellOffset(column + 1, row + 1);
            const uint8_t character = shownConsole.screen[offset];
            const uint8_t attribute = shownConsole.screen[offset + 1];
            if (!terminal.repaintAll && terminal.shown[offset] == character &&
                terminal.shown[offset + 1] == attribute) {
                continue;
            }
            DrawCell(row, column, character, attribute);
        }
    }
    terminal.shown = shownConsole.screen;
    terminal.repaintAll = false;
    ShowCursorShape(shownConsole.cursorShape);
    leaveok(stdscr, shownConsole.cursorShape.hidden() ? TRUE : FALSE);
    wmove(stdscr, shownConsole.cursorY - 1, shownConsole.cursorX - 1);
    wrefresh(stdscr);
    DumpFrame(shownConsole);
    return true;
}

void TerminalShow(const Console& shownConsole) {
    TakeSignals();
    DrawScreen(shownConsole);
}

enum class Input { Bytes, Timeout, Interrupted };

Input ReadInput(int timeoutMilliseconds) {
    pollfd sources[2] = {{STDIN_FILENO, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
    const int ready = poll(sources, 2, timeoutMilliseconds);
    if (ready == 0) return Input::Timeout;
    if (ready < 0) {
        if (errno != EINTR) endSignal = SIGHUP;  // the terminal cannot be read any more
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
    endSignal = SIGHUP;  // the terminal has gone away
    return Input::Interrupted;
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
            const Input more = ReadInput(EscapeWaitMilliseconds);
            if (more != Input::Timeout) continue;
            decoded = DecodeKey(terminal.pending, false, encoding);
        }
        terminal.pending.erase(0, decoded.length);
        if (decoded.key != KeyNone) return decoded.key;
    }
}

void TerminalFlushKeys() {
    terminal.pending.clear();
    tcflush(STDIN_FILENO, TCIFLUSH);
}

// A terminal has no tone of a given pitch; its bell stands in for every tone and the bell character.
void TerminalBeep() {
    beep();
}
void TerminalStopTone() {}
// The console has just shown the screen.
void TerminalSleep(uint16_t milliseconds) {
    napms(milliseconds);
}
bool TerminalIsMonochrome() {
    return terminal.colours == ColourMode::None;
}

void WakeMainFlow() {
    const int savedErrno = errno;
    const char byte = 0;
    const ssize_t written = write(wakePipe[1], &byte, 1);
    static_cast<void>(written);
    errno = savedErrno;
}

void OnBreak(int) {
    BreakFlag = 1;
    WakeMainFlow();
}

void OnResize(int) {
    resizePending = 1;
    WakeMainFlow();
}

// The main flow ends the run at its next key wait; a second request means it is stuck, so end now.
void OnEndRequest(int signal) {
    if (endSignal != 0) {
        RestoreTerminalNow();
        _exit(128 + signal);
    }
    endSignal = signal;
    WakeMainFlow();
}

void OnFatal(int signal) {
    RestoreTerminalNow();
    for (std::size_t i = 0; i < std::size(FatalSignals); ++i) {
        if (FatalSignals[i] == signal) sigaction(signal, &previousFatalActions[i], nullptr);
    }
    raise(signal);
}

// No SA_RESTART: the key wait must notice.
void Handle(int signal, void (*handler)(int), int flags = 0, struct sigaction* previous = nullptr) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signal, &action, previous);
}

// A stack overflow leaves no stack for the handler that gives the terminal back; it gets its own.
int FatalHandlerFlags() {
    static std::array<char, 64 * 1024> handlerStack;
    stack_t stack{};
    stack.ss_sp = handlerStack.data();
    stack.ss_size = handlerStack.size();
    return sigaltstack(&stack, nullptr) == 0 ? SA_ONSTACK : 0;
}

void InstallSignalHandlers() {
    Handle(SIGINT, OnBreak);
    Handle(SIGWINCH, OnResize);
    Handle(SIGTERM, OnEndRequest);
    Handle(SIGHUP, OnEndRequest);
    Handle(SIGQUIT, OnEndRequest);
    const int fatalFlags = FatalHandlerFlags();
    for (std::size_t i = 0; i < std::size(FatalSignals); ++i)
        Handle(FatalSignals[i], OnFatal, fatalFlags, &previousFatalActions[i]);
}

// The capability without its padding delays ("$<2>"), which only tputs knows how to send.
void AppendRestoreBytes(const char* capability) {
    if (!HasCapability(capability)) return;
    const std::string_view value = tigetstr(capability);
    std::string bytes;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::size_t end = value.find('>', i);
        if (value.compare(i, 2, "$<") == 0 && end != std::string_view::npos) {
            i = end;
        } else {
            bytes += value[i];
        }
    }
    if (restoreLength + bytes.size() > sizeof restoreBytes) return;
    std::memcpy(restoreBytes + restoreLength, bytes.data(), bytes.size());
    restoreLength += bytes.size();
}

// Looks the terminal type up without touching the terminal.
bool TerminalTypeUsable(const char* type, std::string& error) {
    int status = 0;
    const std::string name = std::string("\"") + type + "\"";
    if (setupterm(type, STDOUT_FILENO, &status) != OK) {
        error = status < 0 ? "the terminal database cannot be found"
                           : "unknown terminal type " + name + " (TERM)";
        return false;
    }
    const bool placesCursor = HasCapability("cup");
    del_curterm(cur_term);
    if (!placesCursor) error = "the terminal type " + name + " cannot position the cursor";
    return placesCursor;
}

// Ctrl-C is the interrupt key whatever the user's settings say; ^S, ^Q, ^V and ^O arrive as keys.
void SetUpModes() {
    cbreak();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    typeahead(-1);
    idlok(stdscr, TRUE);
    termios modes{};
    if (tcgetattr(STDIN_FILENO, &modes) == 0) {
        modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF);
        modes.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);
        modes.c_lflag |= ISIG;
        modes.c_cc[VINTR] = 0x03;
        tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    }
    def_prog_mode();
}

bool OpenWakePipe() {
    if (pipe(wakePipe) != 0) return false;
    for (int end : wakePipe) {
        fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
        fcntl(end, F_SETFD, FD_CLOEXEC);
    }
    return true;
}

void OpenFrameDump() {
    const char* path = std::getenv("QUORVIX_DUMP_FRAMES");
    if (path != nullptr && *path != '\0') terminal.frameDump = std::fopen(path, "ab");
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
    if (!TerminalTypeUsable(type, error)) return false;
    if (tcgetattr(STDIN_FILENO, &terminal.shellModes) != 0 || !OpenWakePipe()) {
        error = std::string("cannot set up the terminal: ") + std::strerror(errno);
        return false;
    }
    std::setlocale(LC_CTYPE, "");
    terminal.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    SCREEN* screen = newterm(type, stdout, stdin);
    if (screen == nullptr) {
        close(wakePipe[0]);
        close(wakePipe[1]);
        error = std::string("cannot set up the terminal type \"") + type + "\"";
        return false;
    }
    set_term(screen);
    terminal.active = true;
    terminal.alternateScreen = HasCapability("smcup");
    SetUpModes();
    terminal.colours = SetUpColours();
    BuildGlyphTables();
    AppendRestoreBytes("sgr0");
    AppendRestoreBytes("cnorm");
    AppendRestoreBytes("rmcup");
    if (HasCapability("Ss")) {
        terminal.setCursorStyle = tigetstr("Ss");
        AppendRestoreBytes("Se");
    }
    InstallSignalHandlers();
    OpenFrameDump();

    frontEnd.show = TerminalShow;
    frontEnd.waitKey = TerminalWaitKey;
    frontEnd.flushKeys = TerminalFlushKeys;
    frontEnd.startTone = [](uint16_t) { TerminalBeep(); };
    frontEnd.stopTone = TerminalStopTone;
    frontEnd.bell = TerminalBeep;
    frontEnd.sleep = TerminalSleep;
    frontEnd.isMonochrome = TerminalIsMonochrome;
    frontEnd.shutdown = Shutdown;
    return true;
}

}  // namespace quorvix
