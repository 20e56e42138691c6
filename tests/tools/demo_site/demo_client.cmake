zelvora_test(demo_client SOURCES tests/tools/demo_site/demo_client_test.cpp tools/demo_site/demo_client.cpp
  DEPS zelvora_catalogue zelvora_hashing nlohmann_json::nlohmann_json)
zelvora_test(demo_launcher SOURCES tests/tools/demo_site/demo_launcher_test.cpp tools/demo_site/demo_launcher.cpp
  DEPS zelvora_launcher_stats)
