zelvora_test(reload_budget SOURCES tests/shell/webkit/reload_budget_test.cpp DEPS zelvora_reload_budget)
zelvora_test(page_recovery SOURCES tests/shell/webkit/page_recovery_test.cpp DEPS zelvora_page_recovery)

# The reload question's dialog needs a display: one run under Xvfb.
add_executable(gtk_reload_question_test ${CMAKE_SOURCE_DIR}/tests/shell/webkit/gtk_reload_question_test.cpp)
target_include_directories(gtk_reload_question_test PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(gtk_reload_question_test PRIVATE zelvora_shell GTest::gtest GTest::gtest_main)
add_test(NAME gtk_reload_question
  COMMAND ${ZELVORA_WITH_DISPLAY} --screen 1280x1024x24 $<TARGET_FILE:gtk_reload_question_test>)
set_tests_properties(gtk_reload_question PROPERTIES TIMEOUT 120)
