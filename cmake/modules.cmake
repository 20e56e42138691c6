# Helpers for module fragments.

# zelvora_module(NAME SOURCES src... DEPS target...)
# A static library named zelvora_<NAME>; sources are relative to the project root.
function(zelvora_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS" ${ARGN})
  list(TRANSFORM M_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)
  add_library(zelvora_${name} STATIC ${M_SOURCES})
  target_include_directories(zelvora_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(zelvora_${name} PUBLIC ${M_DEPS})
endfunction()

# Tests that move tens of megabytes or keep a core busy for seconds take this lock, so CTest
# never runs two of them side by side; they also get a longer time limit.
set(ZELVORA_HEAVY_TEST_LOCK zelvora_heavy)
set(ZELVORA_TEST_TIMEOUT 120)
set(ZELVORA_HEAVY_TEST_TIMEOUT 300)

# zelvora_test(NAME SOURCES src... DEPS target... [HEAVY Suite.Case...])
# A GoogleTest executable named <NAME>_test whose cases are registered with CTest. The cases
# named under HEAVY (GoogleTest filter patterns) are registered as heavy tests.
function(zelvora_test name)
  cmake_parse_arguments(T "" "" "SOURCES;DEPS;HEAVY" ${ARGN})
  list(TRANSFORM T_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)
  add_executable(${name}_test ${T_SOURCES})
  target_include_directories(${name}_test PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tools)
  target_link_libraries(${name}_test PRIVATE ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(NOT T_HEAVY)
    gtest_discover_tests(${name}_test DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${ZELVORA_TEST_TIMEOUT})
    return()
  endif()
  list(JOIN T_HEAVY ":" heavy_filter)
  gtest_discover_tests(${name}_test DISCOVERY_TIMEOUT 60 TEST_FILTER "-${heavy_filter}"
    PROPERTIES TIMEOUT ${ZELVORA_TEST_TIMEOUT})
  gtest_discover_tests(${name}_test DISCOVERY_TIMEOUT 60 TEST_FILTER "${heavy_filter}"
    PROPERTIES TIMEOUT ${ZELVORA_HEAVY_TEST_TIMEOUT} RESOURCE_LOCK ${ZELVORA_HEAVY_TEST_LOCK})
endfunction()
