# The page's bridge: the two user scripts put into the page, the message format, and the native
# end that checks each call's origin and hands it to the shell or the command handler.
zelvora_module(bridge
  SOURCES
    src/shell/bridge/bridge_protocol.cpp
    src/shell/bridge/bridge_scripts.cpp
    src/shell/bridge/web_bridge.cpp
  DEPS zelvora_window zelvora_shell_interfaces zelvora_config zelvora_json nlohmann_json::nlohmann_json)
# The bridge scripts are real script files, embedded at build time.
zelvora_embed_files(zelvora_bridge bridge_scripts SYMBOLS
  zelvora_page_bridge ${CMAKE_SOURCE_DIR}/src/shell/bridge/page_bridge.js
  zelvora_isolated_bridge ${CMAKE_SOURCE_DIR}/src/shell/bridge/isolated_bridge.js)
