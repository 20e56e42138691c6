zelvora_test(download_speed SOURCES tests/update/download_speed_test.cpp DEPS zelvora_update_run)
zelvora_test(settings_migration SOURCES tests/update/settings_migration_test.cpp DEPS zelvora_update_run)
zelvora_test(update_run
  SOURCES
    tests/update/update_downloads_test.cpp
    tests/update/update_cleaning_test.cpp
  DEPS zelvora_update_run zelvora_check zelvora_test_support)
