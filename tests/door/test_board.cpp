// A board for the door's end-to-end test on Windows, as Mystic and Synchronet for Windows start a door:
//   test_board [--send-buffer BYTES] DROPFILE PROGRAM [ARGUMENT...]
// listens on a loopback port (printed as "listening on PORT"), accepts one caller, makes the accepted
// socket inheritable, writes its handle into line 2 of the DOOR32.SYS at DROPFILE (the rest of the
// file as the test wrote it), starts PROGRAM with its arguments, handles inherited, and waits for it.
// Its exit code is the program's; 2 when the board itself fails. The board keeps its own copy of the
// socket until the program ends, as a board that takes the caller back does. With --send-buffer the
// socket's send buffer is made that small, so that a caller who reads nothing soon keeps a write
// waiting.
#include <winsock2.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/loopback_win32.h"

namespace {

// The board's own console is the sysop's, not the caller's: its break keys are the door's to take.
BOOL WINAPI IgnoreBreakKeys(DWORD event) {
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

int Fail(const char* what) {
    std::fprintf(stderr, "test_board: %s failed (%lu, %d)\n", what, GetLastError(), WSAGetLastError());
    return 2;
}

// The quoting CommandLineToArgvW undoes: backslashes are literal except before a quote.
std::wstring Quoted(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

bool WriteHandle(const wchar_t* path, SOCKET socket) {
    std::vector<std::string> lines;
    {
        std::ifstream in(path, std::ios::binary);
        std::string line;
        while (std::getline(in, line)) lines.push_back(line);
    }
    if (lines.size() < 2) return false;
    lines[1] = std::to_string(static_cast<unsigned long long>(socket)) + "\r";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (const std::string& line : lines) out << line << '\n';
    return static_cast<bool>(out.flush());
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    int sendBuffer = 0;
    if (argc > 2 && std::wstring(argv[1]) == L"--send-buffer") {
        sendBuffer = static_cast<int>(std::wcstol(argv[2], nullptr, 10));
        argc -= 2;
        argv += 2;
    }
    if (argc < 3) {
        std::fprintf(stderr, "usage: test_board [--send-buffer BYTES] DROPFILE PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    SetConsoleCtrlHandler(IgnoreBreakKeys, TRUE);
    sockaddr_in address;
    const SOCKET listener = quorvix::test::ListenOnLoopback(address, 1);
    if (listener == INVALID_SOCKET) return Fail("listening");
    std::printf("listening on %u\n", ntohs(address.sin_port));
    std::fflush(stdout);

    const SOCKET caller = accept(listener, nullptr, nullptr);
    if (caller == INVALID_SOCKET) return Fail("accept");
    closesocket(listener);
    if (sendBuffer > 0 && setsockopt(caller, SOL_SOCKET, SO_SNDBUF,
                                     reinterpret_cast<const char*>(&sendBuffer), sizeof sendBuffer) != 0)
        return Fail("setsockopt");
    if (!SetHandleInformation(reinterpret_cast<HANDLE>(caller), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT))
        return Fail("SetHandleInformation");
    if (!WriteHandle(argv[1], caller)) return Fail("writing the drop file");

    std::wstring command = Quoted(argv[2]);
    for (int i = 3; i < argc; ++i) command += L" " + Quoted(argv[i]);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process))
        return Fail("CreateProcessW");
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 2;
    GetExitCodeProcess(process.hProcess, &code);
    closesocket(caller);
    return static_cast<int>(code);
}
