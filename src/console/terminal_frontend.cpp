#include "console/terminal_frontend.h"

#include <curses.h>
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

#include "console/console.h"
#include "console/key_decoder.h"
#include "console/terminal_look.h"
#include "console/terminal_signals.h"

// Last, because it defines a macro for every capability name, "bell" among them.
#include <term.h>
#undef bell

namespace quorvix {

namespace {

// How long the rest of an escape sequence may take before a lone Esc counts as the Esc key.
constexpr int EscapeWaitMilliseconds = 50;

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
    int endSignal = 0;                     // the signal the run ends with, SIGHUP when the terminal went away
    termios shellModes{};
    FILE* frameDump = nullptr;
};

Terminal terminal;

void BuildGlyphTables() {
    for (int code = 0; code < 256; ++code) {
        const auto byte = static_cast<uint8_t>(code);
        terminal.wideGlyphs[byte] = WideGlyph(byte);
        const char line = LineDrawing(byte);
        terminal.narrowGlyphs[byte] =
            line != 0 ? NCURSES_ACS(line)
                      : static_cast<chtype>(static_cast<unsigned char>(AsciiStandIn(byte)));
    }
}

ColourMode SetUpColours() {
    const char* noColour = std::getenv("NO_COLOR");
    if ((noColour != nullptr && *noColour != '\0') || !has_colors() || start_color() == ERR) {
        return ColourMode::None;
    }
    const ColourMode mode = ChooseColourMode(COLORS, COLOR_PAIRS, tigetflag("RGB") > 0);
    for (int pair = 1; pair < PairCount(mode); ++pair) {
        const ColourPair colours = PairColours(pair, mode);
        init_extended_pair(pair, colours.foreground, colours.background);
    }
    if (mode != ColourMode::None) wbkgdset(stdscr, COLOR_PAIR(LookOf(0x07, mode).pair));
    return mode;
}

void DrawCell(int row, int column, uint8_t character, uint8_t attribute) {
    const CellLook look = LookOf(attribute, terminal.colours);
    attr_t attributes = A_NORMAL;
    if (look.bold) attributes |= A_BOLD;
    if (look.dim) attributes |= A_DIM;
    if (look.blink) attributes |= A_BLINK;
    if (look.underline) attributes |= A_UNDERLINE;
    if (look.reverse) attributes |= A_REVERSE;
    const uint8_t glyph = look.blank ? ' ' : character;
    const auto pair = static_cast<short>(look.pair);
    if (terminal.utf8) {
        const wchar_t text[2] = {terminal.wideGlyphs[glyph], L'\0'};
        cchar_t cell;
        setcchar(&cell, text, attributes, pair, nullptr);
        mvwadd_wch(stdscr, row, column, &cell);
    } else {
        mvwaddch(stdscr, row, column, terminal.narrowGlyphs[glyph] | attributes | COLOR_PAIR(pair));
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
    winsize size{};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
        resizeterm(size.ws_row, size.ws_col);
    }
    clearok(curscr, TRUE);
    terminal.repaintAll = true;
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
        ForgetTerminalRestore();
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
    if (!arrived.resized) return false;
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

// The capability without its padding delays ("$<2>"), which only tputs knows how to send.
void AppendRestoreBytes(std::string& restoreBytes, const char* capability) {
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
    restoreBytes += bytes;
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
    if (tcgetattr(STDIN_FILENO, &terminal.shellModes) != 0) {
        error = std::string("cannot set up the terminal: ") + std::strerror(errno);
        return false;
    }
    std::setlocale(LC_CTYPE, "");
    terminal.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
    SCREEN* screen = newterm(type, stdout, stdin);
    if (screen == nullptr) {
        error = std::string("cannot set up the terminal type \"") + type + "\"";
        return false;
    }
    set_term(screen);
    terminal.active = true;
    terminal.alternateScreen = HasCapability("smcup");
    SetUpModes();
    terminal.colours = SetUpColours();
    BuildGlyphTables();
    std::string restoreBytes;
    AppendRestoreBytes(restoreBytes, "sgr0");
    AppendRestoreBytes(restoreBytes, "cnorm");
    AppendRestoreBytes(restoreBytes, "rmcup");
    if (HasCapability("Ss")) {
        terminal.setCursorStyle = tigetstr("Ss");
        AppendRestoreBytes(restoreBytes, "Se");
    }
    // After newterm, so that none of the handlers curses installs there stays.
    if (!InstallTerminalSignals(restoreBytes, terminal.shellModes)) {
        error = std::string("cannot set up the terminal: ") + std::strerror(errno);
        endwin();
        delscreen(screen);
        terminal.active = false;
        return false;
    }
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
