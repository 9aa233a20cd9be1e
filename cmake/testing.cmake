include(GoogleTest)

# t01_add_gtest(<name> SOURCES <files...> [LIBS <targets...>])
# One GoogleTest program, registered with CTest test by test.
function(t01_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} t01test_support GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()
