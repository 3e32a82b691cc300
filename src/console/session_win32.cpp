#include <windows.h>

#include <cstring>
#include <memory>
#include <string>

#include "console/session_io.h"
#include "console/terminal_signals.h"

namespace quorvix {

// One way of the transport: a read or a write under way and what came of it. A socket's transfer is
// overlapped, with `done` as its event; a pipe's or the console's is a blocking call on a thread that
// waits for `request` and sets `done`. Either way the session waits on `done` beside the wake event.
struct Transfer {
    HANDLE handle = nullptr;
    bool reading = false;
    bool overlapped = false;
    OVERLAPPED progress{};
    HANDLE done = nullptr;     // manual reset: the transfer under way has ended
    HANDLE request = nullptr;  // the thread's: a transfer is asked for
    std::string bytes;         // what is written, or room for what is read
    DWORD count = 0;
    bool failed = false;
    bool busy = false;

    // An overlapped transfer under way writes into this memory until it ends: it is cancelled and
    // waited for. (A thread's transfers live as long as the thread.)
    ~Transfer() {
        if (!busy || !overlapped) return;
        CancelIoEx(handle, &progress);
        GetOverlappedResult(handle, &progress, &count, TRUE);
    }
};

struct Transfers {
    Transfer reading;
    Transfer writing;
};

namespace {

constexpr std::size_t ReadSize = 512;

// What a transfer thread holds: its transfer, and the transfers kept alive for it, since a call it is
// blocked in may end after the session has gone.
struct ThreadsTransfer {
    std::shared_ptr<Transfers> owner;
    Transfer* transfer;
};

// Each transfer to the end, as the thread's handle allows only one call at a time.
DWORD WINAPI TransferThread(void* argument) {
    const std::unique_ptr<ThreadsTransfer> held(static_cast<ThreadsTransfer*>(argument));
    Transfer& transfer = *held->transfer;
    for (;;) {
        WaitForSingleObject(transfer.request, INFINITE);
        const DWORD size = static_cast<DWORD>(transfer.bytes.size());
        transfer.failed =
            transfer.reading
                ? !ReadFile(transfer.handle, transfer.bytes.data(), size, &transfer.count, nullptr)
                : !WriteFile(transfer.handle, transfer.bytes.data(), size, &transfer.count, nullptr);
        SetEvent(transfer.done);
    }
}

// False when the events or the thread cannot be made: the line is then as good as lost.
bool Prepare(const std::shared_ptr<Transfers>& owner, Transfer& transfer, HANDLE handle, bool reading,
             bool overlapped) {
    transfer.handle = handle;
    transfer.reading = reading;
    transfer.overlapped = overlapped;
    transfer.done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (transfer.done == nullptr) return false;
    if (overlapped) return true;
    transfer.request = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (transfer.request == nullptr) return false;
    auto* held = new ThreadsTransfer{owner, &transfer};
    if (CreateThread(nullptr, 0, TransferThread, held, 0, nullptr) != nullptr) return true;
    delete held;
    return false;
}

Transfers* TransfersOf(Session& session) {
    if (session.transfers == nullptr) {
        session.transfers = std::make_shared<Transfers>();
        Transfers& transfers = *session.transfers;
        if (!Prepare(session.transfers, transfers.reading, session.input, true, session.socket) ||
            !Prepare(session.transfers, transfers.writing, session.output, false, session.socket))
            session.lineLost = true;
    }
    return session.lineLost ? nullptr : session.transfers.get();
}

void Start(Transfer& transfer) {
    ResetEvent(transfer.done);
    transfer.busy = true;
    transfer.failed = false;
    transfer.count = 0;
    if (!transfer.overlapped) {
        SetEvent(transfer.request);
        return;
    }
    transfer.progress = OVERLAPPED{};
    transfer.progress.hEvent = transfer.done;
    const DWORD size = static_cast<DWORD>(transfer.bytes.size());
    const BOOL started =
        transfer.reading
            ? ReadFile(transfer.handle, transfer.bytes.data(), size, nullptr, &transfer.progress)
            : WriteFile(transfer.handle, transfer.bytes.data(), size, nullptr, &transfer.progress);
    if (!started && GetLastError() != ERROR_IO_PENDING) {
        transfer.failed = true;
        SetEvent(transfer.done);
    }
}

enum class Wait : uint8_t { Done, Woken, TimedOut, Failed };

// Until the transfer under way ends, the wake event is set or the time is over (-1: for ever). The wake
// event comes first, as a signal does before the bytes on POSIX.
Wait AwaitTransfer(Transfer& transfer, int milliseconds) {
    HANDLE events[2] = {SignalWakeEvent(), transfer.done};
    const DWORD waited = WaitForMultipleObjects(
        2, events, FALSE, milliseconds < 0 ? INFINITE : static_cast<DWORD>(milliseconds));
    if (waited == WAIT_OBJECT_0) return Wait::Woken;
    if (waited == WAIT_TIMEOUT) return Wait::TimedOut;
    if (waited != WAIT_OBJECT_0 + 1) return Wait::Failed;
    transfer.busy = false;
    if (transfer.overlapped && !transfer.failed)
        transfer.failed = !GetOverlappedResult(transfer.handle, &transfer.progress, &transfer.count, FALSE);
    return Wait::Done;
}

}  // namespace

// A transfer that the wait left under way goes on: the next call waits for the same one.
Input ReadSome(Session& session, int timeoutMilliseconds, char* bytes, std::size_t size, std::size_t& count) {
    Transfers* transfers = TransfersOf(session);
    if (transfers == nullptr) return Input::Interrupted;
    Transfer& reading = transfers->reading;
    if (!reading.busy) {
        reading.bytes.resize(std::min(size, ReadSize));
        Start(reading);
    }
    switch (AwaitTransfer(reading, timeoutMilliseconds)) {
        case Wait::TimedOut:
            return Input::Timeout;
        case Wait::Woken:
            return Input::Interrupted;
        case Wait::Failed:
            session.lineLost = true;
            return Input::Interrupted;
        case Wait::Done:
            break;
    }
    if (reading.failed || reading.count == 0) {
        session.lineLost = true;  // the other end has gone
        return Input::Interrupted;
    }
    count = reading.count;
    std::memcpy(bytes, reading.bytes.data(), count);
    return Input::Bytes;
}

// The bytes are copied for the transfer; the caller hands the same bytes again while it is under way,
// less what went before.
std::size_t WriteSome(Session& session, std::string_view bytes) {
    Transfers* transfers = TransfersOf(session);
    if (transfers == nullptr) return 0;
    Transfer& writing = transfers->writing;
    if (!writing.busy) {
        writing.bytes.assign(bytes);
        Start(writing);
    }
    const int wait = session.writeWait != nullptr ? session.writeWait() : -1;
    switch (AwaitTransfer(writing, wait)) {
        case Wait::Woken:
            // What arrived stays noted for the key wait; the event only woke this wait.
            ResetEvent(SignalWakeEvent());
            return 0;
        case Wait::TimedOut:
        case Wait::Failed:
            session.lineLost = true;
            return 0;
        case Wait::Done:
            break;
    }
    if (writing.failed || writing.count == 0) {
        session.lineLost = true;
        return 0;
    }
    return writing.count;
}

bool KeepModes(Session& session) {
    LineModes& modes = session.givenModes;
    session.holdsModes = GetConsoleMode(session.input, &modes.input) != 0;
    if (!session.holdsModes) return false;
    modes.outputIsConsole = GetConsoleMode(session.output, &modes.output) != 0;
    modes.inputCodePage = GetConsoleCP();
    modes.outputCodePage = GetConsoleOutputCP();
    return true;
}

void RestoreModes(Session& session) {
    const LineModes& modes = session.givenModes;
    SetConsoleMode(session.input, modes.input);
    SetConsoleCP(modes.inputCodePage);
    if (!modes.outputIsConsole) return;
    SetConsoleMode(session.output, modes.output);
    SetConsoleOutputCP(modes.outputCodePage);
}

}  // namespace quorvix
