# Installation of the program and its manual page, and the Debian package built from them.
include(GNUInstallDirs)

# The manual page is read from the tree as it stands (man ./man/bytaram.1) and installed as it
# is, so it names the version itself; a version bumped here and not there stops the build.
file(STRINGS ${CMAKE_SOURCE_DIR}/man/bytaram.1 BYTARAM_MAN_TH REGEX "^\\.TH ")
if(NOT BYTARAM_MAN_TH MATCHES "\"bytaram ${PROJECT_VERSION}\"")
  message(FATAL_ERROR "man/bytaram.1 does not name version ${PROJECT_VERSION} in its .TH line: ${BYTARAM_MAN_TH}")
endif()
install(FILES ${CMAKE_SOURCE_DIR}/man/bytaram.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The print service's library is loaded with dlopen at the first print, so the package tools do
# not see it in the binary; the file found here is what its dependency is derived from. It is a
# recommendation: viewing, saving and printing to a device or file work without it, and apt
# installs recommended packages by default.
find_library(BYTARAM_CUPS_LIBRARY NAMES libcups.so.2)
if(NOT BYTARAM_CUPS_LIBRARY)
  message(STATUS "libcups.so.2 not found: the package will not recommend the print service library")
endif()

set(BYTARAM_PACKAGE_CONTACT "Bytaram team <bytaram@example.org>"
    CACHE STRING "Maintainer of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME bytaram)
set(CPACK_PACKAGE_VENDOR "Bytaram team")
set(CPACK_PACKAGE_CONTACT "${BYTARAM_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "interactive hex-dump viewer for the terminal")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Bytaram shows a file as a hex dump on an 80 x 25 text screen, 13 bytes a
line: the bytes as hexadecimal pairs and, beside them, as PC characters. A
cursor moves over the bytes while the character of the byte under it is
marked. The dump can be saved as a text file and printed in the background
on a printer device or a print queue.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Files of the package alone, which a plain install does not get: the compressed manual page,
# the copyright file, the README and the changelog, and the recommendation of the print service
# library.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/packaging/deb_files.cmake)
set(CPACK_BYTARAM_COPYRIGHT ${CMAKE_SOURCE_DIR}/packaging/copyright)
set(CPACK_BYTARAM_README ${CMAKE_SOURCE_DIR}/README.md)
set(CPACK_BYTARAM_DLOPEN_LIBRARIES ${BYTARAM_CUPS_LIBRARY})
set(CPACK_BYTARAM_MANDIR ${CMAKE_INSTALL_MANDIR})
include(CPack)
