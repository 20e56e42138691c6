pkg_check_modules(ZELVORA_SHELL_TEST_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

zelvora_test(page_server SOURCES tests/shell/page_server/page_server_test.cpp
  DEPS zelvora_page_server zelvora_config PkgConfig::ZELVORA_SHELL_TEST_HTTPLIB)
zelvora_test(page_server_flood SOURCES tests/shell/page_server/page_server_flood_test.cpp
  DEPS zelvora_page_server zelvora_config)
zelvora_test(decoded_file_cache SOURCES tests/shell/page_server/decoded_file_cache_test.cpp
  DEPS zelvora_page_server)
