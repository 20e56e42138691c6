zelvora_test(client_files
  SOURCES
    tests/engine/client_files/client_language_test.cpp
    tests/engine/client_files/language_variants_test.cpp
    tests/engine/client_files/settings_files_test.cpp
  DEPS zelvora_client_files)
