# The self-update end to end with real processes. Heavy: its cases run alone.
add_executable(self_update_probe ${CMAKE_SOURCE_DIR}/tests/launcher/self_update_e2e/self_update_probe.cpp)
target_include_directories(self_update_probe PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(self_update_probe PRIVATE zelvora_self_update zelvora_previous_copy)
# Stripped: every round copies and starts it, so it is kept small.
target_link_options(self_update_probe PRIVATE -s)

add_executable(self_update_e2e_test ${CMAKE_SOURCE_DIR}/tests/launcher/self_update_e2e/self_update_e2e_test.cpp)
target_include_directories(self_update_e2e_test PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
target_compile_definitions(self_update_e2e_test PRIVATE ZELVORA_PROBE_PATH="$<TARGET_FILE:self_update_probe>")
add_dependencies(self_update_e2e_test self_update_probe)
target_link_libraries(self_update_e2e_test PRIVATE zelvora_hashing zelvora_launcher_test_support zelvora_test_support
  GTest::gtest GTest::gtest_main)
gtest_discover_tests(self_update_e2e_test DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 120 RUN_SERIAL TRUE)
