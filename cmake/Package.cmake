# `make package`: a Debian package of what cmake/Install.cmake installs.
#
# The version is the program's own (VELMO_VERSION_TEXT); the dependencies are
# what dpkg-shlibdeps finds the binaries linked against. No maintainer
# scripts: dpkg's triggers refresh the icon cache, the MIME database and the
# desktop menus.

set(VELMO_PACKAGE_MAINTAINER "The VelmoChat developers <velmochat@users.noreply.github.com>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmochat)
set(CPACK_PACKAGE_VENDOR "The VelmoChat developers")
set(CPACK_PACKAGE_VERSION "${VELMO_VERSION_TEXT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "chat client and chat bot for Battle.net chat servers")
set(CPACK_PACKAGE_DESCRIPTION
    "VelmoChat is a desktop chat client and an unattended chat bot for the classic\n\
Battle.net plain-text chat protocol, as chat servers such as PvPGN speak it.\n\
It shows channel talk, whispers and the user list, and sends typed lines and\n\
slash commands through a flood-control queue. The bot answers phrases, greets\n\
joining users, says timed phrases, plays text files into the channel and obeys\n\
commands whispered by its owners. It also runs without a window, for example\n\
as a systemd user service. A small local chat server is included for trying\n\
the client and the bot.")
set(CPACK_PACKAGE_CONTACT "${VELMO_PACKAGE_MAINTAINER}")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)

# Install with DESTDIR and the real prefix, so that paths written at install
# time (the unit's ExecStart) name /usr, not the staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_VERSION "${VELMO_VERSION_TEXT}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VELMO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${VELMO_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

# Debian wants a copyright file and a changelog in the doc folder; they are
# added to the staged tree just before it is packed.
set(VELMO_DEBIAN_DOC "${CMAKE_INSTALL_DOCDIR}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/DebianDocs.cmake.in
               ${CMAKE_BINARY_DIR}/install-data/DebianDocs.cmake @ONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_BINARY_DIR}/install-data/DebianDocs.cmake)

include(CPack)
