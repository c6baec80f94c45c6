# Where the Linux program's parts are installed (relative to the prefix; a
# /usr prefix, the .deb's, gives Debian's own locations), and how the program
# finds its host modules from the folder it lies in. The build tree keeps the
# same relative layout, so the program built finds the modules built.
include(GNUInstallDirs)

# Where XScreenSaver looks for its display modes.
set(QUORVALIN_SAVER_DIR ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
# The hosts built as modules of their own, loaded only when chosen.
set(QUORVALIN_MODULE_DIR ${CMAKE_INSTALL_LIBEXECDIR}/quorvalin)
file(RELATIVE_PATH QUORVALIN_MODULES_FROM_PROGRAM /${QUORVALIN_SAVER_DIR} /${QUORVALIN_MODULE_DIR})

# Where the build puts the program, and its modules at the same relative place.
set(QUORVALIN_PROGRAM_BUILD_DIR ${PROJECT_BINARY_DIR}/src)
cmake_path(SET QUORVALIN_MODULE_BUILD_DIR NORMALIZE "${QUORVALIN_PROGRAM_BUILD_DIR}/${QUORVALIN_MODULES_FROM_PROGRAM}")
