/*
 * Runs the Windows reads and writes of a session over real channels, once on a socket and once on
 * pipes. Each test builds a Line, acts as the peer through its Peer methods, and calls ReadSome,
 * WriteSome or Send on the session at the other end. The outcome is judged by the bytes, by the
 * Input value and by lineLost, which tells a lost line from a mere interruption. The signals have
 * to be installed first, which the fixture does, because the wake event is shared by the whole
 * process.
 */
#include <gtest/gtest.h>
#include <winsock2.h>

#include <string>

#include "console/session_io.h"
#include "console/terminal_signals.h"
#include "support/loopback_win32.h"

namespace quorvix {
namespace {

// The session's channel and the other end of it: a connected loopback socket, read and written
// overlapped, or a pipe each way, read and written on threads.
struct Line {
    bool socket = false;
    Session session;
    HANDLE peerReads = nullptr;   // what the session writes comes out here
    HANDLE peerWrites = nullptr;  // and what is written here reaches the session

    explicit Line(bool isSocket) : socket(isSocket) {
        session.socket = socket;
        if (socket) {
            sockaddr_in address;
            const SOCKET listener = test::ListenOnLoopback(address, 1);
            SOCKET peer = INVALID_SOCKET;
            const SOCKET accepted = test::ConnectOnLoopback(listener, address, peer);
            // The listener was needed for this one connection only; the accepted socket lives on
            // without it.
            closesocket(listener);
            // A socket carries both directions, so a single handle serves as input and output
            // here, and likewise on the peer's side.
            session.input = session.output = reinterpret_cast<HANDLE>(accepted);
            peerReads = peerWrites = reinterpret_cast<HANDLE>(peer);
            return;
        }
        CreatePipe(&session.input, &peerWrites, nullptr, 0);
        // A small buffer, so a peer that doesn't read soon holds up the writer.
        CreatePipe(&peerReads, &session.output, nullptr, 4096);
    }

    void PeerWrites(std::string_view bytes) const {
        DWORD written = 0;
        WriteFile(peerWrites, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    }

    // Waits for data and returns what one read brings, which may be less than size; a caller that
    // needs an exact count has to loop. A failed read gives an empty string.
    std::string PeerReads(std::size_t size) const {
        std::string bytes(size, '\0');
        DWORD read = 0;
        ReadFile(peerReads, bytes.data(), static_cast<DWORD>(size), &read, nullptr);
        bytes.resize(read);
        return bytes;
    }

    // The other end goes away: the socket closed, the pipe's writing end closed.
    void PeerHangsUp() {
        // On a socket this ends both directions, as peerReads is the same handle; on pipes
        // peerReads stays open.
        if (socket) {
            closesocket(reinterpret_cast<SOCKET>(peerWrites));
        } else {
            CloseHandle(peerWrites);
        }
        peerWrites = nullptr;
    }

    const char* Kind() const { return socket ? "socket" : "pipe"; }
};

// Makes one ReadSome call, for 64 bytes at most. The text is empty unless bytes came, so the
// reason has to be taken from input.
std::string Read(Session& session, int milliseconds, Input& input) {
    char bytes[64];
    std::size_t count = 0;
    input = ReadSome(session, milliseconds, bytes, sizeof bytes, count);
    return input == Input::Bytes ? std::string(bytes, count) : std::string();
}

class WindowsTransport : public testing::Test {
   protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without the
    // signals.
    void SetUp() override { ASSERT_TRUE(InstallSignals({})); }
};

TEST_F(WindowsTransport, BytesThatCameAreReadAndAReadThatTimedOutGoesOnUntilTheyCome) {
    for (const bool socket : {true, false}) {
        Line line(socket);
        Input input = Input::Timeout;
        line.PeerWrites("abc");
        EXPECT_EQ(Read(line.session, 5000, input), "abc") << line.Kind();
        // Nothing has been sent, so this wait runs out. The bytes written afterwards must still
        // arrive whole, even if a read begun here is the one that receives them.
        EXPECT_EQ(Read(line.session, 50, input), "") << line.Kind();
        EXPECT_EQ(input, Input::Timeout) << line.Kind();
        line.PeerWrites("late");
        EXPECT_EQ(Read(line.session, 5000, input), "late") << line.Kind() << ": nothing lost to the wait";
        EXPECT_FALSE(line.session.lineLost) << line.Kind();
    }
}

TEST_F(WindowsTransport, TheWakeEventInterruptsTheWaitAndTheLineStays) {
    for (const bool socket : {true, false}) {
        Line line(socket);
        Input input = Input::Timeout;
        // Set before the read begins, so the wait has to notice a wake that is already there.
        SetEvent(SignalWakeEvent());
        EXPECT_EQ(Read(line.session, 5000, input), "") << line.Kind();
        EXPECT_EQ(input, Input::Interrupted) << line.Kind();
        EXPECT_FALSE(line.session.lineLost) << line.Kind();
        // Takes the wake back, so that the next read can report the key rather than another
        // interruption.
        TakeArrivedSignals();
        line.PeerWrites("k");
        EXPECT_EQ(Read(line.session, 5000, input), "k") << line.Kind();
    }
}

TEST_F(WindowsTransport, TheOtherEndGoneIsALostLine) {
    for (const bool socket : {true, false}) {
        Line line(socket);
        Input input = Input::Timeout;
        line.PeerHangsUp();
        EXPECT_EQ(Read(line.session, 5000, input), "") << line.Kind();
        // Input gives the same value as for a wake; only lineLost shows that the peer has gone.
        EXPECT_EQ(input, Input::Interrupted) << line.Kind();
        EXPECT_TRUE(line.session.lineLost) << line.Kind();
    }
}

TEST_F(WindowsTransport, WrittenBytesReachTheOtherEnd) {
    for (const bool socket : {true, false}) {
        Line line(socket);
        // Seven bytes, three of them above 0x7F, which must pass unchanged. WriteSome may take
        // only a part, so the loop drops what it reports as written and offers the rest.
        std::string_view bytes = "\x1b[2J\xc9\xcd\xbb";
        std::string received;
        while (!bytes.empty() && !line.session.lineLost) bytes.remove_prefix(WriteSome(line.session, bytes));
        while (received.size() < 7 && !line.session.lineLost) received += line.PeerReads(7 - received.size());
        EXPECT_EQ(received, "\x1b[2J\xc9\xcd\xbb") << line.Kind();
    }
}

int endsAsked = 0;

// A reader who never reads: with a writeWait the write gives up once it is over, the line counts as
// lost and the run is asked to end.
TEST_F(WindowsTransport, AWriteToAReaderWhoNeverReadsEndsWithTheWriteWait) {
    for (const bool socket : {true, false}) {
        Line line(socket);
        line.session.writeWait = [] { return 100; };
        line.session.endIfOver = [] { ++endsAsked; };
        endsAsked = 0;
        // 8 << 20 is 8388608 bytes, far beyond the pipe's 4096, so the write can't finish while
        // nobody reads.
        Send(line.session, std::string(8 << 20, 'x'));
        EXPECT_TRUE(line.session.lineLost) << line.Kind();
        // At least once, since the hook may be called repeatedly during the wait.
        EXPECT_GE(endsAsked, 1) << line.Kind();
    }
}

}  // namespace
}  // namespace quorvix
