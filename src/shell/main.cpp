// quorvix [NOSNOW] | --help | --version: the Quorvix information and application generator.
#include <cstdio>
#include <string>

#include "console/terminal_frontend.h"
#include "shell/program.h"
#include "shell/usage.h"

int main(int argc, char** argv) {
    const quorvix::InformationRequest request = quorvix::RequestedInformation(argc, argv);
    if (request != quorvix::InformationRequest::None)
        return quorvix::AnswerInformationRequest(request, stdout, stderr);
    quorvix::FrontEnd frontEnd;
    std::string error;
    if (!quorvix::StartTerminalFrontEnd(frontEnd, error)) {
        std::fprintf(stderr, "quorvix: %s\n", error.c_str());
        return 1;
    }
    quorvix::RunQuorvix(argc, argv, frontEnd);
}
