zelvora_test(demo_client SOURCES tests/tools/demo_site/demo_client_test.cpp
  DEPS zelvora_demo_client zelvora_catalogue)
zelvora_test(demo_launcher SOURCES tests/tools/demo_site/demo_launcher_test.cpp
  DEPS zelvora_demo_launcher)
