/*
 * Puts the numbers of real Windows handles into a DropFile as its telnet handle and checks whether
 * ChooseCallerConnection takes them or refuses them with the expected words. A row's make function
 * supplies the number and leaves the closing of what it opened to a cleanup list, which the loop
 * runs after the checks. One Loopback serves the whole table, both as the source of the connected
 * pair and as the listening socket.
 */
#include <gtest/gtest.h>
#include <winsock2.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "door/connection.h"
#include "support/loopback_win32.h"

namespace quorvix {
namespace {

// A HANDLE is a pointer type, so it goes through an integer of pointer size first. Windows handle
// values fit in 32 bits, so the narrowing to int loses nothing.
int Number(HANDLE handle) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(handle));
}

int Number(SOCKET socket) {
    return static_cast<int>(socket);
}

// A loopback listener of this process, for the sockets made from it.
struct Loopback {
    // Owned by this object and closed in its destructor, so a Loopback is handed on by reference.
    SOCKET listener = INVALID_SOCKET;
    sockaddr_in address{};

    Loopback() { listener = test::ListenOnLoopback(address, 4); }
    ~Loopback() { closesocket(listener); }

    // The board's end of a caller's connection; the caller's end is kept in caller.
    SOCKET Accepted(SOCKET& caller) { return test::ConnectOnLoopback(listener, address, caller); }
};

struct HandleCase {
    const char* what;
    // Returns the number for commHandle. Anything opened must stay open until the check is over,
    // so its closing is appended to the vector and not done inside the function.
    std::function<int(Loopback&, std::vector<std::function<void()>>&)> make;
    const char* refusal;  // null: taken as the caller's socket
};

// Winsock knows the sockets this process made, so that a listening, an unconnected and a datagram
// socket are told apart as on Linux; a file, a pipe and a closed handle are no socket at all.
TEST(CallerConnection, TheHandleOnLine2MustBeTheCallersConnectedStreamSocket) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "quorvix-connection-test.txt";
    const HandleCase cases[] = {
        {"a connected socket",
         [](Loopback& loopback, auto& cleanups) {
             SOCKET caller = INVALID_SOCKET;
             const SOCKET accepted = loopback.Accepted(caller);
             // Captures by value, since the locals are gone by the time the cleanup runs.
             cleanups.push_back([=] {
                 closesocket(accepted);
                 closesocket(caller);
             });
             return Number(accepted);
         },
         nullptr},
        {"a listening socket", [](Loopback& loopback, auto&) { return Number(loopback.listener); },
         "a listening socket"},
        {"an unconnected socket",
         [](Loopback&, auto& cleanups) {
             const SOCKET unconnected = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
             cleanups.push_back([=] { closesocket(unconnected); });
             return Number(unconnected);
         },
         "an unconnected socket"},
        {"a datagram socket",
         [](Loopback&, auto& cleanups) {
             const SOCKET datagram = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
             cleanups.push_back([=] { closesocket(datagram); });
             return Number(datagram);
         },
         "a datagram socket"},
        {"a file",
         [&file](Loopback&, auto& cleanups) {
             // FILE_FLAG_DELETE_ON_CLOSE removes the file when the cleanup closes the handle, so
             // nothing stays in the temporary folder.
             const HANDLE opened = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                               CREATE_ALWAYS, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
             cleanups.push_back([=] { CloseHandle(opened); });
             return Number(opened);
         },
         "a file, not a socket"},
        {"a pipe",
         [](Loopback&, auto& cleanups) {
             HANDLE reading = nullptr;
             HANDLE writing = nullptr;
             CreatePipe(&reading, &writing, nullptr, 0);
             cleanups.push_back([=] {
                 CloseHandle(reading);
                 CloseHandle(writing);
             });
             return Number(writing);
         },
         "not a socket"},
        {"a handle not open", [](Loopback&, auto&) { return 40000; }, "not an open socket of this process"},
    };
    Loopback loopback;
    for (const HandleCase& c : cases) {
        std::vector<std::function<void()>> cleanups;
        DropFile drop;
        drop.commType = CommType::Telnet;
        drop.commHandle = c.make(loopback, cleanups);
        // Starts as NoHandle, so a true result that left the socket unset would fail the
        // comparison with commHandle.
        int socket = NoHandle;
        std::string error;
        const bool taken = ChooseCallerConnection(drop, "DOOR32.SYS", socket, error);
        if (c.refusal == nullptr) {
            EXPECT_TRUE(taken) << c.what << ": " << error;
            EXPECT_EQ(socket, drop.commHandle) << c.what;
        } else {
            EXPECT_FALSE(taken) << c.what;
            EXPECT_EQ(error, "DOOR32.SYS: socket handle " + std::to_string(drop.commHandle) +
                                 " (line 2) is " + c.refusal +
                                 "; the door needs the caller's connected stream socket")
                << c.what;
        }
        // The checks above are EXPECTs, so a failed row still gets here and its handles are
        // closed.
        for (const auto& cleanup : cleanups) cleanup();
    }
}

}  // namespace
}  // namespace quorvix
