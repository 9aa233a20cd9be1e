# newlib, the C library of applications, built from Debian's newlib-source
# (scripts/setup installs it) into the build tree, and laid out as the kit
# installs it: lib/t01/libc.a and lib/t01/libm.a, the headers in
# include/t01/.
#
# It is built for i386 without an operating system, from the tarball, by
# newlib's own configure and make, once per build tree: the step's stamps
# keep it until the build tree is removed (its flags below are its only
# input). About 25 s on 8 cores (make -j8, 2026-12), most of it libm.
#
# The flags are t01cc's own: i386 code at fixed addresses, no stack
# protector, no unwind tables. The host compiler predefines __linux__ and
# __unix__, which newlib's headers and sources take for the operating
# system they run on (jmp_buf and the reentrancy record change with them),
# so they are undefined here and for every application alike. The
# sanitizer and fuzz builds' flags never reach it: it is guest code.
#
# Its own defaults for this target leave %lld, %zu and %jd out of printf
# and scanf; the io options put them in.
include(ExternalProject)

file(GLOB _newlib_tarballs /usr/src/newlib/newlib-*.tar.xz)
list(SORT _newlib_tarballs)
list(POP_BACK _newlib_tarballs _newlib_default)
set(T01_NEWLIB_TARBALL "${_newlib_default}" CACHE FILEPATH "newlib's source tarball (Debian's newlib-source)")
if(NOT EXISTS "${T01_NEWLIB_TARBALL}")
  message(FATAL_ERROR "newlib's source is missing (/usr/src/newlib/newlib-*.tar.xz): run scripts/setup, "
                      "which installs Debian's newlib-source, or set T01_NEWLIB_TARBALL")
endif()

# HAVE_FCNTL: standard output is buffered by what it is (a line at a time
# on a terminal, in blocks otherwise), not always a line at a time; fdopen
# asks fcntl for a descriptor's mode, which the system layer answers.
string(REPLACE ";" " " _newlib_cc "${T01_CC};${T01_C_FLAGS};-ffreestanding;-DHAVE_FCNTL;-O2;-g")

set(_newlib_prefix ${CMAKE_CURRENT_BINARY_DIR}/newlib-install)
set(_newlib_target i386-elf)
# Make's jobserver reaches newlib's make under the Makefile generators;
# elsewhere it gets a fixed share of the machine.
if(CMAKE_GENERATOR MATCHES "Makefiles")
  set(_newlib_make "$(MAKE)")
else()
  set(_newlib_make make -j4)
endif()

ExternalProject_Add(newlib
  URL "${T01_NEWLIB_TARBALL}"
  DOWNLOAD_EXTRACT_TIMESTAMP TRUE
  PREFIX ${CMAKE_CURRENT_BINARY_DIR}/newlib
  INSTALL_DIR ${_newlib_prefix}
  # A configuration with other flags starts from nothing: newlib's own
  # configure refuses to run again over one made with others.
  CONFIGURE_COMMAND ${CMAKE_COMMAND} -E rm -rf <BINARY_DIR>/${_newlib_target}
  COMMAND <SOURCE_DIR>/configure --target=${_newlib_target} --prefix=<INSTALL_DIR>
    --disable-multilib --disable-nls
    --enable-newlib-io-long-long --enable-newlib-io-c99-formats
    "CC_FOR_TARGET=${_newlib_cc}" "AS_FOR_TARGET=${T01_AS} --32" "AR_FOR_TARGET=${CMAKE_AR}"
    "RANLIB_FOR_TARGET=${CMAKE_RANLIB}" "NM_FOR_TARGET=${CMAKE_NM}" "LD_FOR_TARGET=ld -m elf_i386"
    # Its test for .init_array support reads the object with readelf.
    "READELF_FOR_TARGET=${CMAKE_READELF}"
    CFLAGS_FOR_TARGET=
  BUILD_COMMAND ${_newlib_make} all-target-newlib
  INSTALL_COMMAND ${_newlib_make} install-target-newlib
  LOG_CONFIGURE ON
  LOG_BUILD ON
  LOG_INSTALL ON
  LOG_OUTPUT_ON_FAILURE ON
  BUILD_BYPRODUCTS ${_newlib_prefix}/${_newlib_target}/lib/libc.a ${_newlib_prefix}/${_newlib_target}/lib/libm.a)

# Into the kit's layout, whenever newlib was (re)installed; t01.h beside
# its headers, so that applications need no other folder.
set(_newlib_files ${kit_lib}/libc.a ${kit_lib}/libm.a ${kit_include}/t01/stdio.h)
add_custom_command(OUTPUT ${_newlib_files}
  COMMAND ${CMAKE_COMMAND} -E copy ${_newlib_prefix}/${_newlib_target}/lib/libc.a
          ${_newlib_prefix}/${_newlib_target}/lib/libm.a ${kit_lib}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${kit_include}/t01
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${_newlib_prefix}/${_newlib_target}/include ${kit_include}/t01
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/include/t01.h ${kit_include}/t01
  DEPENDS newlib ${_newlib_prefix}/${_newlib_target}/lib/libc.a include/t01.h
  COMMENT "Laying out newlib in the kit"
  VERBATIM)
add_custom_target(t01_newlib DEPENDS ${_newlib_files})

install(FILES ${kit_lib}/libc.a ${kit_lib}/libm.a DESTINATION ${T01_INSTALL_LIBDIR}/t01)
install(DIRECTORY ${kit_include}/t01 DESTINATION ${T01_INSTALL_INCLUDEDIR})
