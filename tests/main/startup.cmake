zelvora_test(startup SOURCES tests/main/startup_test.cpp DEPS zelvora_startup)
