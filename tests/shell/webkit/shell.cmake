pkg_check_modules(ZELVORA_SHELL_TEST_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

zelvora_test(page_server SOURCES tests/shell/webkit/page_server_test.cpp
  DEPS zelvora_shell PkgConfig::ZELVORA_SHELL_TEST_HTTPLIB)
zelvora_test(page_server_flood SOURCES tests/shell/webkit/page_server_flood_test.cpp DEPS zelvora_shell)
zelvora_test(bridge SOURCES tests/shell/webkit/bridge_test.cpp DEPS zelvora_shell)

zelvora_test(exit_requester SOURCES tests/shell/webkit/exit_requester_test.cpp DEPS zelvora_shell)
zelvora_test(decoded_file_cache SOURCES tests/shell/webkit/decoded_file_cache_test.cpp DEPS zelvora_shell)

# Real GTK windows and a web view: one run under Xvfb rather than one per case.
add_executable(window_settings_test ${CMAKE_SOURCE_DIR}/tests/shell/webkit/window_settings_test.cpp)
target_include_directories(window_settings_test PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(window_settings_test PRIVATE zelvora_shell GTest::gtest GTest::gtest_main)
add_test(NAME shell_window_settings
  COMMAND ${ZELVORA_WITH_DISPLAY} --screen 1280x1024x24 $<TARGET_FILE:window_settings_test>)
set_tests_properties(shell_window_settings PROPERTIES TIMEOUT 180)

# The folder dialog needs a display: one run under Xvfb.
add_executable(gtk_folder_picker_test ${CMAKE_SOURCE_DIR}/tests/shell/webkit/gtk_folder_picker_test.cpp)
target_include_directories(gtk_folder_picker_test PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(gtk_folder_picker_test PRIVATE zelvora_shell GTest::gtest GTest::gtest_main)
add_test(NAME gtk_folder_picker
  COMMAND ${ZELVORA_WITH_DISPLAY} --screen 1280x1024x24 $<TARGET_FILE:gtk_folder_picker_test>)
set_tests_properties(gtk_folder_picker PROPERTIES TIMEOUT 120)
