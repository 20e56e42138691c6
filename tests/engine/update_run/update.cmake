zelvora_test(download_speed SOURCES tests/engine/update_run/download_speed_test.cpp DEPS zelvora_update_run)
zelvora_test(download SOURCES tests/engine/update_run/download_test.cpp DEPS zelvora_update_run)
zelvora_test(settings_migration SOURCES tests/engine/update_run/settings_migration_test.cpp DEPS zelvora_update_run)
zelvora_test(update_run
  SOURCES
    tests/engine/update_run/update_downloads_test.cpp
    tests/engine/update_run/update_cleaning_test.cpp
    tests/engine/update_run/update_grouping_test.cpp
    tests/engine/update_run/update_leftovers_test.cpp
  DEPS zelvora_update_run zelvora_check zelvora_test_support)

# Update runs killed at random moments: a child process runs the update and the test kills it.
# Heavy (dozens of processes and runs), so these run alone and get more time.
add_executable(update_run_child ${CMAKE_SOURCE_DIR}/tests/engine/update_run/update_run_child.cpp)
target_link_libraries(update_run_child PRIVATE zelvora_update_run zelvora_check)
add_executable(update_kill_test ${CMAKE_SOURCE_DIR}/tests/engine/update_run/update_kill_test.cpp)
target_include_directories(update_kill_test PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(update_kill_test PRIVATE zelvora_update_run zelvora_check zelvora_test_support
                      GTest::gtest GTest::gmock GTest::gtest_main)
target_compile_definitions(update_kill_test PRIVATE ZELVORA_UPDATE_RUN_CHILD="$<TARGET_FILE:update_run_child>")
add_dependencies(update_kill_test update_run_child)
gtest_discover_tests(update_kill_test DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)
