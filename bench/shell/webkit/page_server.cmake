include(${CMAKE_SOURCE_DIR}/bench/support/support.cmake)
if(NOT TARGET PkgConfig::ZELVORA_BENCH_HTTPLIB)
  pkg_check_modules(ZELVORA_BENCH_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()
# The page server while the page plays its video and loads its other files: the main thread's
# longest stall. No display needed.
add_executable(bench_page_server ${CMAKE_SOURCE_DIR}/bench/shell/webkit/page_server_bench.cpp)
target_link_libraries(bench_page_server PRIVATE zelvora_shell zelvora_bench_support
  PkgConfig::ZELVORA_BENCH_HTTPLIB PkgConfig::zelvora_brotli)

# The launcher playing the video in a real web view; needs a display (see the file's head).
add_executable(bench_webview_stall ${CMAKE_SOURCE_DIR}/bench/shell/webkit/webview_stall_probe.cpp)
target_link_libraries(bench_webview_stall PRIVATE zelvora_app)
