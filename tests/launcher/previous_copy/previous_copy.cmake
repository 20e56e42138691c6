zelvora_test(previous_copy
  SOURCES tests/launcher/previous_copy/previous_cleanup_test.cpp
  DEPS zelvora_previous_copy)
