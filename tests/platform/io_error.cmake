zelvora_test(platform_io_error SOURCES tests/platform/io_error_test.cpp DEPS zelvora_platform)
