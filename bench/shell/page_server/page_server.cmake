include(${CMAKE_SOURCE_DIR}/bench/support/support.cmake)
if(NOT TARGET PkgConfig::ZELVORA_BENCH_HTTPLIB)
  pkg_check_modules(ZELVORA_BENCH_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()
# The page server while the page plays its video and loads its other files: the main thread's
# longest stall. No display needed.
add_executable(bench_page_server ${CMAKE_SOURCE_DIR}/bench/shell/page_server/page_server_bench.cpp)
target_link_libraries(bench_page_server PRIVATE zelvora_page_server zelvora_config zelvora_bench_support
  PkgConfig::ZELVORA_BENCH_HTTPLIB PkgConfig::zelvora_brotli)
