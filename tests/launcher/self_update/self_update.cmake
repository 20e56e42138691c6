zelvora_test(self_update
  SOURCES tests/launcher/self_update/self_update_test.cpp
  DEPS zelvora_self_update zelvora_launcher_test_support zelvora_test_support)
zelvora_test(side_paths SOURCES tests/launcher/self_update/side_paths_test.cpp DEPS zelvora_self_update)
