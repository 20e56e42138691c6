zelvora_test(startup SOURCES tests/app/startup/startup_test.cpp DEPS zelvora_startup)
