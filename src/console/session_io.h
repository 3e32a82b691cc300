// The platform's part of the session core: the transport's waits, reads and writes and the line's
// modes, one file for each platform (session_posix.cpp, session_win32.cpp).
#pragma once

#include <cstddef>
#include <string_view>

#include "console/session.h"

namespace quorvix {

// Waits up to timeoutMilliseconds (-1: for ever) for bytes and reads what has come, at most size, into
// bytes: Bytes with count set, Timeout, or Interrupted when a signal arrived or the line is lost
// (lineLost then set).
Input ReadSome(Session& session, int timeoutMilliseconds, char* bytes, std::size_t size, std::size_t& count);

// Writes the first part of bytes, waiting no longer than the session's writeWait for the other end to
// take it: how many bytes went. 0 when none went this time: a signal arrived, or the line is lost
// (lineLost then set).
std::size_t WriteSome(Session& session, std::string_view bytes);

// Gives the line the modes KeepModes kept.
void RestoreModes(Session& session);

}  // namespace quorvix
