# Installs the manual page and the example listings, and describes the package that `cpack` builds
# from the install tree: on Linux the Debian package (`cpack -G DEB` in a Release build gives
# quorvix_<version>_<arch>.deb), for Windows a zip (`cpack --preset windows` gives
# quorvix-<version>-windows-x86_64.zip) with the manual page as plain text.
include(GNUInstallDirs)

# The date the manual page and the changelog carry: the day of SOURCE_DATE_EPOCH where the builder
# sets it (reproducible builds), else the day of the last commit, else, outside a git checkout, the
# day of configuring. A new commit configures again, so the date follows it.
function(quorvix_build_date)
  if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    find_package(Git QUIET)
    if(GIT_FOUND)
      execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
                      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} RESULT_VARIABLE result
                      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --path-format=absolute --git-path logs/HEAD
                      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE log
                      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    endif()
    if(result EQUAL 0 AND epoch MATCHES "^[0-9]+$")
      set(ENV{SOURCE_DATE_EPOCH} ${epoch})
    else()
      unset(epoch)
      if(EXISTS "${log}")
        set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${log}")
      endif()
    endif()
  endif()
  # string(TIMESTAMP) takes SOURCE_DATE_EPOCH when it is set, the present moment otherwise.
  string(TIMESTAMP date "%Y-%m-%d" UTC)
  string(TIMESTAMP changelog "%a, %d %b %Y %H:%M:%S +0000" UTC)
  if(DEFINED epoch)
    unset(ENV{SOURCE_DATE_EPOCH})
  endif()
  set(QUORVIX_DATE ${date} PARENT_SCOPE)
  set(QUORVIX_CHANGELOG_DATE ${changelog} PARENT_SCOPE)
endfunction()
quorvix_build_date()

set(generated ${PROJECT_BINARY_DIR}/package)
configure_file(${PROJECT_SOURCE_DIR}/man/quorvix.1.in ${generated}/quorvix.1 @ONLY)

# The network hands the program out together with its listings; sysops copy these into the
# directory where they run it, since the application file is written to the current directory.
file(GLOB QUORVIX_EXAMPLE_NODELISTS ${PROJECT_SOURCE_DIR}/examples/QUORLIST.[0-9][0-9][0-9])
set(QUORVIX_EXAMPLES ${PROJECT_SOURCE_DIR}/examples/QUORVIX.CNF ${PROJECT_SOURCE_DIR}/examples/QUORVIX.BBS
                     ${QUORVIX_EXAMPLE_NODELISTS})

set(CPACK_PACKAGE_NAME quorvix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quorvix developers")
set(CPACK_PACKAGE_CONTACT "Quorvix developers <dev@quorvix.invalid>")
set(CPACK_STRIP_FILES TRUE)
# `cpack --config CPackSourceConfig.cmake` packs the sources only, never a build tree.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "^${PROJECT_SOURCE_DIR}/build" "^${PROJECT_SOURCE_DIR}/out/" "__pycache__")

if(WIN32)
  # Windows has no man: the page goes into the zip as plain text, rendered when the program is built.
  find_program(QUORVIX_GROFF groff REQUIRED)
  set(QUORVIX_MAN_TEXT ${generated}/quorvix.txt)
  add_custom_command(
    OUTPUT ${QUORVIX_MAN_TEXT}
    COMMAND ${CMAKE_COMMAND} -DGROFF=${QUORVIX_GROFF} -DPAGE=${generated}/quorvix.1 -DTEXT=${QUORVIX_MAN_TEXT}
            -P ${PROJECT_SOURCE_DIR}/cmake/ManText.cmake
    DEPENDS ${generated}/quorvix.1 ${PROJECT_SOURCE_DIR}/cmake/ManText.cmake
    COMMENT "Rendering the manual page as text"
    VERBATIM)
  add_custom_target(quorvix_man_text ALL DEPENDS ${QUORVIX_MAN_TEXT})

  # The zip unpacks into one folder that holds everything: the program, its manual, the README and
  # the examples, to be copied where the board's files are.
  install(FILES ${QUORVIX_MAN_TEXT} ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
  install(FILES ${QUORVIX_EXAMPLES} DESTINATION examples)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME quorvix-${PROJECT_VERSION}-windows-x86_64)
  include(CPack)
  return()
endif()

# Debian wants manual pages and changelogs compressed the most, without a time stamp in the header.
find_program(QUORVIX_GZIP gzip REQUIRED)
function(quorvix_compressed input output)
  execute_process(COMMAND ${QUORVIX_GZIP} -9 -n -c ${input} OUTPUT_FILE ${output} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${input}")
  endif()
endfunction()

quorvix_compressed(${generated}/quorvix.1 ${generated}/quorvix.1.gz)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in ${generated}/changelog @ONLY)
quorvix_compressed(${generated}/changelog ${generated}/changelog.gz)

install(FILES ${generated}/quorvix.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright ${generated}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

install(FILES ${QUORVIX_EXAMPLES} DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

set(CPACK_GENERATOR DEB)
# The summary must not begin with the package name (Debian policy).
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "information and application generator of the Quorvix BBS network")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "A full-screen text-mode program for the sysops of bulletin board systems\n"
    "who think of joining the Quorvix message network. It shows the network's\n"
    "information pages, scrolls its conference and member listings, browses its\n"
    "FidoNet-style nodelist, and writes a membership application file to send\n"
    "to the network coordinator. It needs a terminal of at least 80 x 25.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# CPack names the build machine's architecture; a cross build's package is for the machine it targets.
if(CMAKE_CROSSCOMPILING)
  find_program(QUORVIX_DPKG_ARCHITECTURE dpkg-architecture REQUIRED)
  execute_process(COMMAND ${QUORVIX_DPKG_ARCHITECTURE} -t ${CMAKE_LIBRARY_ARCHITECTURE} -q DEB_HOST_ARCH
                  OUTPUT_VARIABLE QUORVIX_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE result)
  if(NOT result EQUAL 0 OR QUORVIX_DEB_ARCH STREQUAL "")
    message(FATAL_ERROR "dpkg-architecture knows no Debian architecture for ${CMAKE_LIBRARY_ARCHITECTURE}")
  endif()
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${QUORVIX_DEB_ARCH})
endif()
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Quorvix developers <dev@quorvix.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps reads the real library versions off the binary; without it, name the terminal
# library, the only one it links outside the base system, by hand. libarchive is loaded only when an
# archive is met, so no tool finds it in the binary: the package names it itself.
find_program(QUORVIX_DPKG_SHLIBDEPS dpkg-shlibdeps)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libarchive13 (>= 3)")
if(QUORVIX_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  string(PREPEND CPACK_DEBIAN_PACKAGE_DEPENDS "libtinfo6 (>= 6), ")
endif()


include(CPack)
