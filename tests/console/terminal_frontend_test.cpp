#include "console/terminal_frontend.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "console/console.h"

namespace quorvix {
namespace {

struct TerminalRun {
    int exitCode = -1;
    std::string output;  // what the terminal was sent
};

// Runs body in a child process whose terminal is a new pseudo-terminal, with the terminal front end
// started on it and a screen shown; body returns the code to end with.
TerminalRun RunOnATerminal(int (*body)(FrontEnd& frontEnd)) {
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, nullptr);
    if (child == 0) {
        setenv("TERM", "xterm-256color", 1);
        FrontEnd frontEnd;
        std::string error;
        if (!StartTerminalFrontEnd(frontEnd, error)) _exit(90);
        InitConsole(frontEnd);
        frontEnd.show(console);
        _exit(body(frontEnd));
    }
    TerminalRun run;
    if (child < 0) return run;
    char bytes[4096];
    for (;;) {
        pollfd source{master, POLLIN, 0};
        if (poll(&source, 1, 10000) <= 0) break;  // the child hangs
        const ssize_t count = read(master, bytes, sizeof bytes);
        if (count <= 0) break;  // the child has ended and closed the terminal
        run.output.append(bytes, static_cast<std::size_t>(count));
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(master);
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    return run;
}

constexpr const char* AlternateScreenOff = "\x1b[?1049l";
constexpr const char* AlternateScreenOn = "\x1b[?1049h";

TEST(TerminalFrontEnd, AnEndingSignalDuringLongWorkEndsTheRunAtTheNextCheck) {
    const TerminalRun run = RunOnATerminal([](FrontEnd& frontEnd) {
        raise(SIGTERM);
        if (frontEnd.pollSignals != nullptr) frontEnd.pollSignals();
        return 0;
    });
    EXPECT_EQ(run.exitCode, 128 + SIGTERM);
    EXPECT_NE(run.output.find(AlternateScreenOff), std::string::npos) << "the terminal was given back";
}

// The child leads a session of its own that no shell controls, where the system does not stop a
// process for SIGTSTP: the program gives the terminal back, goes on at once and takes it again.
TEST(TerminalFrontEnd, AStopDuringLongWorkGivesTheTerminalBackAndTakesItAgain) {
    const TerminalRun run = RunOnATerminal([](FrontEnd& frontEnd) {
        raise(SIGTSTP);
        if (frontEnd.pollSignals != nullptr) frontEnd.pollSignals();
        raise(SIGTERM);
        if (frontEnd.pollSignals != nullptr) frontEnd.pollSignals();
        return 0;
    });
    EXPECT_EQ(run.exitCode, 128 + SIGTERM);
    const std::size_t givenBack = run.output.find(AlternateScreenOff);
    ASSERT_NE(givenBack, std::string::npos);
    EXPECT_NE(run.output.find("\x1b[0 q"), std::string::npos) << "the user's own cursor shape";
    const std::size_t takenAgain = run.output.find(AlternateScreenOn, givenBack);
    ASSERT_NE(takenAgain, std::string::npos) << "the terminal was not taken again";
    EXPECT_NE(run.output.find(AlternateScreenOff, takenAgain), std::string::npos) << "given back at the end";
}

}  // namespace
}  // namespace quorvix
