include(GoogleTest)

# t01_add_gtest(<name> SOURCES <files...> [LIBS <targets...>] [PROPERTIES <test properties...>])
# One GoogleTest program, registered with CTest test by test; PROPERTIES
# are set on each of its tests.
function(t01_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} t01test_support GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${ARG_PROPERTIES})
endfunction()
