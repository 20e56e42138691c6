pkg_check_modules(ZELVORA_SHELL_TEST_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

zelvora_test(page_server SOURCES tests/shell/page_server/page_server_test.cpp
  DEPS zelvora_page_server zelvora_config PkgConfig::ZELVORA_SHELL_TEST_HTTPLIB)
zelvora_test(page_server_flood SOURCES tests/shell/page_server/page_server_flood_test.cpp
  DEPS zelvora_page_server zelvora_config
  HEAVY PageServerFlood.AStreamOfHeadsAnsweredAtOnceKeepsNoRequestWaiting)
zelvora_test(decoded_file_cache SOURCES tests/shell/page_server/decoded_file_cache_test.cpp
  DEPS zelvora_page_server)
zelvora_test(byte_range SOURCES tests/shell/page_server/byte_range_test.cpp DEPS zelvora_page_server)
zelvora_test(asset_page_files SOURCES tests/shell/page_server/asset_page_files_test.cpp
  DEPS zelvora_page_server zelvora_config)
zelvora_test(request_head SOURCES tests/shell/page_server/request_head_test.cpp DEPS zelvora_page_server)
