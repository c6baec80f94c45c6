# quorvalin_windows_program(<target>)
#
# Makes <target> (an executable of the cross build) a program of this
# project for Windows: the resources of res/quorvalin.rc (the sprite sheet,
# the saver's name and its version block) compiled in by the toolchain's
# windres, and nothing needed beyond the system's own DLLs. Call it from the
# directory that defines <target>: the script's source properties belong to
# that directory. It adds res/quorvalin.rc to the sources if they lack it.
function(quorvalin_windows_program target)
  if(NOT TARGET ${target})
    message(FATAL_ERROR "quorvalin_windows_program: no target named ${target}")
  endif()
  set(res_dir ${PROJECT_SOURCE_DIR}/res)
  set(script ${res_dir}/quorvalin.rc)

  get_target_property(sources ${target} SOURCES)
  if(NOT script IN_LIST sources)
    target_sources(${target} PRIVATE ${script})
  endif()
  # windres finds the script's files through the include path; the bitmap
  # is named in the script, so the build has to be told it depends on it.
  set_property(SOURCE ${script} APPEND PROPERTY INCLUDE_DIRECTORIES ${res_dir})
  set_property(SOURCE ${script} APPEND PROPERTY OBJECT_DEPENDS ${res_dir}/quorvalin.bmp)

  # -static keeps the C++ runtime, libgcc and winpthread out of DLLs: the
  # program imports only what every Windows has (KERNEL32, USER32, GDI32,
  # DDRAW and the system's msvcrt).
  target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
endfunction()

# quorvalin_windows_saver(<target>)
#
# Makes <target> the screen saver that Windows installs and runs:
# "quorvalin.scr", a 32-bit GUI program for subsystem version 4.0, a
# program of this project as quorvalin_windows_program makes one.
#
# Call it from the directory that defines <target>, after the target's
# sources are given. It records <target> as the global property
# QUORVALIN_WINDOWS_SAVER_TARGET so the checks in tests/windows find the
# program.
function(quorvalin_windows_saver target)
  quorvalin_windows_program(${target})
  set_target_properties(${target} PROPERTIES
    OUTPUT_NAME quorvalin
    SUFFIX .scr
    WIN32_EXECUTABLE ON)
  # WIN32_EXECUTABLE links for the GUI subsystem; its version is the
  # linker's to set. WinMain lives in a static library linked before the
  # runtime's start-up code that calls it, so the linker is told up front to
  # look for it. The system libraries come with the saver's library.
  target_link_options(${target} PRIVATE -Wl,--undefined=_WinMain@16 -Wl,--subsystem,windows:4.0)

  set_property(GLOBAL PROPERTY QUORVALIN_WINDOWS_SAVER_TARGET ${target})
endfunction()
