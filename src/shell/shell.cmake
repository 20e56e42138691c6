# The window shell on GTK 3 and WebKitGTK, the program's entry and the executable.
pkg_check_modules(ZELVORA_SHELL_DEPS REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0 libsoup-3.0)

zelvora_module(shell
  SOURCES
    src/shell/byte_range.cpp
    src/shell/page_request.cpp
    src/shell/asset_page_files.cpp
    src/shell/loopback_server.cpp
    src/shell/main_queue.cpp
    src/shell/bridge_protocol.cpp
    src/shell/bridge_scripts.cpp
    src/shell/web_bridge.cpp
    src/shell/gtk_app_window.cpp
    src/shell/window_icon.cpp
    src/shell/user_folders.cpp
    src/shell/shell.cpp
  DEPS zelvora_config zelvora_assets PkgConfig::ZELVORA_SHELL_DEPS nlohmann_json::nlohmann_json)

# run_app and the start-up error box; the executable is only main() around it.
zelvora_module(app
  SOURCES
    src/main/run_app.cpp
    src/main/message_box.cpp
  DEPS zelvora_startup zelvora_shell zelvora_commands zelvora_browser_gio)

add_executable(zelvora-launcher ${CMAKE_SOURCE_DIR}/src/main/main.cpp)
target_link_libraries(zelvora-launcher PRIVATE zelvora_app)
set_target_properties(zelvora-launcher PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
