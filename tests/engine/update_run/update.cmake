zelvora_test(download_speed SOURCES tests/engine/update_run/download_speed_test.cpp DEPS zelvora_update_run)
zelvora_test(settings_migration SOURCES tests/engine/update_run/settings_migration_test.cpp DEPS zelvora_update_run)
zelvora_test(update_run
  SOURCES
    tests/engine/update_run/update_downloads_test.cpp
    tests/engine/update_run/update_cleaning_test.cpp
    tests/engine/update_run/update_grouping_test.cpp
  DEPS zelvora_update_run zelvora_check zelvora_test_support)

