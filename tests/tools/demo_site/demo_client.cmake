zelvora_test(demo_client SOURCES tests/tools/demo_site/demo_client_test.cpp
  DEPS zelvora_demo_client zelvora_catalogue zelvora_check zelvora_update_run zelvora_client_files zelvora_test_support)
zelvora_test(demo_launcher SOURCES tests/tools/demo_site/demo_launcher_test.cpp
  DEPS zelvora_demo_launcher)
