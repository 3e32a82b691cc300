// What the signal handlers of both platforms share (terminal_signals.cpp): the notes they leave for the
// main flow and the bytes and modes they give the terminal back with. Each platform's handlers, and the
// wake that goes with them, are in its own file (terminal_signals_posix.cpp, terminal_signals_win32.cpp).
#pragma once

#include <csignal>

#include "console/terminal_signals.h"

namespace quorvix::signal_state {

// Left by the handlers for the main flow: the ending signal, a stop asked for, and (with job control
// only) a resize and a continue.
extern volatile std::sig_atomic_t endSignal;
extern volatile std::sig_atomic_t stopPending;
extern volatile std::sig_atomic_t resizePending;
extern volatile std::sig_atomic_t continuePending;

// The first restoreLength bytes give the terminal back; 0 while the program does not hold it.
extern char restoreBytes[256];
extern volatile std::sig_atomic_t restoreLength;

// The setup InstallSignals was given, with a copy of its modes that outlives the caller's.
extern SignalSetup held;
void KeepSetup(const SignalSetup& setup);

// Ends the main flow's key wait at once: the platform's own, safe in a signal handler.
void WakeMainFlow();
// Lets the key wait block again: the platform's own.
void ClearWake();

}  // namespace quorvix::signal_state
