# The dialogs need a display: the test runs under Xvfb, and once more without a display for the
# failure path.
add_executable(task_dialog_test ${CMAKE_SOURCE_DIR}/tests/platform/dialogs/task_dialog_test.cpp)
target_include_directories(task_dialog_test PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(task_dialog_test PRIVATE zelvora_dialogs GTest::gtest GTest::gtest_main)
add_test(NAME task_dialog_on_display
  COMMAND xvfb-run -a -s "-screen 0 1024x768x24" $<TARGET_FILE:task_dialog_test>
          --gtest_filter=TaskDialogTest.*)
add_test(NAME task_dialog_without_display
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY $<TARGET_FILE:task_dialog_test>
          --gtest_filter=TaskDialogWithoutDisplayTest.*)
set_tests_properties(task_dialog_on_display task_dialog_without_display PROPERTIES TIMEOUT 60)
