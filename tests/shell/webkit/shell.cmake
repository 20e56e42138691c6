pkg_check_modules(ZELVORA_SHELL_TEST_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

zelvora_test(page_server SOURCES tests/shell/webkit/page_server_test.cpp
  DEPS zelvora_shell PkgConfig::ZELVORA_SHELL_TEST_HTTPLIB)
zelvora_test(bridge SOURCES tests/shell/webkit/bridge_test.cpp DEPS zelvora_shell)

zelvora_test(exit_requester SOURCES tests/shell/webkit/exit_requester_test.cpp DEPS zelvora_shell)
