zelvora_test(platform_io_error SOURCES tests/platform/files/io_error_test.cpp DEPS zelvora_platform)
zelvora_test(file_attributes SOURCES tests/platform/files/file_attributes_test.cpp DEPS zelvora_platform)
