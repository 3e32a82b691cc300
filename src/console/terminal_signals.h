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
    bool stopAsked = false;  // SIGTSTP: the user asked to stop (Ctrl-Z)
    bool continued = false;  // SIGCONT: the terminal may hold anything now
};

// Installs the handlers; call it before curses starts, which then installs none of its own (its
// handlers would draw from inside the signal, and it would ignore Ctrl-Z while it draws). shellModes
// are the terminal modes to give back. False, with nothing installed, when the wake pipe cannot be made.
bool InstallTerminalSignals(const termios& shellModes);

// Readable whenever a signal has arrived and not been taken: for poll beside the terminal.
int SignalWakeDescriptor();

// Takes what the handlers left and empties the wake pipe.
ArrivedSignals TakeArrivedSignals();

// From now on, a fatal signal, or an ending signal that arrives while the main flow is stuck, writes
// restoreBytes (at most 256) and sets the shell's modes before the process ends; with no bytes (the
// terminal given back, at the end or for a stop) it leaves the terminal alone.
void HoldTerminal(std::string_view restoreBytes);

// Stops the process as Ctrl-Z would have (the terminal already given back) and returns once it is
// continued; at once where a stop is not allowed (a process group the shell has left).
void StopAsAsked();

}  // namespace quorvix
