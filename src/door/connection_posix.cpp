/*
 * Questions the kernel about a descriptor without reading or writing its data: first whether it is
 * open and a socket, then the socket's type, listening state and peer.
 */
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "door/connection_platform.h"

namespace quorvix {

namespace {

bool IsOpen(int descriptor) {
    return fcntl(descriptor, F_GETFL) != -1;
}

}  // namespace

std::string_view NotTheCallersSocket(int descriptor, bool& isSocket) {
    struct stat status {};
    isSocket = false;
    if (fstat(descriptor, &status) != 0) return "not an open socket of this process";
    if (!S_ISSOCK(status.st_mode)) return S_ISREG(status.st_mode) ? "a file, not a socket" : "not a socket";
    // Set before the checks below, so that a socket they refuse is not mistaken for standard I/O.
    isSocket = true;
    int type = 0;
    int listening = 0;
    socklen_t size = sizeof type;
    if (getsockopt(descriptor, SOL_SOCKET, SO_TYPE, &type, &size) != 0 || type != SOCK_STREAM)
        return "a datagram socket";
    // getsockopt writes the length back into size, so it is set anew before each call.
    size = sizeof listening;
    if (getsockopt(descriptor, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening != 0)
        return "a listening socket";
    sockaddr_storage peer{};
    size = sizeof peer;
    // Only success counts, as it needs a connected peer; the address goes unused.
    if (getpeername(descriptor, reinterpret_cast<sockaddr*>(&peer), &size) != 0)
        return "an unconnected socket";
    return {};
}

bool IsOpenStandardHandle(int descriptor) {
    return descriptor >= STDIN_FILENO && descriptor <= STDERR_FILENO && IsOpen(descriptor);
}

bool StandardIoOpen() {
    return IsOpen(STDIN_FILENO) && IsOpen(STDOUT_FILENO);
}

}  // namespace quorvix
