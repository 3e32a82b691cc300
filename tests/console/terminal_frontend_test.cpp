#include "console/terminal_frontend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string>

#include "console/console.h"

namespace quorvix {
namespace {

struct TerminalRun {
    int exitCode = -1;
    std::string output;  // what the terminal was sent
};

void Pause(long milliseconds) {
    timespec wait{milliseconds / 1000, milliseconds % 1000 * 1000000L};
    nanosleep(&wait, nullptr);
}

// Runs body in a child process whose terminal is a new pseudo-terminal of 80 x 25, with the terminal
// front end started on it and a screen shown; body returns the code to end with. A slow reader leaves
// the child's output waiting a while before it reads, and then reads it in small pieces.
TerminalRun RunOnATerminal(int (*body)(FrontEnd& frontEnd), bool slowReader = false) {
    int master = -1;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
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
    if (slowReader) Pause(300);
    for (;;) {
        pollfd source{master, POLLIN, 0};
        if (poll(&source, 1, 10000) <= 0) break;  // the child hangs
        if (slowReader) Pause(1);
        const ssize_t count = read(master, bytes, slowReader ? 512 : sizeof bytes);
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

// Screens of a cell in a colour and a character of its own each time, so that every frame rewrites
// them all: far more than a pseudo-terminal holds while nobody reads it.
int ShowChangingScreens(FrontEnd& frontEnd) {
    for (int frame = 0; frame < 12; ++frame) {
        for (int cell = 0; cell < ScreenColumns * ScreenRows; ++cell) {
            console.screen[static_cast<std::size_t>(2 * cell)] =
                static_cast<uint8_t>('!' + (cell + frame) % 90);
            console.screen[static_cast<std::size_t>(2 * cell + 1)] =
                static_cast<uint8_t>(1 + (cell * 7 + frame) % 127);
        }
        frontEnd.show(console);
    }
    frontEnd.shutdown({});
    return 0;
}

int ShowChangingScreensWithoutBlocking(FrontEnd& frontEnd) {
    fcntl(STDOUT_FILENO, F_SETFL, fcntl(STDOUT_FILENO, F_GETFL) | O_NONBLOCK);
    return ShowChangingScreens(frontEnd);
}

// The writer is a function of what it showed before: bytes lost on the way would show as a difference
// from the run whose terminal takes every byte at once.
TEST(TerminalFrontEnd, ANonBlockingTerminalWithASlowReaderGetsEveryFrameWhole) {
    const TerminalRun whole = RunOnATerminal(ShowChangingScreens);
    const TerminalRun slow = RunOnATerminal(ShowChangingScreensWithoutBlocking, true);
    ASSERT_EQ(whole.exitCode, 0);
    EXPECT_EQ(slow.exitCode, 0);
    EXPECT_GT(whole.output.size(), 100000u) << "too little to fill the terminal";
    EXPECT_EQ(slow.output.size(), whole.output.size());
    EXPECT_TRUE(slow.output == whole.output) << "the frames did not arrive as they were written";
}

}  // namespace
}  // namespace quorvix
