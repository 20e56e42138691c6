# The page tests: the page as our own page server serves it (the built-in asset table behind
# the shell's loopback server), in Debian's Chromium driven by playwright-core, with a fake
# bridge in place of the native side (tools/page_server serves the page). Each file starts a
# browser: they run one at a time.

foreach(page_test IN ITEMS language formats startup commands preview carried_values)
  add_test(NAME page_${page_test}
    COMMAND node ${CMAKE_SOURCE_DIR}/tests/ui/run_page_test.mjs ${CMAKE_SOURCE_DIR}/tests/ui/${page_test}.test.mjs)
  set_tests_properties(page_${page_test} PROPERTIES
    RUN_SERIAL TRUE
    TIMEOUT 300
    SKIP_RETURN_CODE 77
    ENVIRONMENT "ZELVORA_PAGE_SERVER=$<TARGET_FILE:page_server>")
endforeach()

# The phrase tables: their shape always; their texts against the phrase source when the shared
# documents lie beside the clone (skipped otherwise).
add_test(NAME page_phrases COMMAND node --test ${CMAKE_SOURCE_DIR}/tests/ui/phrases.test.mjs)
add_test(NAME page_phrases_match_source COMMAND node ${CMAKE_SOURCE_DIR}/tests/ui/phrases_match_source.mjs)
set_tests_properties(page_phrases_match_source PROPERTIES SKIP_RETURN_CODE 77)
