zelvora_test(startup SOURCES tests/app/startup/startup_test.cpp DEPS zelvora_startup)
zelvora_test(big_stack_thread SOURCES tests/app/startup/big_stack_thread_test.cpp DEPS zelvora_startup)
zelvora_test(startup_error SOURCES tests/app/startup/startup_error_test.cpp DEPS zelvora_startup)
