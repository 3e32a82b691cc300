#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "console/session.h"

namespace quorvix {
namespace {

int endsAsked = 0;

// A reader who never reads, on a pipe and on a socket left blocking: with a writeWait the write gives up
// once it is over, and the line counts as lost.
TEST(Session, AWriteToAReaderWhoNeverReadsEndsWithTheWriteWait) {
    for (const bool socket : {false, true}) {
        int ends[2] = {-1, -1};
        ASSERT_EQ(socket ? socketpair(AF_UNIX, SOCK_STREAM, 0, ends) : pipe(ends), 0);
        Session session;
        session.output = socket ? ends[0] : ends[1];
        session.socket = socket;
        session.writeWait = [] { return 100; };
        session.endIfOver = [] { ++endsAsked; };
        endsAsked = 0;
        Send(session, std::string(8 << 20, 'x'));
        EXPECT_TRUE(session.lineLost) << (socket ? "socket" : "pipe");
        EXPECT_GE(endsAsked, 1) << (socket ? "socket" : "pipe");
        close(ends[0]);
        close(ends[1]);
    }
}

}  // namespace
}  // namespace quorvix
