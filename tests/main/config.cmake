zelvora_test(semver SOURCES tests/main/semver_test.cpp DEPS zelvora_config)
zelvora_test(app_config SOURCES tests/main/app_config_test.cpp DEPS zelvora_config zelvora_assets)
zelvora_test(asset_table SOURCES tests/main/asset_table_test.cpp DEPS zelvora_assets zelvora_config OpenSSL::Crypto)
# The test compares the table with the files it was made from.
target_compile_definitions(asset_table_test PRIVATE ZELVORA_UI_DIR="${CMAKE_SOURCE_DIR}/ui")
