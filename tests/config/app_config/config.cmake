zelvora_test(semver SOURCES tests/config/app_config/semver_test.cpp DEPS zelvora_config)
zelvora_test(app_config SOURCES tests/config/app_config/app_config_test.cpp DEPS zelvora_config zelvora_assets)
