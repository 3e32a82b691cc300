// The terminal's signals: handlers that only note what arrived and wake the key wait through a pipe,
// and, for the signals after which the program cannot go on, the bytes that give the terminal back,
// prepared beforehand because a handler may only make async-signal-safe calls.
#pragma once

#include <string_view>

struct termios;

namespace quorvix {

// What arrived since the last look. The break key (SIGINT) sets BreakFlag at once instead.
struct ArrivedSignals {
    int endSignal = 0;  // SIGTERM, SIGHUP or SIGQUIT: the run must end with 128 plus its number
    bool resized = false;
};

// Installs the handlers. restoreBytes (at most 256) and shellModes are what a fatal signal, or an
// ending signal that arrives while the main flow is stuck, writes and sets before the process ends.
// False, with nothing installed, when the wake pipe cannot be made.
bool InstallTerminalSignals(std::string_view restoreBytes, const termios& shellModes);

// Readable whenever a signal has arrived and not been taken: for poll beside the terminal.
int SignalWakeDescriptor();

// Takes what the handlers left and empties the wake pipe.
ArrivedSignals TakeArrivedSignals();

// Replaces the restore bytes when what gives the terminal back has changed.
void SetTerminalRestore(std::string_view restoreBytes);

// Once the terminal has been given back, the handlers leave it alone.
void ForgetTerminalRestore();

}  // namespace quorvix
