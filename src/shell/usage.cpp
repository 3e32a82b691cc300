#include "shell/usage.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "shell/host_text.h"
#include "shell/version.h"

namespace quorvix {

namespace {

constexpr std::string_view UsageText =
    "Usage: quorvix [NOSNOW]\n"
    "       quorvix --door FILE | --door FOLDER NODE SOCKET\n"
    "       quorvix --help | --version\n"
    "\n"
    "The Quorvix network's information and application generator: a full-screen\n"
    "program for a terminal of at least 80 x 25 that shows the network's\n"
    "information pages, its conference and system listings and its nodelist, and\n"
    "writes a membership application file.\n"
    "\n"
    "  NOSNOW     turn off the retrace wait of old colour adapters (any letter case;\n"
    "             on a terminal it changes nothing you can see)\n"
    "  --door FILE\n"
    "             run as a BBS door for the caller that the drop file FILE\n"
    "             (DOOR32.SYS, DOOR.SYS or DORINFOn.DEF) describes: code page 437\n"
    "             and ANSI over the board's telnet socket or standard input and\n"
    "             output (\"Running as a door\" in the README); Magicka's form\n"
    "             FOLDER NODE SOCKET reads FOLDER/nodeNODE/door32.sys\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Files, in the current directory (names in any letter case):\n"
    "  QUORVIX.CNF    the conference listing (menu item D)\n"
    "  QUORVIX.BBS    the listing of member systems (item E)\n"
    "  QUORLIST.nnn   the nodelist (item F); the newest one is read\n"
    "  LASTNAME.APL   the application file that item J writes\n"
    "\n"
    "The keys of every screen are in the section \"Keys\" of the README and in\n"
    "quorvix(1).\n";

}  // namespace

InformationRequest RequestedInformation(int argc, char** argv) {
    if (argc < 2) return InformationRequest::None;
    const std::string_view first = argv[1];
    if (first == "--help") return InformationRequest::Help;
    if (first == "--version") return InformationRequest::Version;
    return InformationRequest::None;
}

std::string InformationText(InformationRequest request) {
    switch (request) {
        case InformationRequest::Help:
            return std::string(UsageText);
        case InformationRequest::Version:
            return "quorvix " + std::string(QuorvixVersion) + "\n";
        case InformationRequest::None:
            break;
    }
    return {};
}

int AnswerInformationRequest(InformationRequest request, std::FILE* out, std::FILE* errors) {
    const std::string text = InformationText(request);
    const bool written = WriteText(out, text);
    if (std::fflush(out) == 0 && written) return 0;
    std::fprintf(errors, "quorvix: cannot write to standard output: %s\n", std::strerror(errno));
    return 1;
}

}  // namespace quorvix
