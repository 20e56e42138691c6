# run_app; the executable is only main() around it.
zelvora_module(app
  SOURCES
    src/app/entry/run_app.cpp
  DEPS zelvora_startup zelvora_shell zelvora_commands zelvora_previous_copy zelvora_browser_gio
       zelvora_dialogs zelvora_webview_gate_linux)

add_executable(zelvora-launcher ${CMAKE_SOURCE_DIR}/src/app/entry/main.cpp)
target_link_libraries(zelvora-launcher PRIVATE zelvora_app)
set_target_properties(zelvora-launcher PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
