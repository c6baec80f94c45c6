# The Debian package of the Linux program, made by CPack (`cpack -G DEB` in
# the build folder, or `cpack --preset linux`). It holds only the installed
# component "saver": the program, its XScreenSaver description, the manual
# page and the documents, under /usr.
set(QUORVALIN_MAINTAINER "Quorvalin maintainers <maintainers@users.noreply.c-seed-af4636b4.example>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_PACKAGE_NAME quorvalin)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Quorvalin")
set(CPACK_PACKAGE_CONTACT ${QUORVALIN_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen screen saver of tumbling discs")
set(CPACK_PACKAGE_DESCRIPTION
    "Thirty discs drift across a black screen at 640 x 480 in 256 colours,
wrapping at its edges, each turning end over end at its own rate.

It runs as a display mode of XScreenSaver, as the saver of xsecurelock, or
on its own from xss-lock or xautolock; on its own it does not lock the
screen.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};saver;/")
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QUORVALIN_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver | xsecurelock")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
