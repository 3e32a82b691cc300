// quorvix [NOSNOW]: the Quorvix information and application generator.
#include <cstdio>
#include <string>

#include "console/terminal_frontend.h"
#include "shell/program.h"

int main(int argc, char** argv) {
    quorvix::FrontEnd frontEnd;
    std::string error;
    if (!quorvix::StartTerminalFrontEnd(frontEnd, error)) {
        std::fprintf(stderr, "quorvix: %s\n", error.c_str());
        return 1;
    }
    quorvix::RunQuorvix(argc, argv, frontEnd);
}
