# The window shell on GTK 3 and WebKitGTK.
pkg_check_modules(ZELVORA_SHELL_DEPS REQUIRED IMPORTED_TARGET webkit2gtk-4.1 gtk+-3.0 libsoup-3.0)

zelvora_module(shell
  SOURCES
    src/shell/webkit/byte_range.cpp
    src/shell/webkit/page_request.cpp
    src/shell/webkit/decoded_file_cache.cpp
    src/shell/webkit/asset_page_files.cpp
    src/shell/webkit/file_opener.cpp
    src/shell/webkit/loopback_listener.cpp
    src/shell/webkit/loopback_server.cpp
    src/shell/webkit/main_queue.cpp
    src/shell/webkit/exit_requester.cpp
    src/shell/webkit/bridge_protocol.cpp
    src/shell/webkit/bridge_scripts.cpp
    src/shell/webkit/web_bridge.cpp
    src/shell/webkit/gtk_app_window.cpp
    src/shell/webkit/window_icon.cpp
    src/shell/webkit/window_settings.cpp
    src/shell/webkit/user_folders.cpp
    src/shell/webkit/gtk_folder_picker.cpp
    src/shell/webkit/shell.cpp
  DEPS zelvora_shell_interfaces zelvora_config zelvora_assets PkgConfig::ZELVORA_SHELL_DEPS nlohmann_json::nlohmann_json)
# The bridge scripts are real script files, embedded at build time.
zelvora_embed_files(zelvora_shell bridge_scripts SYMBOLS
  zelvora_page_bridge ${CMAKE_SOURCE_DIR}/src/shell/webkit/page_bridge.js
  zelvora_isolated_bridge ${CMAKE_SOURCE_DIR}/src/shell/webkit/isolated_bridge.js)
