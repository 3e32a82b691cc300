// The platform's part of choosing the caller's connection, one file for each (connection_posix.cpp,
// connection_win32.cpp): what the handle on DOOR32.SYS's line 2 is.
#pragma once

#include <string_view>

namespace quorvix {

// Empty when handle is the caller's connected stream socket; otherwise what it is instead, with
// isSocket set where it is a socket all the same.
std::string_view NotTheCallersSocket(int handle, bool& isSocket);

// One of the standard descriptors 0-2, open: a board that means standard input and output.
bool IsOpenStandardHandle(int handle);

// Standard input and output are both open.
bool StandardIoOpen();

}  // namespace quorvix
