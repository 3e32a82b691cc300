# Installs the manual page and the example listings, and describes the Debian package that
# `cpack` builds from the install tree (`cpack -G DEB` in a Release build gives quorvix_<version>_<arch>.deb).
include(GNUInstallDirs)

install(FILES ${PROJECT_SOURCE_DIR}/man/quorvix.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The network hands the program out together with its listings; sysops copy these into the
# directory where they run it, since the application file is written to the current directory.
file(GLOB QUORVIX_EXAMPLE_NODELISTS ${PROJECT_SOURCE_DIR}/examples/QUORLIST.[0-9][0-9][0-9])
install(FILES ${PROJECT_SOURCE_DIR}/examples/QUORVIX.CNF ${PROJECT_SOURCE_DIR}/examples/QUORVIX.BBS
              ${QUORVIX_EXAMPLE_NODELISTS}
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quorvix developers")
set(CPACK_PACKAGE_CONTACT "Quorvix developers <dev@quorvix.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "A full-screen text-mode program for the sysops of bulletin board systems\n"
    "who think of joining the Quorvix message network. It shows the network's\n"
    "information pages, scrolls its conference and member listings, browses its\n"
    "FidoNet-style nodelist, and writes a membership application file to send\n"
    "to the network coordinator. It needs a terminal of at least 80 x 25.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES TRUE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quorvix developers <dev@quorvix.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps reads the real library versions off the binary; without it, name the terminal
# libraries, the only ones outside the base system, by hand.
find_program(QUORVIX_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(QUORVIX_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libncursesw6 (>= 6), libtinfo6 (>= 6)")
endif()

# `cpack --config CPackSourceConfig.cmake` packs the sources only, never a build tree.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "^${PROJECT_SOURCE_DIR}/build" "^${PROJECT_SOURCE_DIR}/out/" "__pycache__")

include(CPack)
