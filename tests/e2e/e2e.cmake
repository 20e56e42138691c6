# End to end: the program and a test build of it that serves a test page, under Xvfb.
add_executable(zelvora-launcher-e2e ${CMAKE_SOURCE_DIR}/tests/e2e/e2e_launcher.cpp)
target_link_libraries(zelvora-launcher-e2e PRIVATE zelvora_app)
add_test(NAME shell_end_to_end
  COMMAND ${ZELVORA_WITH_DISPLAY} --screen 1280x1024x24
          ${CMAKE_SOURCE_DIR}/tests/e2e/run_e2e.sh
          $<TARGET_FILE:zelvora-launcher> $<TARGET_FILE:zelvora-launcher-e2e>
          ${CMAKE_SOURCE_DIR}/tests/e2e/page ${CMAKE_BINARY_DIR}/e2e-screenshots)
# The end-to-end tests start web processes of their own and wait on what a screen shows: each
# runs alone, with room to spare on a busy machine (the page's takes three minutes at a load of
# three times the cores).
set(ZELVORA_END_TO_END_TIMEOUT 900)
set_tests_properties(shell_end_to_end PROPERTIES TIMEOUT ${ZELVORA_END_TO_END_TIMEOUT} RUN_SERIAL TRUE)

# The game commands end to end: the launcher with the game test page against the local demo site.
add_test(NAME game_end_to_end
  COMMAND ${ZELVORA_WITH_DISPLAY} --screen 1280x1024x24
          ${CMAKE_SOURCE_DIR}/tests/e2e/run_game_e2e.sh
          $<TARGET_FILE:zelvora-launcher-e2e> $<TARGET_FILE:demo_site> ${CMAKE_SOURCE_DIR}/tests/e2e/game_page)
set_tests_properties(game_end_to_end PROPERTIES TIMEOUT ${ZELVORA_END_TO_END_TIMEOUT} RUN_SERIAL TRUE)

# The real page in the real program against the local demo site, driven by mouse and keyboard;
# a screenshot at each step in page-e2e-screenshots.
add_test(NAME page_end_to_end
  COMMAND ${ZELVORA_WITH_DISPLAY} --screen 1280x1024x24
          ${CMAKE_SOURCE_DIR}/tests/e2e/run_page_e2e.sh
          $<TARGET_FILE:zelvora-launcher-e2e> $<TARGET_FILE:demo_site> ${CMAKE_SOURCE_DIR}/ui
          ${CMAKE_SOURCE_DIR}/tests/e2e/real_page/observer.js ${CMAKE_BINARY_DIR}/page-e2e-screenshots)
set_tests_properties(page_end_to_end PROPERTIES TIMEOUT ${ZELVORA_END_TO_END_TIMEOUT} RUN_SERIAL TRUE)

# The web process killed under the real page, during an update and then again and again.
add_test(NAME web_process_end_to_end
  COMMAND ${ZELVORA_WITH_DISPLAY} --screen 1280x1024x24
          ${CMAKE_SOURCE_DIR}/tests/e2e/run_web_process_e2e.sh
          $<TARGET_FILE:zelvora-launcher-e2e> $<TARGET_FILE:demo_site> ${CMAKE_SOURCE_DIR}/ui
          ${CMAKE_SOURCE_DIR}/tests/e2e/real_page/observer.js ${CMAKE_BINARY_DIR}/web-process-e2e-screenshots)
set_tests_properties(web_process_end_to_end PROPERTIES TIMEOUT ${ZELVORA_END_TO_END_TIMEOUT} RUN_SERIAL TRUE)

# The web process ended again and again within a minute: the dialog that offers to load the page
# again or to close, and both answers.
add_test(NAME reload_offer_end_to_end
  COMMAND ${ZELVORA_WITH_DISPLAY} --screen 1280x1024x24
          ${CMAKE_SOURCE_DIR}/tests/e2e/run_reload_offer_e2e.sh
          $<TARGET_FILE:zelvora-launcher-e2e> $<TARGET_FILE:demo_site> ${CMAKE_SOURCE_DIR}/ui
          ${CMAKE_SOURCE_DIR}/tests/e2e/real_page/observer.js ${CMAKE_BINARY_DIR}/reload-offer-e2e-screenshots)
set_tests_properties(reload_offer_end_to_end PROPERTIES TIMEOUT ${ZELVORA_END_TO_END_TIMEOUT} RUN_SERIAL TRUE)

# The web process stopped under the real page during a held download: the question over the
# window, "Load again" back to a page that follows the download, and "Close" leaving no web
# process behind.
add_test(NAME hung_page_end_to_end
  COMMAND ${ZELVORA_WITH_DISPLAY} --screen 1280x1024x24
          ${CMAKE_SOURCE_DIR}/tests/e2e/run_hung_page_e2e.sh
          $<TARGET_FILE:zelvora-launcher-e2e> $<TARGET_FILE:demo_site> ${CMAKE_SOURCE_DIR}/ui
          ${CMAKE_SOURCE_DIR}/tests/e2e/real_page/observer.js ${CMAKE_BINARY_DIR}/hung-page-e2e-screenshots)
set_tests_properties(hung_page_end_to_end PROPERTIES TIMEOUT ${ZELVORA_END_TO_END_TIMEOUT} RUN_SERIAL TRUE)
