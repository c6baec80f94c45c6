# Where the Linux program's parts are installed (relative to the prefix; a
# /usr prefix, the .deb's, gives Debian's own locations).
include(GNUInstallDirs)

# Where XScreenSaver looks for its display modes.
set(QUORVALIN_SAVER_DIR ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)

# Where the build puts the program.
set(QUORVALIN_PROGRAM_BUILD_DIR ${PROJECT_BINARY_DIR}/src)
