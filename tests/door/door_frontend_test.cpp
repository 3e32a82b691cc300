#include "door/door_frontend.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <csignal>
#include <string>

#include "console/console.h"

namespace quorvix {
namespace {

[[noreturn]] void TimeUp() {
    EndProgram(0, {});
}

// A door whose caller is on a terminal of this machine, started on a new pseudo-terminal in a child
// process, a screen shown, and then killed by signal. The test keeps the terminal's other side open,
// so its modes can be read after the child has gone.
struct CrashedDoor {
    int endedBy = 0;  // the signal that ended the child
    termios before{};
    termios after{};
};

CrashedDoor CrashOnATerminal(int signal) {
    CrashedDoor crash;
    int master = -1;
    int terminal = -1;
    if (openpty(&master, &terminal, nullptr, nullptr, nullptr) != 0) return crash;
    tcgetattr(terminal, &crash.before);
    const pid_t child = fork();
    if (child == 0) {
        close(master);
        if (login_tty(terminal) != 0) _exit(90);
        DropFile drop;
        drop.kind = DropFileKind::DoorSys;
        FrontEnd frontEnd;
        std::string error;
        if (!StartDoorFrontEnd(drop, "DOOR.SYS", TimeUp, frontEnd, error)) _exit(91);
        InitConsole(frontEnd);
        frontEnd.show(console);
        raise(signal);
        _exit(92);
    }
    // Read what the door sends until it has ended, for ten seconds at most.
    int status = 0;
    bool ended = false;
    for (int tick = 0; tick < 1000 && !ended; ++tick) {
        pollfd source{master, POLLIN, 0};
        char bytes[4096];
        if (poll(&source, 1, 10) > 0 && read(master, bytes, sizeof bytes) < 0) break;
        ended = waitpid(child, &status, WNOHANG) == child;
    }
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    if (WIFSIGNALED(status)) crash.endedBy = WTERMSIG(status);
    tcgetattr(terminal, &crash.after);
    close(terminal);
    close(master);
    return crash;
}

TEST(DoorFrontEnd, ADoorOnATerminalThatCrashesGivesTheTerminalItsModesBack) {
    const CrashedDoor crash = CrashOnATerminal(SIGSEGV);
    EXPECT_NE(crash.endedBy, SIGKILL) << "the door hung instead of ending";
    constexpr tcflag_t LineModes = ICANON | ECHO | ISIG;
    EXPECT_EQ(crash.after.c_lflag & LineModes, crash.before.c_lflag & LineModes) << "the terminal stays raw";
    EXPECT_EQ(crash.after.c_iflag, crash.before.c_iflag);
    EXPECT_EQ(crash.after.c_oflag, crash.before.c_oflag);
}

}  // namespace
}  // namespace quorvix
