# Adds every direct subfolder of the current source folder that has a CMakeLists.txt, in name order,
# so that a new subsystem, tool, test or benchmark folder needs no edit of its parent.
function(ombix_add_subfolders)
  file(GLOB children RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  list(SORT children)
  foreach(child IN LISTS children)
    get_filename_component(dir ${child} DIRECTORY)
    add_subdirectory(${dir})
  endforeach()
endfunction()

# ombix_add_test(<subsystem> SOURCES ... LIBS ...)
# One GoogleTest program per subsystem; every test is registered as "<subsystem>.<Suite>.<Case>" so
# that `ctest -R <subsystem>` selects it. Each variable goes in a property of its own: the test
# discovery would split a list of them into separate arguments.
function(ombix_add_test subsystem)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  set(target ${subsystem}_tests)
  add_executable(${target} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(WIN32)
    # Under wine every process start costs seconds: one test runs the whole program.
    add_test(NAME ${subsystem}.AllCases COMMAND ${target} --gtest_brief=1 WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
    set_tests_properties(${subsystem}.AllCases PROPERTIES
        ENVIRONMENT "OMBIX_BUILD_DIR=${CMAKE_BINARY_DIR};OMBIX_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
    return()
  endif()
  include(GoogleTest)
  gtest_discover_tests(${target} TEST_PREFIX "${subsystem}." DISCOVERY_TIMEOUT 60
                       WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
                       PROPERTIES ENVIRONMENT "OMBIX_BUILD_DIR=${CMAKE_BINARY_DIR}"
                                  ENVIRONMENT_MODIFICATION "OMBIX_SOURCE_DIR=set:${CMAKE_SOURCE_DIR}")
endfunction()

# ombix_add_bench(<name> SOURCES ... LIBS ...): a Google Benchmark program in build/bench/.
# Built by default, never run by CTest.
function(ombix_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  set(target bench_${name})
  add_executable(${target} ${B_SOURCES})
  target_link_libraries(${target} PRIVATE ${B_LIBS} benchmark::benchmark)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()
