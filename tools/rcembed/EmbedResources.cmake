# quorvalin_embed_resources(<target> <script.rc>)
#
# Gives an executable of the Linux build the bitmap resources that the
# resource script names, as the program module's own: FindResourceA,
# LoadResource, LockResource and LoadImageA then find them by name. The
# script's "NAME BITMAP "file"" lines are read by tools/rcembed at build
# time (file names relative to the script); the build reruns it when the
# script or a bitmap changes.
#
# Call it in the directory that creates <target>, for an executable (the
# registration runs from a static initialiser, which a static library would
# let the linker drop). <target> must link quorvalin_platform itself.
include_guard(GLOBAL)

set_property(GLOBAL PROPERTY QUORVALIN_RESOURCE_REGISTRY_HEADER
             "${CMAKE_CURRENT_LIST_DIR}/../../src/platform/kernel/resources_registry.h")

function(quorvalin_embed_resources target script)
  get_target_property(type ${target} TYPE)
  if(NOT type STREQUAL "EXECUTABLE")
    message(FATAL_ERROR "quorvalin_embed_resources: ${target} is a ${type}, not an executable")
  endif()
  get_target_property(target_dir ${target} SOURCE_DIR)
  if(NOT target_dir STREQUAL CMAKE_CURRENT_SOURCE_DIR)
    message(FATAL_ERROR "quorvalin_embed_resources: call it in ${target_dir}, where ${target} is made")
  endif()

  get_filename_component(script_path "${script}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  get_filename_component(script_name "${script_path}" NAME_WE)
  get_property(registry_header GLOBAL PROPERTY QUORVALIN_RESOURCE_REGISTRY_HEADER)
  get_filename_component(registry_header "${registry_header}" ABSOLUTE)
  set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}_${script_name}_resources.cpp")

  add_custom_command(
    OUTPUT "${output}"
    COMMAND rcembed "${script_path}" "${output}" --registry-header "${registry_header}" --depfile "${output}.d"
    DEPENDS rcembed "${script_path}"
    DEPFILE "${output}.d"
    COMMENT "Embedding the resources of ${script_name}.rc into ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
endfunction()
