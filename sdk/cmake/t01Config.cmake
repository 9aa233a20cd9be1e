# find_package(t01): building applications for t01run with the C kit.
#
#     find_package(t01 REQUIRED)
#     t01_add_application(viewer main.c screen.c keys.s)
#
# t01_add_application(NAME [SOURCES] source... [OPTIONS option...])
#   Builds NAME.t01 in the current binary folder from C and assembler
#   sources with t01cc, as part of `all`; OPTIONS go to t01cc (gcc's
#   options and t01pack's), behind those of the build type: Debug -g,
#   Release -O2, RelWithDebInfo -O2 -g, MinSizeRel -Os, and -O2 without one.
#   The image is built again when a source or a header it includes
#   changes. The target NAME stands for the image, whose path is its
#   property T01_IMAGE.
#
# Also set: T01CC and T01RUN, the kit's t01cc and the runtime beside it.
# The package is found relative to its own folder, lib/cmake/t01 under the
# kit's prefix, so an installed tree can be moved as a whole.
get_filename_component(_t01_prefix "${CMAKE_CURRENT_LIST_DIR}/../../.." ABSOLUTE)
set(T01CC "${_t01_prefix}/bin/t01cc")
set(T01RUN "${_t01_prefix}/bin/t01run")

function(t01_add_application name)
  # Variables of the folder that found the package are not seen in its
  # subfolders; the function's own file is.
  get_filename_component(prefix "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/../../.." ABSOLUTE)
  set(t01cc "${prefix}/bin/t01cc")
  cmake_parse_arguments(ARG "" "" "SOURCES;OPTIONS" ${ARGN})
  set(sources ${ARG_SOURCES} ${ARG_UNPARSED_ARGUMENTS})
  if(NOT sources)
    message(FATAL_ERROR "t01_add_application(${name}): no sources")
  endif()
  set(build_type_options
      "$<$<CONFIG:Debug>:-g>" "$<$<CONFIG:Release>:-O2>" "$<$<CONFIG:RelWithDebInfo>:-O2>" "$<$<CONFIG:RelWithDebInfo>:-g>"
      "$<$<CONFIG:MinSizeRel>:-Os>" "$<$<CONFIG:>:-O2>")
  set(paths)
  foreach(src ${sources})
    get_filename_component(abs "${src}" ABSOLUTE)
    list(APPEND paths "${abs}")
  endforeach()
  set(image "${CMAKE_CURRENT_BINARY_DIR}/${name}.t01")
  set(kit_lib "${prefix}/lib/t01")
  add_custom_command(OUTPUT "${image}"
    COMMAND "${t01cc}" ${build_type_options} ${ARG_OPTIONS} --depfile "${image}.d" ${paths} -o "${image}"
    DEPENDS ${paths} "${t01cc}" "${kit_lib}/crt0.o" "${kit_lib}/libt01.a" "${kit_lib}/libt01sys.a"
            "${kit_lib}/libc.a" "${kit_lib}/libm.a"
    DEPFILE "${image}.d"
    COMMENT "Building ${name}.t01"
    COMMAND_EXPAND_LISTS
    VERBATIM)
  add_custom_target(${name} ALL DEPENDS "${image}")
  set_target_properties(${name} PROPERTIES T01_IMAGE "${image}")
endfunction()
