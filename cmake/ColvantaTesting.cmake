# One test program per unit, kept beside the unit it checks.
if(COLVANTA_TESTS AND NOT COLVANTA_FUZZ)
  enable_testing()
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()

# colvanta_add_test(<name> SOURCES <files...> LIBS <targets...>)
function(colvanta_add_test name)
  if(NOT COLVANTA_TESTS OR COLVANTA_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} colvanta_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "COLVANTA_SOURCE_DIR=${PROJECT_SOURCE_DIR}" TIMEOUT 300)
endfunction()
