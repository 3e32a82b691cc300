// The front end for the Windows console, through the console API: the console's cells are the PC's
// (a glyph and a 4+4-bit attribute), so the screen goes to an alternate screen buffer cell for cell, the
// keys come as virtual-key codes and characters, and nothing is encoded or decoded on the way. What a
// user at a terminal gets holds here too: the screen centred in a larger window, the size notice in a
// smaller one with keys thrown away, Ctrl-C as the break key, and the console given back on every way
// out, the last words left visible on the user's own screen.
#include <windows.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/console_cells.h"
#include "console/console_keys.h"
#include "console/memory_reserve.h"
#include "console/terminal_frontend.h"
#include "console/terminal_look.h"

namespace quorvix {

namespace {

// The exit code of a run that ends because the console went away, as SIGHUP's on Linux.
constexpr int HangUpExit = 129;
// How long the close handler waits for the program to end of its own accord before it ends it: the
// system ends the process five seconds after a close.
constexpr DWORD HangUpGrace = 4000;

struct QueuedKey {
    KeyEvent key = KeyNone;
    int column = 0;  // of a click or a wheel step, in the window's cells, 1-based
    int row = 0;
    std::string paste;  // of a paste, in code page 437
};

struct WindowsConsole {
    HANDLE input = INVALID_HANDLE_VALUE;
    HANDLE userScreen = INVALID_HANDLE_VALUE;  // the buffer that was active, given back at the end
    HANDLE screen = INVALID_HANDLE_VALUE;      // the program's own
    HANDLE wake = nullptr;                     // set by the control handler
    DWORD givenInputMode = 0;
    COLORREF givenColours[16] = {};
    bool coloursSet = false;
    bool active = false;
    bool monochrome = false;
    int width = ScreenColumns;  // the window
    int height = ScreenRows;
    int windowLeft = 0;  // the window's place in the buffer
    int windowTop = 0;
    ConsoleGrid lastGrid;  // what the window shows; empty when unknown
    bool noticeShown = false;
    bool resized = false;
    std::deque<QueuedKey> keys;
    uint32_t heldButtons = 0;
    Console lastShown{};
    bool shownOnce = false;
    FILE* frameDump = nullptr;
};

WindowsConsole windows;
volatile LONG hangUp = 0;
volatile LONG givenBack = 0;

// The colour table of a buffer set, keeping its window where it was: the console takes the window's
// right and bottom edge as one past the last cell where it reports them as the last cell.
bool SetColourTable(HANDLE buffer, const COLORREF* colours) {
    CONSOLE_SCREEN_BUFFER_INFOEX info{};
    info.cbSize = sizeof info;
    if (!GetConsoleScreenBufferInfoEx(buffer, &info)) return false;
    const SMALL_RECT window = info.srWindow;
    std::copy(colours, colours + 16, info.ColorTable);
    ++info.srWindow.Right;
    ++info.srWindow.Bottom;
    if (!SetConsoleScreenBufferInfoEx(buffer, &info)) return false;
    CONSOLE_SCREEN_BUFFER_INFO now{};
    if (GetConsoleScreenBufferInfo(buffer, &now) &&
        (now.srWindow.Right != window.Right || now.srWindow.Bottom != window.Bottom))
        SetConsoleWindowInfo(buffer, TRUE, &window);
    return true;
}

// What every way out gives back: the user's screen buffer active again, its colours and the input's
// modes. Once only, from whichever thread gets there first.
void GiveConsoleBack() {
    if (InterlockedExchange(&givenBack, 1) != 0) return;
    SetConsoleActiveScreenBuffer(windows.userScreen);
    if (windows.coloursSet) SetColourTable(windows.userScreen, windows.givenColours);
    SetConsoleMode(windows.input, windows.givenInputMode);
}

LONG WINAPI OnFault(EXCEPTION_POINTERS*) {
    GiveConsoleBack();
    return EXCEPTION_CONTINUE_SEARCH;
}

void OnAbort(int) {
    GiveConsoleBack();
}

// Runs on a thread of its own. The break keys set the flag that the key wait and the text output look
// at; the console's close, a log-off and a shut-down are a hang-up, which the program ends on at its
// next look, or, where it does not look in time, here.
BOOL WINAPI OnControl(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
            BreakFlag = 1;
            SetEvent(windows.wake);
            return TRUE;
        case CTRL_CLOSE_EVENT:
        case CTRL_LOGOFF_EVENT:
        case CTRL_SHUTDOWN_EVENT:
            InterlockedExchange(&hangUp, 1);
            SetEvent(windows.wake);
            Sleep(HangUpGrace);
            GiveConsoleBack();
            ExitProcess(HangUpExit);
        default:
            return FALSE;
    }
}

bool ReadWindow() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(windows.screen, &info)) return false;
    const int width = info.srWindow.Right - info.srWindow.Left + 1;
    const int height = info.srWindow.Bottom - info.srWindow.Top + 1;
    // A buffer larger than its window scrolls: it is made the window's size where the console allows.
    if (info.dwSize.X != width || info.dwSize.Y != height) {
        SetConsoleScreenBufferSize(windows.screen, {static_cast<SHORT>(width), static_cast<SHORT>(height)});
        GetConsoleScreenBufferInfo(windows.screen, &info);
    }
    const bool changed = width != windows.width || height != windows.height ||
                         info.srWindow.Left != windows.windowLeft || info.srWindow.Top != windows.windowTop;
    windows.width = width;
    windows.height = height;
    windows.windowLeft = info.srWindow.Left;
    windows.windowTop = info.srWindow.Top;
    if (changed) windows.lastGrid = {};
    return changed;
}

bool TooSmall() {
    return windows.width < ScreenColumns || windows.height < ScreenRows;
}

// The rows that differ from what the window shows, each from its first changed cell to its last.
void WriteRows(const ConsoleGrid& grid) {
    const bool known = windows.lastGrid.width == grid.width && windows.lastGrid.height == grid.height;
    std::vector<CHAR_INFO> row(static_cast<std::size_t>(grid.width));
    for (int y = 0; y < grid.height; ++y) {
        int first = 0;
        int last = grid.width - 1;
        if (known) {
            while (first <= last && grid.at(first, y) == windows.lastGrid.at(first, y)) ++first;
            while (last >= first && grid.at(last, y) == windows.lastGrid.at(last, y)) --last;
            if (first > last) continue;
        }
        for (int x = first; x <= last; ++x) {
            CHAR_INFO& cell = row[static_cast<std::size_t>(x - first)];
            cell.Char.UnicodeChar = static_cast<WCHAR>(grid.at(x, y).glyph);
            cell.Attributes = grid.at(x, y).attribute;
        }
        const SHORT left = static_cast<SHORT>(windows.windowLeft + first);
        const SHORT top = static_cast<SHORT>(windows.windowTop + y);
        SMALL_RECT region{left, top, static_cast<SHORT>(windows.windowLeft + last), top};
        WriteConsoleOutputW(windows.screen, row.data(), {static_cast<SHORT>(last - first + 1), 1}, {0, 0},
                            &region);
    }
}

CONSOLE_CURSOR_INFO CursorOf(const ConsoleGrid& grid) {
    return {static_cast<DWORD>(std::max(grid.cursorSize, 1)), grid.cursorVisible ? TRUE : FALSE};
}

void PlaceCursor(const ConsoleGrid& grid) {
    if (grid.cursorColumn < 0) return;
    SetConsoleCursorPosition(windows.screen, {static_cast<SHORT>(windows.windowLeft + grid.cursorColumn),
                                              static_cast<SHORT>(windows.windowTop + grid.cursorRow)});
}

void DumpFrame(const Console& shown) {
    if (windows.frameDump == nullptr) return;
    const uint8_t cursor[4] = {shown.cursorX, shown.cursorY, shown.cursorShape.start, shown.cursorShape.end};
    std::fwrite(shown.screen.data(), 1, shown.screen.size(), windows.frameDump);
    std::fwrite(cursor, 1, sizeof cursor, windows.frameDump);
    std::fflush(windows.frameDump);
}

// The cursor is hidden before the cells change and shown after, so that it is never seen jumping about.
// The memory kept back is there for the frame, whatever a load took.
void Draw(const Console& shown) {
    BeginDrawing();
    ReadWindow();
    windows.noticeShown = TooSmall();
    ConsoleGrid grid = windows.noticeShown
                           ? NoticeGrid(windows.width, windows.height)
                           : ComposeGrid(shown, windows.width, windows.height, windows.monochrome);
    const CONSOLE_CURSOR_INFO cursor = CursorOf(grid);
    if (!grid.cursorVisible) SetConsoleCursorInfo(windows.screen, &cursor);
    WriteRows(grid);
    PlaceCursor(grid);
    if (grid.cursorVisible) SetConsoleCursorInfo(windows.screen, &cursor);
    windows.lastGrid = std::move(grid);
    if (!windows.noticeShown) DumpFrame(shown);
    EndDrawing();
}

void Shutdown(std::string_view lastWords) {
    if (windows.active) {
        windows.active = false;
        GiveConsoleBack();
        CloseHandle(windows.screen);
        if (windows.frameDump != nullptr) std::fclose(windows.frameDump);
        windows.frameDump = nullptr;
    }
    if (lastWords.empty()) return;
    std::fwrite(lastWords.data(), 1, lastWords.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

[[noreturn]] void EndByHangUp() {
    Shutdown({});
    std::exit(HangUpExit);
}

void EndIfOver() {
    if (hangUp != 0) EndByHangUp();
}

void Queue(KeyEvent key, int column = 0, int row = 0) {
    if (key != KeyNone) windows.keys.push_back({key, column, row, {}});
}

ConsoleKey KeyOf(const KEY_EVENT_RECORD& record) {
    return {record.bKeyDown != FALSE, record.wVirtualKeyCode, static_cast<char16_t>(record.uChar.UnicodeChar),
            record.dwControlKeyState};
}

// The records the console has, as keys in the queue. afterWait: the wait found none before these came,
// so that many characters at once are a paste.
void TakeRecords(const INPUT_RECORD* records, DWORD count, bool afterWait) {
    std::vector<ConsoleKey> typed;
    for (DWORD i = 0; i < count; ++i)
        if (records[i].EventType == KEY_EVENT) typed.push_back(KeyOf(records[i].Event.KeyEvent));
    std::string text;
    const bool onlyKeys = typed.size() == count;
    if (afterWait && onlyKeys && IsPaste(typed.data(), typed.size(), text)) {
        windows.keys.push_back({Extended(ScanPaste), 0, 0, std::move(text)});
        return;
    }
    for (DWORD i = 0; i < count; ++i) {
        const INPUT_RECORD& record = records[i];
        if (record.EventType == KEY_EVENT) {
            const KeyEvent key = TranslateKey(KeyOf(record.Event.KeyEvent));
            for (WORD repeat = std::max<WORD>(record.Event.KeyEvent.wRepeatCount, 1); repeat > 0; --repeat)
                Queue(key);
        } else if (record.EventType == MOUSE_EVENT) {
            const MOUSE_EVENT_RECORD& mouse = record.Event.MouseEvent;
            const MouseKey key = TranslateMouse(
                {mouse.dwMousePosition.X - windows.windowLeft, mouse.dwMousePosition.Y - windows.windowTop,
                 static_cast<uint32_t>(mouse.dwButtonState), mouse.dwEventFlags},
                windows.heldButtons);
            Queue(key.key, key.column, key.row);
        } else if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
            windows.resized = true;
        }
    }
}

// Reads what the console has; false when it has nothing. A console that can no longer be read has gone
// away, as a terminal whose input closed: a hang-up.
bool ReadRecords(bool afterWait) {
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(windows.input, &waiting)) {
        InterlockedExchange(&hangUp, 1);
        return false;
    }
    if (waiting == 0) return false;
    std::vector<INPUT_RECORD> records(std::min<DWORD>(waiting, 4096));
    DWORD count = 0;
    if (!ReadConsoleInputW(windows.input, records.data(), static_cast<DWORD>(records.size()), &count)) {
        InterlockedExchange(&hangUp, 1);
        return false;
    }
    TakeRecords(records.data(), count, afterWait);
    return count > 0;
}

// Waits up to milliseconds (INFINITE: for ever) for input or the control handler; what came is queued.
void WaitForInput(DWORD milliseconds) {
    if (ReadRecords(false) || hangUp != 0) return;
    const HANDLE sources[2] = {windows.input, windows.wake};
    const DWORD woken = WaitForMultipleObjects(2, sources, FALSE, milliseconds);
    if (woken == WAIT_OBJECT_0) ReadRecords(true);
    if (woken == WAIT_FAILED) InterlockedExchange(&hangUp, 1);
}

// Takes what the control handler left: a hang-up ends the run; true when the break key was pressed. The
// wake event is cleared first, so that whatever the handler does after the look still ends the next wait.
bool Interrupted() {
    ResetEvent(windows.wake);
    EndIfOver();
    return BreakFlag != 0;
}

// Takes what the console's events left; true when the screen must be shown again.
bool Resized() {
    const bool moved = ReadWindow();
    const bool resized = windows.resized || moved;
    windows.resized = false;
    return resized;
}

KeyEvent WaitKey() {
    for (;;) {
        if (Interrupted() || Resized()) return KeyNone;
        if (windows.keys.empty()) {
            WaitForInput(INFINITE);
            continue;
        }
        QueuedKey next = std::move(windows.keys.front());
        windows.keys.pop_front();
        // While the size notice hides the screen a key would act unseen; only the break key counts.
        if (windows.noticeShown) continue;
        if (next.key == Extended(ScanPaste)) {
            NotePaste(next.paste);
        } else if (next.key >= KeyExtended &&
                   IsMouseOrPasteScan(static_cast<uint8_t>(next.key - KeyExtended))) {
            NoteMouse(next.column - (windows.width - ScreenColumns) / 2,
                      next.row - (windows.height - ScreenRows) / 2);
        }
        return next.key;
    }
}

void FlushKeys() {
    windows.keys.clear();
    FlushConsoleInputBuffer(windows.input);
}

void Show(const Console& shown) {
    EndIfOver();
    Draw(shown);
    windows.lastShown = shown;
    windows.shownOnce = true;
}

// During a long load: a hang-up ends the run, and after a resize the last screen shown is drawn again,
// since the next show may be far off. Keys typed meanwhile stay in the console for later.
void PollSignals() {
    EndIfOver();
    if (ReadWindow() && windows.shownOnce) Draw(windows.lastShown);
}

// Waits, keys read meanwhile; the break key ends the wait early, a hang-up the run.
void SleepFor(uint16_t milliseconds) {
    const ULONGLONG until = GetTickCount64() + milliseconds;
    for (;;) {
        if (Interrupted()) return;
        const ULONGLONG now = GetTickCount64();
        if (now >= until) return;
        WaitForInput(static_cast<DWORD>(until - now));
    }
}

// The console's bell stands in for every tone: Beep would hold the program for the tone's length.
void Bell() {
    DWORD written = 0;
    WriteConsoleW(windows.screen, L"\a", 1, &written, nullptr);
}

bool IsMonochrome() {
    return windows.monochrome;
}

// The VGA text palette in the console's sixteen colours, which are numbered as the PC's.
void SetVgaColours() {
    CONSOLE_SCREEN_BUFFER_INFOEX info{};
    info.cbSize = sizeof info;
    if (!GetConsoleScreenBufferInfoEx(windows.userScreen, &info)) return;
    std::copy(info.ColorTable, info.ColorTable + 16, windows.givenColours);
    COLORREF vga[16];
    for (int pc = 0; pc < 16; ++pc) {
        const Rgb colour = VgaColour(pc);
        vga[pc] = RGB(colour.r, colour.g, colour.b);
    }
    windows.coloursSet = SetColourTable(windows.screen, vga);
}

// The program's buffer the size of the user's window, no larger, so that it does not scroll.
HANDLE OpenScreen() {
    const HANDLE screen =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  CONSOLE_TEXTMODE_BUFFER, nullptr);
    if (screen == INVALID_HANDLE_VALUE) return screen;
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (GetConsoleScreenBufferInfo(windows.userScreen, &info)) {
        const SHORT width = static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1);
        const SHORT height = static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1);
        const SMALL_RECT window{0, 0, static_cast<SHORT>(width - 1), static_cast<SHORT>(height - 1)};
        SetConsoleWindowInfo(screen, TRUE, &window);
        SetConsoleScreenBufferSize(screen, {width, height});
    }
    return screen;
}

void OpenFrameDump() {
    const char* path = std::getenv("QUORVIX_DUMP_FRAMES");
    if (path != nullptr && *path != '\0') windows.frameDump = std::fopen(path, "ab");
}

}  // namespace

bool StartTerminalFrontEnd(FrontEnd& frontEnd, std::string& error) {
    windows.input = GetStdHandle(STD_INPUT_HANDLE);
    windows.userScreen = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD outputMode = 0;
    if (!GetConsoleMode(windows.input, &windows.givenInputMode) ||
        !GetConsoleMode(windows.userScreen, &outputMode)) {
        error = "standard input and output must be a console";
        return false;
    }
    windows.wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    windows.screen = windows.wake != nullptr ? OpenScreen() : INVALID_HANDLE_VALUE;
    if (windows.screen == INVALID_HANDLE_VALUE) {
        error = "cannot set up the console (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    const char* noColour = std::getenv("NO_COLOR");
    windows.monochrome = noColour != nullptr && *noColour != '\0';
    TakeMemoryReserve();
    SetVgaColours();
    // Quick edit would take the mouse for selecting text; processed input makes Ctrl-C a control event.
    SetConsoleMode(windows.input,
                   ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_MOUSE_INPUT | ENABLE_EXTENDED_FLAGS);
    SetConsoleCtrlHandler(OnControl, TRUE);
    SetUnhandledExceptionFilter(OnFault);
    std::signal(SIGABRT, OnAbort);
    SetConsoleActiveScreenBuffer(windows.screen);
    windows.active = true;
    ReadWindow();
    OpenFrameDump();

    frontEnd.show = Show;
    frontEnd.waitKey = WaitKey;
    frontEnd.flushKeys = FlushKeys;
    frontEnd.startTone = [](uint16_t) { Bell(); };
    frontEnd.stopTone = [] {};
    frontEnd.bell = Bell;
    frontEnd.sleep = SleepFor;
    frontEnd.isMonochrome = IsMonochrome;
    frontEnd.pollSignals = PollSignals;
    frontEnd.shutdown = Shutdown;
    return true;
}

}  // namespace quorvix
