# Fails when a source under the host folder includes a file of the API logic
# above the seam (kernel, user, gdi, ddraw): every quoted or angled include
# is resolved as the compiler would find it (beside the including file, then
# in the layer's own folder) and the file it names is looked at, so
# "../ddraw/x.h" and links count as much as "ddraw/x.h". The layer's public
# headers (windows.h, ddraw.h in include/) are the platform's declarations
# that the seam speaks in, not logic, and stay allowed.
#
# Below the seam, the house keeps its shape as well: the pieces the hosts
# share (picture/, single_instance/, desktop/, message_box/) include no host, a host
# includes no other host, and every folder named here exists with sources in
# it, so a folder moved or renamed is not silently left unlooked at.
#
#   cmake -DPLATFORM_DIR=<src/platform> -P nothing_below_the_seam_reaches_up.cmake
cmake_policy(SET CMP0057 NEW)
if(NOT IS_DIRECTORY "${PLATFORM_DIR}/host")
  message(FATAL_ERROR "PLATFORM_DIR must be the layer's folder (with host/ in it), not '${PLATFORM_DIR}'")
endif()
file(REAL_PATH "${PLATFORM_DIR}" platform)

set(above)
foreach(part kernel user gdi ddraw)
  list(APPEND above "${platform}/${part}/")
endforeach()

set(shared_folders picture single_instance desktop message_box)
set(host_folders x11 wayland memory)
foreach(folder IN LISTS shared_folders host_folders)
  file(GLOB_RECURSE in_folder LIST_DIRECTORIES false "${platform}/host/${folder}/*.cpp" "${platform}/host/${folder}/*.h")
  if(NOT in_folder)
    message(FATAL_ERROR "host/${folder}/ holds no sources: the layout this test looks at has changed")
  endif()
endforeach()

# The folders a source's includes may not reach, from where it lies.
function(forbidden_for source out)
  file(RELATIVE_PATH inside "${platform}/host" "${source}")
  string(REGEX MATCH "^[^/]+/" own "${inside}")
  string(REGEX REPLACE "/$" "" own "${own}")
  set(result)
  if(own IN_LIST shared_folders)
    foreach(host IN LISTS host_folders)
      list(APPEND result "${platform}/host/${host}/")
    endforeach()
  elseif(own IN_LIST host_folders)
    foreach(host IN LISTS host_folders)
      if(NOT host STREQUAL own)
        list(APPEND result "${platform}/host/${host}/")
      endif()
    endforeach()
  endif()
  set(${out} "${result}" PARENT_SCOPE)
endfunction()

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
  forbidden_for("${source}" sideways)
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
        foreach(folder IN LISTS sideways)
          string(FIND "${target}" "${folder}" at)
          if(at EQUAL 0)
            file(RELATIVE_PATH shown "${platform}" "${source}")
            file(RELATIVE_PATH reached "${platform}" "${target}")
            string(STRIP "${line}" written)
            list(APPEND offences "  ${shown}: ${written} reaches across to ${reached}")
          endif()
        endforeach()
        break()
      endif()
    endforeach()
  endforeach()
endforeach()

if(offences)
  list(JOIN offences "\n" report)
  message(FATAL_ERROR "Below the seam, these includes reach up into the API's logic or across to a host:\n${report}")
endif()
message(STATUS "No include of the ${looked} sources under host/ reaches up into kernel/, user/, gdi/ or ddraw/, "
               "nor from a shared folder or a host into a host")
