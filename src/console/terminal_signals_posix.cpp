#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <iterator>

#include "console/console.h"
#include "console/signal_state.h"
#include "console/terminal_signals.h"

namespace quorvix {

using signal_state::continuePending, signal_state::resizePending, signal_state::stopPending;
using signal_state::endSignal, signal_state::held, signal_state::restoreBytes, signal_state::restoreLength;
using signal_state::WakeMainFlow;

namespace {

// A byte here ends the key wait at once.
int wakePipe[2] = {-1, -1};

constexpr int FatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGXCPU};
struct sigaction previousFatalActions[std::size(FatalSignals)];

void RestoreTerminalNow() {
    if (restoreLength == 0) return;
    const ssize_t written = write(held.output, restoreBytes, static_cast<std::size_t>(restoreLength));
    static_cast<void>(written);
    if (held.modes != nullptr) tcsetattr(held.input, TCSANOW, held.modes);
}

// The break key, a resize, a stop (Ctrl-Z) and a continue are taken by the main flow at its next key
// wait or check: the handler only notes them and wakes it. Giving the terminal back from inside the
// signal could cut a frame in two.
template <volatile std::sig_atomic_t* Flag>
void Note(int) {
    *Flag = 1;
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

bool OpenWakePipe() {
    if (pipe(wakePipe) != 0) return false;
    for (int end : wakePipe) {
        fcntl(end, F_SETFL, fcntl(end, F_GETFL) | O_NONBLOCK);
        fcntl(end, F_SETFD, FD_CLOEXEC);
    }
    return true;
}

}  // namespace

void signal_state::WakeMainFlow() {
    const int savedErrno = errno;
    const char byte = 0;
    const ssize_t written = write(wakePipe[1], &byte, 1);
    static_cast<void>(written);
    errno = savedErrno;
}

bool InstallSignals(const SignalSetup& setup) {
    if (!OpenWakePipe()) return false;
    signal_state::KeepSetup(setup);
    Handle(SIGINT, Note<&BreakFlag>);
    if (setup.jobControl) {
        Handle(SIGWINCH, Note<&resizePending>);
        Handle(SIGTSTP, Note<&stopPending>);
        Handle(SIGCONT, Note<&continuePending>);
    }
    Handle(SIGXFSZ, SIG_IGN);
    Handle(SIGTERM, OnEndRequest);
    Handle(SIGHUP, OnEndRequest);
    Handle(SIGQUIT, OnEndRequest);
    const int fatalFlags = FatalHandlerFlags();
    for (std::size_t i = 0; i < std::size(FatalSignals); ++i)
        Handle(FatalSignals[i], OnFatal, fatalFlags, &previousFatalActions[i]);
    return true;
}

int SignalWakeDescriptor() {
    return wakePipe[0];
}

void signal_state::ClearWake() {
    char drained[64];
    while (read(wakePipe[0], drained, sizeof drained) > 0) {
    }
}

// The default action of SIGTSTP stops the process, except in a process group that no shell controls
// any more, which the system does not stop: raise then returns at once.
void StopAsAsked() {
    Handle(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);
    Handle(SIGTSTP, Note<&stopPending>);
}

}  // namespace quorvix
