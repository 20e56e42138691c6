include(${CMAKE_SOURCE_DIR}/bench/support/support.cmake)
# The update run against the curl command line; the objects come from the tests' HTTPS server,
# which is only declared when the tests are built.
include(${CMAKE_SOURCE_DIR}/tests/support/support.cmake)
add_executable(bench_update ${CMAKE_SOURCE_DIR}/bench/engine/update_run/update_bench.cpp)
target_link_libraries(bench_update PRIVATE zelvora_update_run zelvora_check zelvora_test_support zelvora_bench_support)
# The sweep of leftover temporary files over catalogues of many folders.
add_executable(bench_leftover_sweep ${CMAKE_SOURCE_DIR}/bench/engine/update_run/leftover_sweep_bench.cpp)
target_link_libraries(bench_leftover_sweep PRIVATE zelvora_update_run zelvora_bench_support)
