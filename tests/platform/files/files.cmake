zelvora_test(platform_files SOURCES tests/platform/files/files_test.cpp DEPS zelvora_platform)
