#include <winsock2.h>

#include <cstdint>

#include "door/door_line.h"
#include "door/drop_file.h"

namespace quorvix {

namespace {

constexpr UINT Cp437 = 437;

}  // namespace

void UseCallerLine(Session& session, int socket) {
    if (socket == NoHandle) {
        session.input = GetStdHandle(STD_INPUT_HANDLE);
        session.output = GetStdHandle(STD_OUTPUT_HANDLE);
        return;
    }
    session.input = session.output = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(socket));
}

// Windows raises no signal for a closed connection.
void PrepareCallerLine() {}

// The console's own line editing, echo and Ctrl-C handling off, its keys as the sequences a terminal
// sends; its output takes the sequences and the code page 437 bytes as they are.
void MakeLineRaw(Session& session) {
    const LineModes& given = session.givenModes;
    session.holdsModes =
        SetConsoleMode(session.input, ENABLE_EXTENDED_FLAGS | ENABLE_VIRTUAL_TERMINAL_INPUT) != 0;
    SetConsoleCP(Cp437);
    if (!given.outputIsConsole) return;
    SetConsoleMode(session.output, given.output | ENABLE_PROCESSED_OUTPUT |
                                       ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN);
    SetConsoleOutputCP(Cp437);
}

// Winsock may not know the socket (under Wine, one that another process made); the option is then not set.
void SendEachAnswerAtOnce(Session& session) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return;
    const BOOL on = TRUE;
    setsockopt(reinterpret_cast<SOCKET>(session.output), IPPROTO_TCP, TCP_NODELAY,
               reinterpret_cast<const char*>(&on), sizeof on);
}

}  // namespace quorvix
