#include <winsock2.h>

#include <cstdint>

#include "door/connection_platform.h"

namespace quorvix {

namespace {

HANDLE HandleOf(int handle) {
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(handle));
}

bool WinsockStarted() {
    static const bool started = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return started;
}

// Where Winsock knows the socket (Windows' own provider), what it says of it; empty where it does not
// know it. Wine's Winsock knows no socket another process made, though the handle reads and writes.
std::string_view WhatWinsockSays(SOCKET socket) {
    if (!WinsockStarted()) return {};
    int type = 0;
    int size = sizeof type;
    if (getsockopt(socket, SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size) != 0) return {};
    if (type != SOCK_STREAM) return "a datagram socket";
    BOOL listening = FALSE;
    size = sizeof listening;
    if (getsockopt(socket, SOL_SOCKET, SO_ACCEPTCONN, reinterpret_cast<char*>(&listening), &size) == 0 &&
        listening)
        return "a listening socket";
    sockaddr_storage peer{};
    size = sizeof peer;
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return "an unconnected socket";
    return {};
}

bool IsOpenHandle(HANDLE handle) {
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return false;
    SetLastError(NO_ERROR);
    return GetFileType(handle) != FILE_TYPE_UNKNOWN || GetLastError() == NO_ERROR;
}

}  // namespace

// A socket is a "pipe" to GetFileType, but no named pipe: GetNamedPipeInfo refuses it.
std::string_view NotTheCallersSocket(int handle, bool& isSocket) {
    isSocket = false;
    const HANDLE file = HandleOf(handle);
    SetLastError(NO_ERROR);
    const DWORD type = GetFileType(file);
    if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return "not an open socket of this process";
    if (type == FILE_TYPE_DISK) return "a file, not a socket";
    if (type != FILE_TYPE_PIPE || GetNamedPipeInfo(file, nullptr, nullptr, nullptr, nullptr))
        return "not a socket";
    isSocket = true;
    return WhatWinsockSays(reinterpret_cast<SOCKET>(file));
}

// No handle has the numbers 0-2: they are the standard descriptors' numbers of the boards that mean
// standard input and output by them.
bool IsOpenStandardHandle(int handle) {
    return handle >= 0 && handle <= 2 && StandardIoOpen();
}

bool StandardIoOpen() {
    return IsOpenHandle(GetStdHandle(STD_INPUT_HANDLE)) && IsOpenHandle(GetStdHandle(STD_OUTPUT_HANDLE));
}

}  // namespace quorvix
