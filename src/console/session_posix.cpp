#include <limits.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "console/session_io.h"
#include "console/terminal_signals.h"

namespace quorvix {

namespace {

// A descriptor someone else made non-blocking is waited on rather than changed: a board shares it with
// the door, a shell with the terminal. A reader who stops reading keeps the wait going, so that an
// ending signal must be able to end it, and so must the session's writeWait: past it the line is lost.
// True when the descriptor takes bytes now.
bool WaitUntilWritable(Session& session) {
    pollfd sources[2] = {{session.output, POLLOUT, 0}, {SignalWakeDescriptor(), POLLIN, 0}};
    const int ready = poll(sources, 2, session.writeWait != nullptr ? session.writeWait() : -1);
    if (ready == 0 || (ready < 0 && errno != EINTR)) session.lineLost = true;
    if ((sources[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) session.lineLost = true;
    if (sources[1].revents != 0) {
        // What arrived stays noted for the key wait; the pipe only woke this wait.
        char drained[64];
        while (read(SignalWakeDescriptor(), drained, sizeof drained) > 0) {
        }
    }
    return ready > 0 && (sources[0].revents & POLLOUT) != 0 && !session.lineLost;
}

// One write of the descriptor. With a writeWait it never blocks past it: a socket is written without
// waiting, anything else only once it takes bytes, and then no more than a pipe takes at once.
ssize_t WriteOnce(Session& session, std::string_view bytes) {
    const bool bounded = session.writeWait != nullptr;
    if (session.socket)
        return send(session.output, bytes.data(), bytes.size(), MSG_NOSIGNAL | (bounded ? MSG_DONTWAIT : 0));
    if (!bounded) return write(session.output, bytes.data(), bytes.size());
    if (!WaitUntilWritable(session)) {
        errno = EINTR;
        return -1;
    }
    return write(session.output, bytes.data(), std::min<std::size_t>(bytes.size(), PIPE_BUF));
}

}  // namespace

// EINTR from a blocking write that sent nothing is no failure: the caller looks for an ending signal.
std::size_t WriteSome(Session& session, std::string_view bytes) {
    const ssize_t sent = WriteOnce(session, bytes);
    if (sent > 0) return static_cast<std::size_t>(sent);
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        WaitUntilWritable(session);
    } else if (sent == 0 || errno != EINTR) {
        session.lineLost = true;
    }
    return 0;
}

Input ReadSome(Session& session, int timeoutMilliseconds, char* bytes, std::size_t size, std::size_t& count) {
    pollfd sources[2] = {{session.input, POLLIN, 0}, {SignalWakeDescriptor(), POLLIN, 0}};
    const int ready = poll(sources, 2, timeoutMilliseconds);
    if (ready == 0) return Input::Timeout;
    if (ready < 0) {
        if (errno != EINTR) session.lineLost = true;  // the line cannot be read any more
        return Input::Interrupted;
    }
    if (sources[1].revents != 0) return Input::Interrupted;
    const ssize_t got = read(session.input, bytes, size);
    if (got < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return Input::Interrupted;
    if (got <= 0) {
        session.lineLost = true;  // the other end has gone
        return Input::Interrupted;
    }
    count = static_cast<std::size_t>(got);
    return Input::Bytes;
}

bool KeepModes(Session& session) {
    session.holdsModes = isatty(session.input) && tcgetattr(session.input, &session.givenModes) == 0;
    return session.holdsModes;
}

void RestoreModes(Session& session) {
    tcsetattr(session.input, TCSADRAIN, &session.givenModes);
}

}  // namespace quorvix
