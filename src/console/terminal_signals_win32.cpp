#include <windows.h>

#include "console/console.h"
#include "console/signal_state.h"
#include "console/terminal_signals.h"

namespace quorvix {

using signal_state::endSignal, signal_state::held, signal_state::restoreBytes, signal_state::restoreLength;
using signal_state::WakeMainFlow;

namespace {

// The control handler, which Windows runs on a thread of its own, leaves its notes for the main flow
// and sets this event, which ends the key wait at once.
HANDLE wakeEvent = nullptr;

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
        WakeMainFlow();
        return TRUE;
    }
    endSignal = HangUpSignal;
    WakeMainFlow();
    Sleep(EndingGrace);
    RestoreLineNow();
    ExitProcess(128 + HangUpSignal);
}

LONG WINAPI OnFatal(EXCEPTION_POINTERS*) {
    RestoreLineNow();
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

void signal_state::WakeMainFlow() {
    if (wakeEvent != nullptr) SetEvent(wakeEvent);
}

bool InstallSignals(const SignalSetup& setup) {
    if (wakeEvent == nullptr) wakeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (wakeEvent == nullptr) return false;
    signal_state::KeepSetup(setup);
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

void signal_state::ClearWake() {
    if (wakeEvent != nullptr) ResetEvent(wakeEvent);
}

// Windows has no job control: there is nothing to stop.
void StopAsAsked() {}

}  // namespace quorvix
