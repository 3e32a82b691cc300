# Cross-compiles for Linux arm64 (a 64-bit Raspberry Pi OS or Debian arm64) on a Debian machine with
# g++-aarch64-linux-gnu and the :arm64 multiarch libraries (`dpkg --add-architecture arm64`). The
# programs it builds run here through qemu-user: the build's own screen compiler, ctest and the
# terminal tests start them with the emulator in front.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# The multiarch libraries live beside the build machine's own, so nothing is searched in a sysroot;
# pkg-config must still read only the arm64 descriptions, or it hands the x86-64 paths to the linker.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
unset(ENV{PKG_CONFIG_PATH})

find_program(QUORVIX_QEMU NAMES qemu-aarch64-static qemu-aarch64)
if(QUORVIX_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUORVIX_QEMU})
else()
  message(WARNING "qemu-aarch64 not found (apt-get install qemu-user-static): the build cannot run its own "
                  "screen compiler and no test can run here")
endif()
