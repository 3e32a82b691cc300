/*
 * Holds the signal state that the handlers and the main flow share. Handlers set flags and wake
 * the main flow, which collects them through TakeArrivedSignals; in the other direction go the
 * bytes and modes a handler needs to give the terminal back.
 */
#include "console/terminal_signals.h"

#include <cstring>

#include "console/signal_state.h"

namespace quorvix {

namespace signal_state {

volatile std::sig_atomic_t endSignal = 0;
volatile std::sig_atomic_t stopPending = 0;
volatile std::sig_atomic_t resizePending = 0;
volatile std::sig_atomic_t continuePending = 0;
char restoreBytes[256];
volatile std::sig_atomic_t restoreLength = 0;
SignalSetup held;

namespace {

LineModes givenModes{};

bool Take(volatile std::sig_atomic_t& flag) {
    if (flag == 0) return false;
    flag = 0;
    return true;
}

}  // namespace

void KeepSetup(const SignalSetup& setup) {
    held = setup;
    if (setup.modes != nullptr) {
        givenModes = *setup.modes;
        // Points at the copy, since the caller's modes may be gone when a handler needs them.
        held.modes = &givenModes;
    }
}

}  // namespace signal_state

ArrivedSignals TakeArrivedSignals() {
    using namespace signal_state;
    // Cleared before the flags are read: a signal landing in between leaves a fresh wake, so the
    // next wait still ends.
    ClearWake();
    ArrivedSignals arrived;
    // Not reset like the others: the POSIX handler knows a second ending request by it.
    arrived.endSignal = endSignal;
    arrived.resized = Take(resizePending);
    arrived.stopAsked = Take(stopPending);
    arrived.continued = Take(continuePending);
    return arrived;
}

int ArrivedEndSignal() {
    return signal_state::endSignal;
}

// The length goes to 0 before the bytes change, so that a handler in between writes none of them.
void HoldTerminal(std::string_view bytes) {
    using signal_state::restoreBytes, signal_state::restoreLength;
    restoreLength = 0;
    const std::size_t length = bytes.size() < sizeof restoreBytes ? bytes.size() : sizeof restoreBytes;
    if (length > 0) std::memcpy(restoreBytes, bytes.data(), length);
    restoreLength = static_cast<std::sig_atomic_t>(length);
}

void NoteStopAsked() {
    signal_state::stopPending = 1;
    signal_state::WakeMainFlow();
}

}  // namespace quorvix
