zelvora_test(exit_requester SOURCES tests/shell/window/exit_requester_test.cpp DEPS zelvora_window)
zelvora_test(main_queue SOURCES tests/shell/window/main_queue_test.cpp DEPS zelvora_window)

# Real GTK windows and a web view: one run under Xvfb rather than one per case.
add_executable(window_settings_test ${CMAKE_SOURCE_DIR}/tests/shell/window/window_settings_test.cpp)
target_include_directories(window_settings_test PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(window_settings_test PRIVATE zelvora_window zelvora_page_server zelvora_bridge GTest::gtest GTest::gtest_main)
add_test(NAME shell_window_settings
  COMMAND ${ZELVORA_WITH_DISPLAY} --screen 1280x1024x24 $<TARGET_FILE:window_settings_test>)
set_tests_properties(shell_window_settings PROPERTIES TIMEOUT 180)

# The folder dialog needs a display: one run under Xvfb.
add_executable(gtk_folder_picker_test ${CMAKE_SOURCE_DIR}/tests/shell/window/gtk_folder_picker_test.cpp)
target_include_directories(gtk_folder_picker_test PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(gtk_folder_picker_test PRIVATE zelvora_window GTest::gtest GTest::gtest_main)
add_test(NAME gtk_folder_picker
  COMMAND ${ZELVORA_WITH_DISPLAY} --screen 1280x1024x24 $<TARGET_FILE:gtk_folder_picker_test>)
set_tests_properties(gtk_folder_picker PROPERTIES TIMEOUT 120)
