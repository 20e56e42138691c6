include(${CMAKE_SOURCE_DIR}/bench/support/support.cmake)
# The self-update's download against the tests' HTTPS server, which is only declared when the
# tests are built.
include(${CMAKE_SOURCE_DIR}/tests/support/support.cmake)
include(${CMAKE_SOURCE_DIR}/tests/launcher/support/launcher_support.cmake)
add_executable(bench_self_update ${CMAKE_SOURCE_DIR}/bench/launcher/self_update/self_update_bench.cpp)
target_link_libraries(bench_self_update PRIVATE zelvora_self_update zelvora_test_support zelvora_launcher_test_support
  zelvora_bench_support)
target_include_directories(bench_self_update PRIVATE ${CMAKE_SOURCE_DIR}/tests)
