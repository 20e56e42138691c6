zelvora_test(bridge SOURCES tests/shell/bridge/bridge_test.cpp DEPS zelvora_bridge)

# The bridge with a real page in a real web view: one run under Xvfb rather than one per case.
add_executable(bridge_page_test ${CMAKE_SOURCE_DIR}/tests/shell/bridge/bridge_page_test.cpp)
target_include_directories(bridge_page_test PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(bridge_page_test PRIVATE zelvora_bridge zelvora_page_server zelvora_window GTest::gtest GTest::gtest_main)
add_test(NAME shell_bridge_page
  COMMAND ${ZELVORA_WITH_DISPLAY} --screen 1280x1024x24 $<TARGET_FILE:bridge_page_test>)
set_tests_properties(shell_bridge_page PROPERTIES TIMEOUT 300)
