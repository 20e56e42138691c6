include_guard(GLOBAL)
# Benchmarks: built only with -DZELVORA_BUILD_BENCH=ON (scripts/bench), never part of the test run.
add_library(zelvora_bench_support STATIC ${CMAKE_SOURCE_DIR}/bench/support/peak_memory.cpp)
target_include_directories(zelvora_bench_support PUBLIC ${CMAKE_SOURCE_DIR}/bench ${CMAKE_SOURCE_DIR}/src)
