# The four programs of the toolchain.
#
# cmake/t01_version.h (generated): `t01::toolchain_version`, the project's
#   version, for the programs that print it (--version).
#
# t01_program(<target>)
#   Builds the program into bin/ of the build tree, beside the other three,
#   and installs it with its man page docs/man/<target>.1.
function(t01_program target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
  install(TARGETS ${target} RUNTIME DESTINATION ${T01_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/docs/man/${target}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()

configure_file(${CMAKE_CURRENT_LIST_DIR}/t01_version.h.in ${T01_GENERATED_DIR}/cmake/t01_version.h @ONLY)

# Code at a fixed address. Debian's compiler makes position-independent
# executables by default, whose i386 code fetches its own address through a
# thunk call in every function that touches a global. None of the programs
# is loaded at another address (t01run and the text tools are linked
# statically), so all are built -fno-pie: a minimal API call took 10-15%
# less (runtime_bench, builds alternated, 2026-12). The sanitizer and fuzz
# builds keep the compiler's default, which their runtimes expect.
if(NOT (T01_SANITIZE OR T01_FUZZ))
  add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-fno-pie>)
  add_link_options(-no-pie)
endif()
