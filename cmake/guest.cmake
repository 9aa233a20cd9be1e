# Building i386 guest code from assembly sources in the tree.
#
# t01_assemble(<out_var> <source.s> [NAME <name>] [DEBUG] [DEFSYMS <sym>...] [DEPENDS <files...>])
#   Assembles <source.s> with `as --32`, the application macros of sdk/ and
#   the source's folder on the include path, into the ELF32 relocatable
#   object <name>.o (default: the source's name) in the current binary
#   folder; each DEFSYMS entry is passed as --defsym <sym>=1, DEBUG adds
#   source lines (-g) for a debugger. <out_var> receives the object's path.
#
# t01_raw_code(<out_var> <source.s> [NAME <name>] [DEFSYMS <sym>...] [DEPENDS <files...>])
#   Assembles <source.s> as t01_assemble does and extracts its .text as raw
#   i386 bytes, <name>.bin in the current binary folder: code for a test or
#   a benchmark to place itself. <out_var> receives its path.
#
# t01_pack_image(<out_var> <object> [NAME <name>] [OPTIONS <t01pack options>...])
#   Packs the object into the image <name>.t01 (default: the object's name)
#   in the current binary folder with t01pack; <out_var> receives its path.
find_program(T01_AS NAMES as REQUIRED)

function(t01_assemble out_var source)
  cmake_parse_arguments(ARG "DEBUG" "NAME" "DEFSYMS;DEPENDS" ${ARGN})
  get_filename_component(abs ${source} ABSOLUTE)
  get_filename_component(dir ${abs} DIRECTORY)
  if(ARG_NAME)
    set(name ${ARG_NAME})
  else()
    get_filename_component(name ${source} NAME_WE)
  endif()
  set(defs)
  foreach(sym ${ARG_DEFSYMS})
    list(APPEND defs --defsym ${sym}=1)
  endforeach()
  if(ARG_DEBUG)
    list(APPEND defs -g)
  endif()
  set(obj ${CMAKE_CURRENT_BINARY_DIR}/${name}.o)
  add_custom_command(
    OUTPUT ${obj}
    COMMAND ${T01_AS} --32 -I ${PROJECT_SOURCE_DIR}/sdk -I ${dir} ${defs} -o ${obj} ${abs}
    DEPENDS ${abs} ${PROJECT_SOURCE_DIR}/sdk/t01api.inc ${ARG_DEPENDS}
    COMMENT "Assembling ${name}.o"
    VERBATIM)
  set(${out_var} ${obj} PARENT_SCOPE)
endfunction()

function(t01_raw_code out_var source)
  t01_assemble(obj ${source} ${ARGN})
  get_filename_component(name ${obj} NAME_WE)
  set(bin ${CMAKE_CURRENT_BINARY_DIR}/${name}.bin)
  add_custom_command(
    OUTPUT ${bin}
    COMMAND ${CMAKE_OBJCOPY} -O binary -j .text ${obj} ${bin}
    DEPENDS ${obj}
    COMMENT "Extracting the code of ${name}.o"
    VERBATIM)
  set(${out_var} ${bin} PARENT_SCOPE)
endfunction()

function(t01_pack_image out_var object)
  cmake_parse_arguments(ARG "" "NAME" "OPTIONS" ${ARGN})
  if(ARG_NAME)
    set(name ${ARG_NAME})
  else()
    get_filename_component(name ${object} NAME_WE)
  endif()
  set(image ${CMAKE_CURRENT_BINARY_DIR}/${name}.t01)
  set(map)
  if("--map" IN_LIST ARG_OPTIONS)
    set(map BYPRODUCTS ${image}.map)
  endif()
  add_custom_command(
    OUTPUT ${image}
    ${map}
    COMMAND t01pack ${ARG_OPTIONS} -o ${image} ${object}
    DEPENDS ${object} t01pack
    COMMENT "Packing ${name}.t01"
    VERBATIM)
  set(${out_var} ${image} PARENT_SCOPE)
endfunction()
