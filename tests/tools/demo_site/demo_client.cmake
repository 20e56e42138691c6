zelvora_test(demo_client SOURCES tests/tools/demo_site/demo_client_test.cpp
  DEPS zelvora_demo_client zelvora_catalogue)
