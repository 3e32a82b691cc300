// What a session's bytes go through and the modes it takes from it: a descriptor and its termios on
// POSIX; on Windows a handle (the caller's socket, a pipe, the console) and the console's modes.
#pragma once

#ifdef _WIN32
#include <cstdint>
#else
#include <termios.h>
#include <unistd.h>
#endif

namespace quorvix {

#ifdef _WIN32
using Channel = void*;  // a HANDLE
inline constexpr Channel NoChannel = nullptr;

struct LineModes {
    unsigned long input = 0;   // the console's input mode
    unsigned long output = 0;  // its output mode
    unsigned inputCodePage = 0;
    unsigned outputCodePage = 0;
    bool outputIsConsole = false;
};
#else
using Channel = int;
inline constexpr Channel NoChannel = -1;
using LineModes = termios;
#endif

}  // namespace quorvix
