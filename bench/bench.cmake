# Benchmarks: built only with -DZELVORA_BUILD_BENCH=ON (scripts/bench), never part of the test run.
add_library(zelvora_bench_support STATIC ${CMAKE_SOURCE_DIR}/bench/support/peak_memory.cpp)
target_include_directories(zelvora_bench_support PUBLIC ${CMAKE_SOURCE_DIR}/bench ${CMAKE_SOURCE_DIR}/src)

add_executable(bench_catalogue ${CMAKE_SOURCE_DIR}/bench/catalogue_bench.cpp)
target_link_libraries(bench_catalogue PRIVATE zelvora_catalogue zelvora_bench_support nlohmann_json::nlohmann_json)

add_executable(bench_check ${CMAKE_SOURCE_DIR}/bench/check_bench.cpp)
target_link_libraries(bench_check PRIVATE zelvora_check zelvora_hashing zelvora_bench_support)

# The update run against the curl command line; the objects come from the tests' HTTPS server,
# which is only declared when the tests are built.
if(NOT TARGET zelvora_test_support)
  include(${CMAKE_SOURCE_DIR}/tests/support/support.cmake)
endif()
add_executable(bench_update ${CMAKE_SOURCE_DIR}/bench/update_bench.cpp)
target_link_libraries(bench_update PRIVATE zelvora_update_run zelvora_check zelvora_test_support zelvora_bench_support)
