# The launcher playing the video in a real web view; needs a display (see the file's head).
add_executable(bench_webview_stall ${CMAKE_SOURCE_DIR}/bench/shell/webkit/webview_stall_probe.cpp)
target_link_libraries(bench_webview_stall PRIVATE zelvora_app)
