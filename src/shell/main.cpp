// quorvix [NOSNOW] | --door FILE | --help | --version: the Quorvix information and application generator.
#include <cstdio>
#include <string>
#include <string_view>

#include "console/terminal_frontend.h"
#include "door/door_frontend.h"
#include "door/drop_file.h"
#include "shell/program.h"
#include "shell/usage.h"

namespace {

// Started by a board for a caller: nothing is sent to the caller before the drop file and the
// connection it names have proved usable.
int RunAsDoor(int argc, char** argv) {
    if (argc < 3 || *argv[2] == '\0') {
        std::fputs("quorvix: --door needs the path of the drop file (DOOR32.SYS, DOOR.SYS or DORINFOn.DEF)\n",
                   stderr);
        return 1;
    }
    const std::string path = argv[2];
    quorvix::DropFile drop;
    quorvix::FrontEnd frontEnd;
    std::string error;
    if (!quorvix::ReadDropFile(path, drop, error) ||
        !quorvix::StartDoorFrontEnd(drop, path, quorvix::CloseQuorvix, frontEnd, error)) {
        std::fprintf(stderr, "quorvix: %s\n", error.c_str());
        return 1;
    }
    quorvix::RunQuorvixForCaller({drop.firstName, drop.lastName}, frontEnd);
}

}  // namespace

int main(int argc, char** argv) {
    const quorvix::InformationRequest request = quorvix::RequestedInformation(argc, argv);
    if (request != quorvix::InformationRequest::None)
        return quorvix::AnswerInformationRequest(request, stdout, stderr);
    if (argc >= 2 && std::string_view(argv[1]) == "--door") return RunAsDoor(argc, argv);
    quorvix::FrontEnd frontEnd;
    std::string error;
    if (!quorvix::StartTerminalFrontEnd(frontEnd, error)) {
        std::fprintf(stderr, "quorvix: %s\n", error.c_str());
        return 1;
    }
    quorvix::RunQuorvix(argc, argv, frontEnd);
}
