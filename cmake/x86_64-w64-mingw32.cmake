# Cross-compiles for Windows 10 and later, x86-64, on a Debian machine with g++-mingw-w64-x86-64-posix
# (the posix thread model: std::thread and std::mutex need it). The programs it builds run here through
# Wine, in a Wine prefix of the build folder's own so that builds and their test runs stay apart: the
# build's own screen compiler, ctest and the terminal tests start them with Wine in front.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# Headers and libraries come from the MinGW tree alone, programs from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# A Windows machine has none of MinGW's runtime DLLs: libgcc, libstdc++ and winpthread go into every
# program, which then stands alone (and runs under Wine without a DLL path).
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Wine's own diagnostics would mix with the programs' output; its first start in a fresh prefix would
# offer to install Mono and Gecko, which nothing here uses.
find_program(QUORVIX_WINE NAMES wine64 wine)
if(QUORVIX_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all
                                    WINEDLLOVERRIDES=mscoree,mshtml= ${QUORVIX_WINE})
else()
  message(WARNING "wine not found (apt-get install wine64 wine): the build cannot run its own screen compiler "
                  "and no test can run here")
endif()
