include(${CMAKE_SOURCE_DIR}/bench/support/support.cmake)
add_executable(bench_check ${CMAKE_SOURCE_DIR}/bench/engine/check/check_bench.cpp)
target_link_libraries(bench_check PRIVATE zelvora_check zelvora_hashing zelvora_bench_support OpenSSL::Crypto)
