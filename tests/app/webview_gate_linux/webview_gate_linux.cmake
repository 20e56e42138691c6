zelvora_test(webview_gate_linux
  SOURCES
    tests/app/webview_gate_linux/ui_language_test.cpp
    tests/app/webview_gate_linux/bootstrapper_files_test.cpp
    tests/app/webview_gate_linux/scripted_bootstrapper_test.cpp
    tests/app/webview_gate_linux/linux_gate_environment_test.cpp
  DEPS zelvora_webview_gate_linux)
# The stored bytes are compared with the file the build was given.
target_compile_definitions(webview_gate_linux_test PRIVATE
  ZELVORA_TEST_BOOTSTRAPPER_FILE="${ZELVORA_WEBVIEW2_BOOTSTRAPPER}")
