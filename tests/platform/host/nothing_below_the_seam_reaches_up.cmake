# Fails when a source under the host folder includes a file of the API logic
# above the seam (kernel, user, gdi, ddraw): every quoted or angled include
# is resolved as the compiler would find it (beside the including file, then
# in the layer's own folder) and the file it names is looked at, so
# "../ddraw/x.h" and links count as much as "ddraw/x.h". The layer's public
# headers (windows.h, ddraw.h in include/) are the platform's declarations
# that the seam speaks in, not logic, and stay allowed.
#
#   cmake -DPLATFORM_DIR=<src/platform> -P nothing_below_the_seam_reaches_up.cmake
if(NOT IS_DIRECTORY "${PLATFORM_DIR}/host")
  message(FATAL_ERROR "PLATFORM_DIR must be the layer's folder (with host/ in it), not '${PLATFORM_DIR}'")
endif()
file(REAL_PATH "${PLATFORM_DIR}" platform)

set(above)
foreach(part kernel user gdi ddraw)
  list(APPEND above "${platform}/${part}/")
endforeach()

file(GLOB_RECURSE sources LIST_DIRECTORIES false "${platform}/host/*")
set(offences)
set(looked 0)
foreach(source IN LISTS sources)
  if(NOT source MATCHES "\\.(c|cc|cpp|cxx|h|hh|hpp|inc)$")
    continue()
  endif()
  math(EXPR looked "${looked} + 1")
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][^>\"]+[>\"]")
  get_filename_component(here "${source}" DIRECTORY)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*$" "\\1" included "${line}")
    foreach(base "${here}" "${platform}")
      if(EXISTS "${base}/${included}")
        file(REAL_PATH "${base}/${included}" target)
        foreach(folder IN LISTS above)
          string(FIND "${target}" "${folder}" at)
          if(at EQUAL 0)
            file(RELATIVE_PATH shown "${platform}" "${source}")
            file(RELATIVE_PATH reached "${platform}" "${target}")
            string(STRIP "${line}" written)
            list(APPEND offences "  ${shown}: ${written} reaches up to ${reached}")
          endif()
        endforeach()
        break()
      endif()
    endforeach()
  endforeach()
endforeach()

if(offences)
  list(JOIN offences "\n" report)
  message(FATAL_ERROR "Below the seam, these includes reach up into the API's logic:\n${report}")
endif()
message(STATUS "No include of the ${looked} sources under host/ reaches up into kernel/, user/, gdi/ or ddraw/")
