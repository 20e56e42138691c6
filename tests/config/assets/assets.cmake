zelvora_test(asset_table SOURCES tests/config/assets/asset_table_test.cpp DEPS zelvora_assets zelvora_config OpenSSL::Crypto)
zelvora_test(program_icon SOURCES tests/config/assets/program_icon_test.cpp DEPS zelvora_assets)
zelvora_test(content_policy SOURCES tests/config/assets/content_policy_test.cpp DEPS zelvora_assets zelvora_config)
# The test compares the table with the files it was made from.
target_compile_definitions(asset_table_test PRIVATE ZELVORA_UI_DIR="${CMAKE_SOURCE_DIR}/ui")
