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

# zelvora_test(NAME SOURCES src... DEPS target...)
# A GoogleTest executable named <NAME>_test whose cases are registered with CTest.
function(zelvora_test name)
  cmake_parse_arguments(T "" "" "SOURCES;DEPS" ${ARGN})
  list(TRANSFORM T_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/)
  add_executable(${name}_test ${T_SOURCES})
  target_include_directories(${name}_test PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tools)
  target_link_libraries(${name}_test PRIVATE ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}_test DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120)
endfunction()
