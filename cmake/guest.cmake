# Building i386 guest code from assembly sources in the tree.
#
# t01_assemble(<out_var> <source.s> [DEPENDS <files...>])
#   Assembles <source.s> with `as --32` and the application macros of sdk/
#   on the include path into an ELF32 relocatable object in the current
#   binary folder; <out_var> receives the object's path.
find_program(T01_AS NAMES as REQUIRED)

function(t01_assemble out_var source)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  get_filename_component(name ${source} NAME_WE)
  get_filename_component(abs ${source} ABSOLUTE)
  set(obj ${CMAKE_CURRENT_BINARY_DIR}/${name}.o)
  add_custom_command(
    OUTPUT ${obj}
    COMMAND ${T01_AS} --32 -I ${PROJECT_SOURCE_DIR}/sdk -I ${CMAKE_CURRENT_SOURCE_DIR}
            -o ${obj} ${abs}
    DEPENDS ${abs} ${PROJECT_SOURCE_DIR}/sdk/t01api.inc ${ARG_DEPENDS}
    COMMENT "Assembling ${name}.s"
    VERBATIM)
  set(${out_var} ${obj} PARENT_SCOPE)
endfunction()
