// quorvix [NOSNOW] | --door FILE | --door FOLDER NODE SOCKET | --help | --version: the Quorvix information
// and application generator.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal_frontend.h"
#include "door/board_log.h"
#include "door/connection.h"
#include "door/door_frontend.h"
#include "door/drop_file.h"
#include "shell/host_text.h"
#include "shell/program.h"
#include "shell/usage.h"

namespace {

void Complain(const std::string& error) {
    quorvix::WriteText(stderr, "quorvix: " + error + "\n");
}

[[noreturn]] void RefuseDoor(const std::string& dropPath, const std::string& error) {
    Complain(error);
    if (!dropPath.empty()) quorvix::LogToBoard(dropPath, error);
    std::exit(1);
}

// Started by a board for a caller: nothing is sent to the caller before the drop file and the
// connection it names have proved usable. The caller's name becomes the application file's name as
// the terminal would name it, so the locale is the host's here too.
int RunAsDoor(int argc, char** argv) {
    std::setlocale(LC_CTYPE, "");
    const std::vector<std::string_view> arguments(argv + 2, argv + argc);
    quorvix::DoorCommand command;
    std::string error;
    if (!quorvix::ParseDoorCommand(arguments, command, error)) RefuseDoor({}, error);
    const std::string& path = command.dropPath;
    quorvix::DropFile drop;
    quorvix::FrontEnd frontEnd;
    if (!quorvix::ReadDropFile(path, drop, error)) RefuseDoor(path, error);
    if (command.socketGiven) {
        drop.commType = quorvix::CommType::Telnet;
        drop.commHandle = command.socket;
    }
    if (!quorvix::StartDoorFrontEnd(drop, path, quorvix::CloseQuorvix, frontEnd, error))
        RefuseDoor(path, error);
    quorvix::RunQuorvixForCaller({drop.firstName, drop.lastName}, frontEnd);
}

}  // namespace

int main(int argc, char** argv) {
    argv = quorvix::Utf8Arguments(argc, argv);
    const quorvix::InformationRequest request = quorvix::RequestedInformation(argc, argv);
    if (request != quorvix::InformationRequest::None)
        return quorvix::AnswerInformationRequest(request, stdout, stderr);
    if (argc >= 2 && std::string_view(argv[1]) == "--door") return RunAsDoor(argc, argv);
    quorvix::FrontEnd frontEnd;
    std::string error;
    if (!quorvix::StartTerminalFrontEnd(frontEnd, error)) {
        Complain(error);
        return 1;
    }
    quorvix::RunQuorvix(argc, argv, frontEnd);
}
