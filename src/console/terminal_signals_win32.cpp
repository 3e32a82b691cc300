#include <windows.h>

#include <cstring>

#include "console/console.h"
#include "console/terminal_signals.h"

namespace quorvix {

namespace {

// Left by the control handler, which Windows runs on a thread of its own, for the main flow; the wake
// event ends the key wait at once.
volatile std::sig_atomic_t endSignal = 0;
volatile std::sig_atomic_t stopPending = 0;
HANDLE wakeEvent = nullptr;

char restoreBytes[256];
volatile std::sig_atomic_t restoreLength = 0;  // 0 while the program does not hold the line
SignalSetup held;
LineModes givenModes{};

// Windows ends the process once the handler of a close returns, and at the latest after five seconds:
// the main flow has this long to end the run itself before the handler ends it.
constexpr DWORD EndingGrace = 4000;

void RestoreLineNow() {
    if (restoreLength == 0) return;
    DWORD written = 0;
    WriteFile(held.output, restoreBytes, static_cast<DWORD>(restoreLength), &written, nullptr);
    if (held.modes == nullptr) return;
    SetConsoleMode(held.input, held.modes->input);
    SetConsoleCP(held.modes->inputCodePage);
    if (held.modes->outputIsConsole) {
        SetConsoleMode(held.output, held.modes->output);
        SetConsoleOutputCP(held.modes->outputCodePage);
    }
}

// The break keys are taken by the main flow at its next key wait, as SIGINT is. A close, log-off or
// shutdown is a hang-up: the main flow ends the run, or, if it is stuck, the handler does.
BOOL WINAPI OnControlEvent(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) {
        BreakFlag = 1;
        SetEvent(wakeEvent);
        return TRUE;
    }
    endSignal = HangUpSignal;
    SetEvent(wakeEvent);
    Sleep(EndingGrace);
    RestoreLineNow();
    ExitProcess(128 + HangUpSignal);
}

LONG WINAPI OnFatal(EXCEPTION_POINTERS*) {
    RestoreLineNow();
    return EXCEPTION_CONTINUE_SEARCH;
}

bool Take(volatile std::sig_atomic_t& flag) {
    if (flag == 0) return false;
    flag = 0;
    return true;
}

}  // namespace

bool InstallSignals(const SignalSetup& setup) {
    if (wakeEvent == nullptr) wakeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (wakeEvent == nullptr) return false;
    held = setup;
    if (setup.modes != nullptr) {
        givenModes = *setup.modes;
        held.modes = &givenModes;
    }
    // A board that ignores Ctrl-C in its console passes that on to the door it starts: the door takes
    // the break key all the same, as a handler of SIGINT does where the signal was ignored.
    SetConsoleCtrlHandler(nullptr, FALSE);
    SetConsoleCtrlHandler(OnControlEvent, TRUE);
    SetUnhandledExceptionFilter(OnFatal);
    return true;
}

void* SignalWakeEvent() {
    return wakeEvent;
}

ArrivedSignals TakeArrivedSignals() {
    if (wakeEvent != nullptr) ResetEvent(wakeEvent);
    ArrivedSignals arrived;
    arrived.endSignal = endSignal;
    arrived.stopAsked = Take(stopPending);
    return arrived;
}

int ArrivedEndSignal() {
    return endSignal;
}

void HoldTerminal(std::string_view bytes) {
    restoreLength = 0;
    const std::size_t length = bytes.size() < sizeof restoreBytes ? bytes.size() : sizeof restoreBytes;
    if (length > 0) std::memcpy(restoreBytes, bytes.data(), length);
    restoreLength = static_cast<std::sig_atomic_t>(length);
}

void NoteStopAsked() {
    stopPending = 1;
    if (wakeEvent != nullptr) SetEvent(wakeEvent);
}

// Windows has no job control: there is nothing to stop.
void StopAsAsked() {}

}  // namespace quorvix
