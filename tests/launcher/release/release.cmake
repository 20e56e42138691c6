include(${CMAKE_SOURCE_DIR}/tests/support/support.cmake)
include(${CMAKE_SOURCE_DIR}/tests/launcher/support/launcher_support.cmake)
zelvora_test(release_fetch
  SOURCES tests/launcher/release/release_fetch_test.cpp
  DEPS zelvora_release zelvora_launcher_test_support zelvora_test_support)
