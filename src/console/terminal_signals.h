// The signals of a session, for both front ends: handlers that only note what arrived and wake the key
// wait through a pipe, and, for the signals after which the program cannot go on, the bytes and the
// modes that give the terminal back, prepared beforehand because a handler may only make
// async-signal-safe calls. On Windows the console's control events stand in for the signals (the break
// keys for SIGINT; closing the window, logging off and shutting down for a hang-up), the wake is an
// event, and an unhandled exception is the fatal signal.
#pragma once

#include <csignal>
#include <string_view>

#include "console/channel.h"

namespace quorvix {

// What arrived since the last look. The break key (SIGINT, or 03 read in band) sets BreakFlag at once
// instead.
struct ArrivedSignals {
    // SIGTERM, SIGHUP or SIGQUIT (on Windows only the hang-up): the run must end with 128 plus its number
    int endSignal = 0;
    bool resized = false;
    bool stopAsked = false;  // SIGTSTP: the user asked to stop (Ctrl-Z)
    bool continued = false;  // SIGCONT: the terminal may hold anything now
};

#ifdef _WIN32
inline constexpr int HangUpSignal = 1;  // SIGHUP's number, which Windows does not have
#else
inline constexpr int HangUpSignal = SIGHUP;
#endif

// Where a fatal signal, or an ending one that arrives while the main flow is stuck, gives the terminal
// back: the held bytes go to output, and where modes is set the modes to the terminal on input.
struct SignalSetup {
#ifdef _WIN32
    Channel input = NoChannel;
    Channel output = NoChannel;
#else
    Channel input = STDIN_FILENO;
    Channel output = STDOUT_FILENO;
#endif
    const LineModes* modes = nullptr;
    bool jobControl = false;  // a resize, a stop (Ctrl-Z) and a continue are noted too
};

// Installs the handlers of the break key, the ending signals and the fatal ones. A file-size limit
// (SIGXFSZ) is ignored, so that the write that meets it fails with EFBIG. False, with nothing installed,
// when the wake pipe cannot be made.
bool InstallSignals(const SignalSetup& setup);

#ifdef _WIN32
// Set whenever a control event has arrived and not been taken: for the waits beside the transport.
void* SignalWakeEvent();
#else
// Readable whenever a signal has arrived and not been taken: for poll beside the terminal.
int SignalWakeDescriptor();
#endif

// Takes what the handlers left and empties the wake pipe (resets the wake event).
ArrivedSignals TakeArrivedSignals();

// The ending signal that has arrived, 0 when none has; takes nothing.
int ArrivedEndSignal();

// From now on, a fatal signal, or an ending signal that arrives while the main flow is stuck, writes
// restoreBytes (at most 256) and sets the modes given at the start before the process ends; with no
// bytes (the terminal given back, at the end or for a stop) it leaves the terminal alone.
void HoldTerminal(std::string_view restoreBytes);

// The suspend key read in band: taken as SIGTSTP would be.
void NoteStopAsked();

// Stops the process as Ctrl-Z would have (the terminal already given back) and returns once it is
// continued; at once where a stop is not allowed (a process group the shell has left).
void StopAsAsked();

}  // namespace quorvix
