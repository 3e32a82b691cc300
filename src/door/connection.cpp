/*
 * Turns the words after --door into a drop file path and perhaps a socket, and, as a separate
 * step, settles from a parsed drop file whether the caller is on a socket or on standard input and
 * output. Both steps return false with error filled when they refuse; the second leaves doubtful
 * handles to the platform's probes.
 */
#include "door/connection.h"

#include <charconv>

#include "door/connection_platform.h"

namespace quorvix {

namespace {

constexpr int LargestDescriptor = 1 << 20;

// The whole text must be the number: "12x" stops before its end and is refused, as are a leading
// space and an overflow. value may be written even when the result is false.
bool WholeNumber(std::string_view text, int largest, int& value) {
    const char* end = text.data() + text.size();
    const auto [stop, problem] = std::from_chars(text.data(), end, value);
    return !text.empty() && problem == std::errc() && stop == end && value >= 0 && value <= largest;
}

}  // namespace

bool ParseDoorCommand(std::span<const std::string_view> arguments, DoorCommand& command, std::string& error) {
    command = DoorCommand{};
    if (arguments.empty() || arguments[0].empty()) {
        error = "--door needs the path of the drop file (DOOR32.SYS, DOOR.SYS or DORINFOn.DEF)";
        return false;
    }
    int node = 0;
    int socket = 0;
    // Without a numeric second word and a third one, the first word is itself the drop file's
    // path.
    if (arguments.size() < 3 || !WholeNumber(arguments[1], LargestDescriptor, node)) {
        command.dropPath = std::string(arguments[0]);
        return true;
    }
    if (!WholeNumber(arguments[2], LargestDescriptor, socket)) {
        error = "--door " + std::string(arguments[0]) + " " + std::string(arguments[1]) + ": the socket \"" +
                std::string(arguments[2]).substr(0, 24) + "\" after the node number is no descriptor number";
        return false;
    }
    std::string folder(arguments[0]);
    // "/bbs/" with node 3 gives "/bbs/node3/door32.sys"; the size test keeps a lone "/" from
    // becoming empty.
    if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    command.dropPath = folder + "/node" + std::to_string(node) + "/door32.sys";
    command.socketGiven = true;
    command.socket = socket;
    return true;
}

bool ChooseCallerConnection(const DropFile& drop, const std::string& path, int& socket, std::string& error) {
    socket = NoHandle;
    if (drop.kind == DropFileKind::Door32Sys && drop.commType == CommType::Serial) {
        error = path +
                ": comm type 1 (a serial port) is not supported; the board must give the door a "
                "telnet socket (2) or standard input and output (0)";
        return false;
    }
    const int handle = drop.commHandle;
    const bool named = drop.kind == DropFileKind::Door32Sys && drop.commType == CommType::Telnet;
    if (named && handle != NoHandle) {
        bool isSocket = false;
        const std::string_view instead = NotTheCallersSocket(handle, isSocket);
        if (instead.empty()) {
            socket = handle;
            return true;
        }
        // A pipe on descriptor 0 falls through to standard I/O, but a listening socket there is
        // refused, since isSocket is set.
        if (isSocket || !IsOpenStandardHandle(handle)) {
            error = path + ": socket handle " + std::to_string(handle) + " (line 2) is " +
                    std::string(instead) + "; the door needs the caller's connected stream socket";
            return false;
        }
    }
    if (!StandardIoOpen()) {
        error = path + ": the caller is on standard input and output, and one of them is closed";
        return false;
    }
    // socket is still NoHandle here, which stands for standard I/O.
    return true;
}

}  // namespace quorvix
