zelvora_test(client_files
  SOURCES
    tests/update/client_language_test.cpp
    tests/update/language_variants_test.cpp
    tests/update/settings_files_test.cpp
  DEPS zelvora_client_files)
