# The dialogs need a display: the test runs under Xvfb, and once more without a display for the
# failure paths.
add_executable(dialogs_test
  ${CMAKE_SOURCE_DIR}/tests/platform/dialogs/message_box_test.cpp
  ${CMAKE_SOURCE_DIR}/tests/platform/dialogs/task_dialog_test.cpp)
target_include_directories(dialogs_test PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(dialogs_test PRIVATE zelvora_dialogs GTest::gtest GTest::gtest_main)
add_test(NAME dialogs_on_display
  COMMAND ${ZELVORA_WITH_DISPLAY} --screen 1024x768x24 $<TARGET_FILE:dialogs_test>
          --gtest_filter=MessageBoxTest.*:TaskDialogTest.*)
add_test(NAME dialogs_without_display
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY $<TARGET_FILE:dialogs_test>
          --gtest_filter=MessageBoxWithoutDisplayTest.*:TaskDialogWithoutDisplayTest.*)
set_tests_properties(dialogs_on_display PROPERTIES TIMEOUT 60)
set_tests_properties(dialogs_without_display PROPERTIES TIMEOUT 60)
