/*
 * Points a session at the caller's socket, or leaves its channel as it stands for NoHandle, and
 * sets up the signal, terminal and socket options around it.
 */
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <termios.h>

#include <csignal>

#include "door/door_line.h"
#include "door/drop_file.h"

namespace quorvix {

void UseCallerLine(Session& session, int socket) {
    if (socket == NoHandle) return;
    session.input = session.output = socket;
}

void PrepareCallerLine() {
    std::signal(SIGPIPE, SIG_IGN);  // a closed connection shows as EPIPE instead
}

void MakeLineRaw(Session& session) {
    // The change is made on a copy, so givenModes still holds the modes from before.
    termios raw = session.givenModes;
    cfmakeraw(&raw);
    session.holdsModes = tcsetattr(session.input, TCSANOW, &raw) == 0;
}

void SendEachAnswerAtOnce(Session& session) {
    const int on = 1;
    setsockopt(session.output, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

}  // namespace quorvix
