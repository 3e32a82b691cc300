// The platform's part of the door's line, one file for each (door_line_posix.cpp, door_line_win32.cpp):
// the caller's socket or standard input and output as the session's channel, and its options.
#pragma once

#include "console/session.h"

namespace quorvix {

// The caller's socket as the session's channel, or standard input and output for NoHandle.
void UseCallerLine(Session& session, int socket);

// What the platform needs before the first byte: a closed connection shows as a failed write, not as
// a signal.
void PrepareCallerLine();

// A caller on a terminal (the console) of this machine: every byte reaches the program as it is typed,
// Ctrl-C among them, and the program's bytes go out as they are, code page 437 included.
void MakeLineRaw(Session& session);

// Each key's answer goes at once, not held back to fill a packet; where the socket does not take the
// option, it goes as the system sends it.
void SendEachAnswerAtOnce(Session& session);

}  // namespace quorvix
