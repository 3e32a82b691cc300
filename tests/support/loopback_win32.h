// Loopback sockets for the Windows tests of the transport and the caller's connection, and for the test
// board: a listener on a free port, and a connection made to it.
#pragma once

#include <winsock2.h>

namespace quorvix::test {

// Starts Winsock and listens on a free loopback port, whose address is left in address; INVALID_SOCKET
// where any step fails.
inline SOCKET ListenOnLoopback(sockaddr_in& address, int backlog) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return INVALID_SOCKET;
    const SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (listener == INVALID_SOCKET) return INVALID_SOCKET;
    address = sockaddr_in{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listener, backlog) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        closesocket(listener);
        return INVALID_SOCKET;
    }
    return listener;
}

// A connection to the listener at address: the connecting end in caller, the accepted end returned.
inline SOCKET ConnectOnLoopback(SOCKET listener, const sockaddr_in& address, SOCKET& caller) {
    caller = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    connect(caller, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    return accept(listener, nullptr, nullptr);
}

}  // namespace quorvix::test
